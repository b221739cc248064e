/*
 * Adapts Qt widgets to their text and surroundings, and asks for the name of a file to write. Two
 * effects outlast the call that sets them up, through event filters owned by the widget they
 * watch: Enter pressing a button, and a label eliding its text again. The label's full text is
 * kept in two dynamic properties, because its visible text may be shortened: setElidedText()
 * writes them, show_elided() draws from them and wholeText() reads them back.
 */
#include "guiutil.h"

#include "settingsmanager.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>

namespace {

// Outside a dialog only Space presses a button; this adds Enter and Return.
class EnterPressesButton : public QObject
{
public:
    explicit EnterPressesButton(QAbstractButton* button)
        : QObject(button)
        , button(button)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != button || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the numeric keypad carries KeypadModifier, so that one is masked out; Enter
        // with Ctrl, Shift or Alt is left to the button.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // A disabled button is not clicked, but the key is consumed all the same.
        if (button->isEnabled())
            button->click();
        return true;
    }

private:
    QAbstractButton* button;
};

const char* const whole_text_property = "wholeText";
const char* const kept_end_property = "keptEnd";

void show_elided(QLabel* label)
{
    const QString whole = label->property(whole_text_property).toString();
    const QString end = label->property(kept_end_property).toString();
    const QFontMetrics metrics = label->fontMetrics();
    // The end gets its room first: in a label 100 wide, an end of 10 leaves 90 for the text. An
    // end wider than the label gives a negative room, taken as 0 below.
    const int room = label->contentsRect().width() - metrics.horizontalAdvance(end);
    const QString shown = metrics.elidedText(whole, Qt::ElideRight, qMax(0, room)) + end;
    label->setText(shown);
    label->setToolTip(shown == whole + end ? QString() : whole + end);
}

// Elides the label's whole text again whenever its room or its font changes.
class ElideOnResize : public QObject
{
public:
    explicit ElideOnResize(QLabel* label)
        : QObject(label)
        , label(label)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
            show_elided(label);
        // The label must still handle the event itself, so it is never consumed.
        return false;
    }

private:
    QLabel* label;
};

bool replacing_confirmed(QWidget* parent, const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists() || file.isDir())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Sostituire?"),
                    QStringLiteral("Il file %1 esiste già. Vuoi sostituirlo?").arg(file.fileName()),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Any answer other than Yes keeps the existing file.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

int GuiUtil::rowSelectedCount(QTableWidget* table)
{
    if (!table || !table->selectionModel())
        return 0;
    // selectedRows() lists a row when all its columns are selected, so single selected cells do
    // not count.
    return table->selectionModel()->selectedRows(0).size();
}

QColor GuiUtil::colorAvg(double average)
{
    // NaN compares false and so counts as passing.
    if (average < 6)
        return settings::insuffcolor;
    return settings::suffcolor;
}

void GuiUtil::centerWindow(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                            screen->availableGeometry()));
}

QString GuiUtil::literalText(const QString& text)
{
    QString literal = text;
    return literal.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void GuiUtil::fitButtonText(QPushButton* button, const QStringList& otherTexts)
{
    if (!button)
        return;
    // What the style keeps for the frame and margins round the text of a button of any width.
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = QRect(0, 0, 200, button->height());
    // If 190 of the trial 200 remain for the contents, the frame takes 10; a text of 60 and an
    // icon of 16 then need 10 + 60 + 16 + 4 = 90.
    const int frame = 200 - button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    int textWidth = button->fontMetrics().horizontalAdvance(button->text());
    for (const QString& text : otherTexts)
        textWidth = qMax(textWidth, button->fontMetrics().horizontalAdvance(text));
    int needed = frame + textWidth;
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    // Both limits are only raised, so a larger one already set stays as it is.
    if (button->minimumWidth() < needed)
        button->setMinimumWidth(needed);
    if (button->maximumWidth() < needed)
        button->setMaximumWidth(needed);
}

void GuiUtil::fitRowSpacing(QBoxLayout* row, int width)
{
    // A single item has no gap to narrow, and would make the division below one by zero.
    if (!row || row->count() < 2)
        return;
    const QMargins margins = row->contentsMargins();
    int used = margins.left() + margins.right();
    for (int i = 0; i < row->count(); ++i)
        used += row->itemAt(i)->sizeHint().width();
    // With a width of 300, margins of 20 and three items of 80, 40 remain for two gaps: 20 each.
    // Items wider than the row give a negative room, and the gaps become 0.
    const int room = (width - used) / (row->count() - 1);
    if (room < row->spacing())
        row->setSpacing(qMax(0, room));
}

void GuiUtil::pressOnEnter(QAbstractButton* button)
{
    if (button)
        button->installEventFilter(new EnterPressesButton(button));
}

int GuiUtil::cellTextPadding(const QAbstractItemView* view)
{
    // A focus margin of 2 gives 2 * (2 + 1) + 2 = 8 pixels.
    return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 2;
}

void GuiUtil::setElidedText(QLabel* label, const QString& text, const QString& keptEnd)
{
    if (!label)
        return;
    // The property is invalid until the first call, so a label gets one filter however often its
    // text is set.
    const bool first = !label->property(whole_text_property).isValid();
    label->setProperty(whole_text_property, text);
    label->setProperty(kept_end_property, keptEnd);
    if (first)
        label->installEventFilter(new ElideOnResize(label));
    show_elided(label);
}

QString GuiUtil::wholeText(const QLabel* label)
{
    if (!label)
        return QString();
    const QVariant whole = label->property(whole_text_property);
    // A label never given to setElidedText() has no property, and its visible text is the whole
    // one.
    return whole.isValid() ? whole.toString() + label->property(kept_end_property).toString() : label->text();
}

QString GuiUtil::saveFileName(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix)
{
    QString start;
    for (;;) {
        // The dialog would ask about the name before the suffix is added: the question is ours.
        QString name = QFileDialog::getSaveFileName(parent, caption, start, filter, nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
        if (name.isEmpty())
            return QString();
        // With the suffix ".regx", "voti" becomes "voti.regx", and that is the name checked for an
        // existing file.
        if (!name.endsWith(suffix))
            name += suffix;
        if (replacing_confirmed(parent, name))
            return name;
        // The dialog opens again on the refused name, ready to be altered.
        start = name;
    }
}
