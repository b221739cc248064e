/*
 * Turns typed mark shorthand into a number, then either emits a new Mark or writes the input into
 * an existing one. The button's caption holds the mode: setCurrentMark switches it to saving, and
 * a save or cancel switches it back. Changes of the mark text reach on_markEdit_textChanged, which
 * enables the button only for text that Mark::verifyMark accepts.
 */
#include "markwidget.h"

#include "settingsmanager.h"

#include <QFontMetrics>

#include <algorithm>

namespace {
// The captions double as the mode flag, so the button has to start out with exactly this text to
// begin in add mode.
const QString addText = QStringLiteral("Aggiungi");
const QString saveText = QStringLiteral("Salva");
} // namespace

MarkWidget::MarkWidget(QWidget* parent)
    : QGroupBox(parent)
    , currentMark(nullptr)
{
    setupUi(this);

    // Item order matters: setCurrentMark finds the index by shifting the type's value right by
    // one, so a value of 4 selects index 2.
    markTypeBox->setItemData(0, Written);
    markTypeBox->setItemData(1, Oral);
    markTypeBox->setItemData(2, Practical);
    dateEdit->setDate(QDate::currentDate());

    markTypeBox->setMaximumHeight(22);
    markTypeBox->setMinimumHeight(24);
    markTypeBox->setMaximumWidth(markTypeBox->width() - 15);
    dateEdit->setCalendarPopup(false);
    // The whole date, in the marks table's form whatever the user's locale.
    dateEdit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dateEdit->setMaximumWidth(qMax(dateEdit->width() - 15, dateEdit->sizeHint().width()));

    const QFontMetrics metrics(markEdit->font());
    markEdit->setMinimumWidth(static_cast<int>(metrics.horizontalAdvance(markEdit->placeholderText()) * 1.25));

    gridLayout->setContentsMargins(5, 0, 0, 0);
    gridLayout->setContentsMargins(5, 5, 5, 5);
    for (QWidget* w : {static_cast<QWidget*>(markEdit), static_cast<QWidget*>(descEdit),
                       static_cast<QWidget*>(dateEdit), static_cast<QWidget*>(addEditButton),
                       static_cast<QWidget*>(cancelButton)})
        w->setMinimumHeight(24);
}

bool MarkWidget::isSaving() const
{
    return addEditButton->text() != addText;
}

// Takes a copy of the text because remove() alters it. The signed settings are added in each case,
// so a minus setting lowers the mark only if it is negative.
double MarkWidget::markValue(QString text)
{
    double value = 0;
    const bool plus = text.contains('+');
    const bool minus = text.contains('-');
    if (plus && minus) {
        // "6+-" passes the check; both signs count once.
        text.remove('+').remove('-');
        // Double signs are tested before single ones: "7++" also contains a plus, and the single
        // branch would strip both signs but add only oneplus.
        value = text.toDouble() + settings::oneplus + settings::oneminus;
    } else if (text.contains("++")) {
        value = text.remove("++").toDouble() + settings::twoplus;
    } else if (text.contains("--")) {
        value = text.remove("--").toDouble() + settings::twominus;
    } else if (plus) {
        value = text.remove("+").toDouble() + settings::oneplus;
    } else if (minus) {
        value = text.remove("-").toDouble() + settings::oneminus;
    } else if (text.contains('/')) {
        // Only the part before the slash counts: "6/7" becomes 6 plus settings::slash.
        value = text.section('/', 0, 0).toDouble() + settings::slash;
    } else {
        value = text.toDouble();
    }
    // "10+" and "10++" are valid texts; no mark goes above 10.
    return std::clamp(value, 0.0, 10.0);
}

Mark MarkWidget::createMark(QString text, MarkType type, QDate date, const QString& description)
{
    return Mark(markValue(text), type, date, description);
}

// Keeps the pointer until the edit is saved or cancelled, so the mark must live that long. It must
// not be null.
void MarkWidget::setCurrentMark(Mark* mark)
{
    currentMark = mark;
    markEdit->setText(mark->strValue().left(markEdit->maxLength()));
    markTypeBox->setCurrentIndex(mark->type() >> 1);
    dateEdit->setDate(mark->date());
    descEdit->setText(mark->description());
    addEditButton->setText(saveText);
    cancelButton->setEnabled(true);
    // Called directly because setText sends no textChanged when the text stays the same, and the
    // colour and button would then be out of date.
    on_markEdit_textChanged(markEdit->text());
}

MarkType MarkWidget::selectedType() const
{
    return static_cast<MarkType>(markTypeBox->currentData().toInt());
}

void MarkWidget::on_addEditButton_clicked()
{
    if (addEditButton->text() == addText) {
        emit markCreated(createMark(markEdit->text(), selectedType(), dateEdit->date(), descEdit->text()));
    } else if (currentMark) {
        currentMark->value(markValue(markEdit->text()));
        currentMark->type(selectedType());
        currentMark->date(dateEdit->date());
        currentMark->description(descEdit->text());
        // The pointer and caption are reset before the signal, so a slot on markEdited already
        // finds isSaving() false.
        currentMark = nullptr;
        addEditButton->setText(addText);
        emit markEdited();
    }
    resetFields();
}

void MarkWidget::on_cancelButton_clicked()
{
    resetFields();
    cancelButton->setEnabled(false);
    addEditButton->setText(addText);
    addEditButton->setEnabled(false);
    currentMark = nullptr;
    emit actionCanceled();
}

void MarkWidget::on_markEdit_textChanged(const QString& text)
{
    const bool valid = Mark::verifyMark(text);
    markEdit->setStyleSheet(valid ? "color: rgb(0,170,0);" : "color: rgb(255,0,0);");
    addEditButton->setEnabled(valid);
    cancelButton->setEnabled(!text.isEmpty());
}

void MarkWidget::resetFields()
{
    markEdit->clear();
    // Comes after clear(), whose textChanged sets a colour again; an emptied field should show
    // neither green nor red.
    markEdit->setStyleSheet(QString());
    markTypeBox->setCurrentIndex(0);
    dateEdit->setDate(QDate::currentDate());
    descEdit->clear();
}
