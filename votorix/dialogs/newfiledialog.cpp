/*
 * Guides the user through the pages of a wizard and fills a new document from them. The
 * constructor loads the templates, and the template chosen decides which class years are offered
 * and whether two subjects can be left out. The forward and back handlers move through the pages
 * and keep the default button and the keyboard focus on the way forward. The document is touched
 * only by the final button's handler, which applies the password first, then the owner's data,
 * then the template's subjects.
 */
#include "newfiledialog.h"

#include "guiutil.h"
#include "regxdocument.h"
#include "regxexception.h"
#include "subject.h"
#include "templatedialog.h"
#include "templatesmanager.h"

#include <QDate>
#include <QMessageBox>

namespace {

const QString degree = QStringLiteral("°");

// These texts are also the data: fillOwner() strips the degree sign and reads the number that is
// left, so an entry has to be a number followed by that sign.
const QStringList all_years{ QStringLiteral("1°"), QStringLiteral("2°"), QStringLiteral("3°"), QStringLiteral("4°"),
                             QStringLiteral("5°") };
const QStringList two_year_course{ QStringLiteral("1°"), QStringLiteral("2°") };
const QStringList three_year_course{ QStringLiteral("3°"), QStringLiteral("4°"), QStringLiteral("5°") };

QDate trimester_end()
{
    return NewFileDialog::defaultFirstTermEnd(TrimesterPentamester, QDate::currentDate());
}

QDate quadrimester_end()
{
    return NewFileDialog::defaultFirstTermEnd(TwoQuadrimesters, QDate::currentDate());
}

void show_error(const QString& text)
{
    QMessageBox::critical(nullptr, QStringLiteral("Errore!"), text, QMessageBox::Ok);
}

// The form's width is a minimum: where the font needs more for a page's texts, the pages, the
// banner and the button row widen together, so no label is cut.
void widen_to_pages(Ui_NewFileDialog& ui, QDialog* dialog)
{
    // The surplus the pages ask for over their present width: a hint of 420 on a width of 400
    // widens every part by 20. Zero or less leaves the form as designed.
    const int extra = ui.stackedWidget->sizeHint().width() - ui.stackedWidget->width();
    if (extra <= 0)
        return;
    // Lets the picture stretch with its label, which would otherwise show a gap once widened.
    ui.label->setScaledContents(true);
    for (QWidget* part : { static_cast<QWidget*>(ui.label), static_cast<QWidget*>(ui.stackedWidget), ui.buttonsWidget })
        part->resize(part->width() + extra, part->height());
    dialog->resize(dialog->width() + extra, dialog->height());
}

} // namespace

NewFileDialog::NewFileDialog(RegxDocument* doc, QWidget* parent)
    : QDialog(parent)
    , document(doc)
{
    // From here on the slots are connected, so filling the boxes below already runs their
    // handlers.
    ui.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui.stackedWidget->setCurrentIndex(0);
    // Enter goes forward, never back.
    ui.pushButton_3->setAutoDefault(false);
    makeForwardDefault();
    updateTemplates();
    ui.comboBox_2->setItemData(0, TrimesterPentamester, Qt::UserRole);
    ui.comboBox_2->setItemData(1, TwoQuadrimesters, Qt::UserRole);
    ui.dateEdit->setDate(trimester_end());
    ui.verticalLayout->setAlignment(ui.checkBox, Qt::AlignHCenter);
    ui.verticalLayout->setAlignment(ui.checkBox_2, Qt::AlignHCenter);
    // Has to come before setFixedSize(), which freezes the size reached here.
    widen_to_pages(ui, this);
    setFixedSize(size());
    GuiUtil::centerWindow(this);
}

// The year in which the school year starts decides both results. For a day in March of year Y it
// is Y-1, so the proposals fall in December of Y-1 or January of Y; for a day in September it is
// Y, so they fall in December of Y or January of Y+1.
QDate NewFileDialog::defaultFirstTermEnd(TermType type, const QDate& today)
{
    // From July on the coming school year is prepared; before, the one under way.
    const int schoolYearStart = today.month() >= 7 ? today.year() : today.year() - 1;
    if (type == TwoQuadrimesters)
        return QDate(schoolYearStart + 1, 1, 31);
    return QDate(schoolYearStart, 12, 20);
}

