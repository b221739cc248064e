#ifndef GUIUTIL_H
#define GUIUTIL_H

#include <QColor>

class QTableWidget;
class QWidget;

// Small helpers shared by the windows, pages and dialogs.
class GuiUtil
{
public:
    GuiUtil() = delete;

    static int rowSelectedCount(QTableWidget* table);
    static QColor colorAvg(double average);
    static void centerWindow(QWidget* window);
};

#endif // GUIUTIL_H
