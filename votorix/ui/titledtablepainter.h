#ifndef TITLEDTABLEPAINTER_H
#define TITLEDTABLEPAINTER_H

#include "tablepainter.h"

// A table block with a title column.
class TitledTablePainter : public TablePainter
{
public:
    explicit TitledTablePainter(int width);

    void setTitle(const QString& title);

protected:
    QString title;
    QFontMetrics titleMetrics;
    int bodyWidth;
    int headerHeight;
    int titleWidth;
    int titleHeight;
};

#endif // TITLEDTABLEPAINTER_H