void NewFileDialog::updateTemplates()
{
    const QStringList names = TemplatesManager::loadTemplatesList();
    ui.comboBox->clear();
    // This entry goes in first because the first item of an empty box becomes the current one.
    // Were it the new-template entry, its change handler would open the editor while the list is
    // still being built.
    ui.comboBox->insertItem(0, TemplatesManager::emptyEntryName());
    ui.comboBox->insertItem(0, TemplatesManager::newEntryName());
    // Each name is put on top, so the list comes out reversed: names A, B give B, A, separator,
    // new, empty.
    for (const QString& name : names)
        ui.comboBox->insertItem(0, name);
    if (!names.isEmpty())
        ui.comboBox->insertSeparator(names.size());
    // With templates there are more than two entries and the topmost name is chosen. Without any,
    // only the two fixed entries exist and the last, the empty one, is chosen, so the editor does
    // not open by itself.
    ui.comboBox->setCurrentIndex(ui.comboBox->count() > 2 ? 0 : ui.comboBox->count() - 1);
}

// Starts again at the first year, so a year picked earlier is lost when the template changes.
void NewFileDialog::setClassYears(const QStringList& years)
{
    ui.comboBox_3->clear();
    ui.comboBox_3->addItems(years);
    ui.comboBox_3->setCurrentIndex(0);
}

void NewFileDialog::setExclusionsEnabled(bool enabled)
{
    ui.checkBox->setEnabled(enabled);
    ui.checkBox_2->setEnabled(enabled);
}

// Runs for changes made by code too, including those of updateTemplates(), which it calls itself
// after a template was created.
void NewFileDialog::on_comboBox_currentIndexChanged(int)
{
    const QString text = ui.comboBox->currentText();
    if (text == TemplatesManager::emptyEntryName()) {
        setClassYears(all_years);
        setExclusionsEnabled(false);
    } else if (text == TemplatesManager::newEntryName()) {
        setExclusionsEnabled(false);
        TemplateDialog editor(this);
        // Cancelling the editor leaves this entry selected and the class years as they were.
        if (editor.exec() == QDialog::Accepted) {
            ui.comboBox->setCurrentIndex(0);
            updateTemplates();
        }
    } else {
        // The word may stand anywhere in the name and in any case: "biennio comune" offers 1° and
        // 2°. A name with both words counts as the first.
        if (text.contains(QStringLiteral("Biennio"), Qt::CaseInsensitive))
            setClassYears(two_year_course);
        else if (text.contains(QStringLiteral("Triennio"), Qt::CaseInsensitive))
            setClassYears(three_year_course);
        else
            setClassYears(all_years);
        setExclusionsEnabled(true);
    }
}

// Replaces the date with the proposal for the new term type, even if the user had already changed
// it. Index 0 is the trimester, as in the item data set by the constructor.
void NewFileDialog::on_comboBox_2_currentIndexChanged(int index)
{
    if (index == 0) {
        ui.label_7->setText(QStringLiteral("Fine del Trimestre:"));
        ui.dateEdit->setDate(trimester_end());
    } else {
        ui.label_7->setText(QStringLiteral("Fine del 1° Quadrim.:"));
        ui.dateEdit->setDate(quadrimester_end());
    }
}

void NewFileDialog::on_pushButton_4_clicked()
{
    const int next = ui.stackedWidget->currentIndex() + 1;
    if (next < ui.stackedWidget->count())
        ui.stackedWidget->setCurrentIndex(next);
    ui.pushButton_3->setEnabled(true);
    if (next >= ui.stackedWidget->count() - 1) {
        // Enabled before the forward button goes off, because a disabled button could not take
        // over the focus.
        ui.pushButton->setEnabled(true);
        disableKeepingFocusForward(ui.pushButton_4, ui.pushButton);
    }
    makeForwardDefault();
}

void NewFileDialog::on_pushButton_3_clicked()
{
    const int previous = qMax(0, ui.stackedWidget->currentIndex() - 1);
    ui.stackedWidget->setCurrentIndex(previous);
    // The same order as on the way forward: the button that is to receive the focus is enabled
    // first.
    ui.pushButton_4->setEnabled(true);
    if (previous == 0)
        disableKeepingFocusForward(ui.pushButton_3, ui.pushButton_4);
    makeForwardDefault();
}

// A disabled button hands the keyboard's focus to the next enabled one, which could be
// "Annulla" or "Crea": the focus goes forward instead, so that Enter never cancels.
void NewFileDialog::disableKeepingFocusForward(QPushButton* button, QPushButton* forward)
{
    // The focus has to move before the button is disabled, since disabling is what would pass it
    // to some other button.
    if (button->hasFocus())
        forward->setFocus();
    button->setEnabled(false);
}

