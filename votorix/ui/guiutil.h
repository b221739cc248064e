#ifndef GUIUTIL_H
#define GUIUTIL_H

#include <QColor>
#include <QStringList>

class QAbstractButton;
class QAbstractItemView;
class QBoxLayout;
class QLabel;
class QPushButton;
class QString;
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

    // A user's text for a tab or button caption, where a single "&" would mark a shortcut.
    static QString literalText(const QString& text);
    // Widens a button's limits so that its text and icon fit, whatever the font; the other
    // texts are those that the button shows at other times.
    static void fitButtonText(QPushButton* button, const QStringList& otherTexts = {});
    // What a table keeps beside the text of a cell (focus frame and margins).
    static int cellTextPadding(const QAbstractItemView* view);
    // Narrows the gaps of a row of widgets when their sizes and the gaps exceed the width.
    static void fitRowSpacing(QBoxLayout* row, int width);
    // Makes Enter and Return press the button while it has the focus, as in a dialog.
    static void pressOnEnter(QAbstractButton* button);
    // Shows the text in the label, elided with "…" where the label is narrower than the text,
    // and then with the whole text as tooltip; the label keeps doing so when its width changes.
    // The kept end (a mark after the text) is always shown whole after it.
    static void setElidedText(QLabel* label, const QString& text, const QString& keptEnd = QString());
    // The whole text given to setElidedText, with its kept end.
    static QString wholeText(const QLabel* label);
    // Asks for the name of a file to write, which ends in suffix (appended when the name
    // typed lacks it); the replacing of a file already there is asked about under that final
    // name, and a file kept asks for a name again. Empty when the user cancelled.
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix);
};

#endif // GUIUTIL_H