// "Avanti" until the last page, then "Crea".
void NewFileDialog::makeForwardDefault()
{
    // Reads the page now shown, so callers change the page first.
    const bool lastPage = ui.stackedWidget->currentIndex() >= ui.stackedWidget->count() - 1;
    (lastPage ? ui.pushButton : ui.pushButton_4)->setDefault(true);
}

void NewFileDialog::on_checkBox_3_toggled(bool checked)
{
    ui.lineEdit_3->setEnabled(checked);
    ui.label_11->setEnabled(checked);
    // On the last page "Crea" follows the password only while one is asked for.
    if (ui.stackedWidget->currentIndex() == ui.stackedWidget->count() - 1)
        ui.pushButton->setEnabled(passwordAllowsCreate());
}

// Nothing typed yet also lets "Crea" through: pressing it then says that a password is missing.
bool NewFileDialog::passwordAllowsCreate() const
{
    if (!ui.checkBox_3->isChecked())
        return true;
    const QString password = ui.lineEdit_3->text();
    // Besides an empty text, only six or more characters typed alike in both fields pass: "abc"
    // does not, "abcdef" does once repeated.
    return password.isEmpty() || (password.size() > 5 && password == ui.lineEdit_4->text());
}

void NewFileDialog::on_lineEdit_3_textChanged(const QString& text)
{
    const bool longEnough = text.size() > 5;
    ui.lineEdit_4->setEnabled(longEnough);
    ui.label_8->setEnabled(longEnough);
    ui.pushButton->setEnabled(longEnough && text == ui.lineEdit_4->text());
}

// Equality is enough here, because the first field's handler opens this one only from six
// characters on.
void NewFileDialog::on_lineEdit_4_textChanged(const QString& text)
{
    ui.pushButton->setEnabled(text == ui.lineEdit_3->text());
}

// Returns true when no password is wanted or the document took it. On false the user has seen the
// reason and the dialog stays open.
bool NewFileDialog::applyPassword()
{
    if (!ui.checkBox_3->isChecked())
        return true;
    const QString password = ui.lineEdit_3->text();
    if (password.isEmpty()) {
        show_error(QStringLiteral("Non è stata inserita alcuna password!"));
        return false;
    }
    if (password != ui.lineEdit_4->text()) {
        show_error(QStringLiteral("Le password inserite non coincidono!"));
        return false;
    }
    // A new document has no protection yet, so no old password is asked for. The document
    // refuses what the 7-Zip program could not be given (a line break).
    try {
        document->setPassword(QString(), password);
    } catch (const RegxException& e) {
        show_error(e.message());
        return false;
    }
    return true;
}

void NewFileDialog::fillOwner()
{
    Owner* owner = document->docOwner();
    owner->name(ui.lineEdit->text());
    owner->surname(ui.lineEdit_2->text());
    // "3°" becomes "3" and then 3.
    owner->year(QString(ui.comboBox_3->currentText()).remove(degree).toInt());
    owner->termType(static_cast<TermType>(ui.comboBox_2->currentData(Qt::UserRole).toInt()));
    owner->firstTermEnd(ui.dateEdit->date());
}

void NewFileDialog::addTemplateSubjects(const QString& templateName)
{
    document->docOwner()->school(templateName);
    const QStringList subjects = TemplatesManager::readSubjects(TemplatesManager::templateFile(templateName));
    for (const QString& line : subjects) {
        // Lines whose fitted name is empty are skipped. The exclusions below compare that fitted
        // name exactly, so a subject spelled differently is kept.
        const QString subject = Subject::fittedName(line);
        if (subject.isEmpty())
            continue;
        if (ui.checkBox->isChecked() && subject == QLatin1String("Religione"))
            continue;
        if (ui.checkBox_2->isChecked() && subject == QLatin1String("Ed. Fisica"))
            continue;
        document->addSubject(subject);
    }
}

void NewFileDialog::on_pushButton_clicked()
{
    // The password comes first because it can be refused; the owner and the subjects are then
    // still unwritten, and the user can try again without subjects being added twice.
    if (!document || !applyPassword())
        return;
    const QString templateName = ui.comboBox->currentText();
    fillOwner();
    if (!TemplatesManager::isReservedName(templateName))
        addTemplateSubjects(templateName);
    accept();
    close();
}

void NewFileDialog::on_pushButton_2_clicked()
{
    reject();
    close();
}
