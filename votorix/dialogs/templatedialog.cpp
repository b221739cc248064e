/*
 * Edits the list of subjects of one template in a checkable table and writes it to a .regm file.
 * The dialog holds no mode variables: a disabled name field means an existing template is being
 * edited, the button captions tell whether a subject is being renamed, and the ticked row marks
 * which one. Subjects enter through the text field or from a file and leave through subjects()
 * when saving, which checks the name, writes the file, registers the template where needed and
 * only then accepts.
 */
#include "templatedialog.h"

#include "guiutil.h"
#include "settingsmanager.h"
#include "subject.h"
#include "templatesmanager.h"

#include <QDebug>
#include <QDir>
#include <QMessageBox>

namespace {

// These captions double as state: isRenaming() and the cancel button compare the buttons' current
// text with them, so the form's initial captions must match "Aggiungi" and "Annulla" exactly.
const QString add_text = QStringLiteral("Aggiungi");
const QString rename_text = QStringLiteral("Rinomina");
const QString cancel_text = QStringLiteral("Annulla");
const QString cancel_rename_text = QStringLiteral("Annulla rinomina");

bool has_non_space(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' '))
            return true;
    }
    return false;
}

// The name is appended directly, so the directory must end with a separator: "/a/" and "x" give
// "/a/x.regm". mkpath creates missing parents and also succeeds when the directory already exists.
bool write_into(const QString& directory, const QString& name, const QStringList& subjects, QString* reason)
{
    QDir().mkpath(directory);
    return TemplatesManager::writeSubjects(directory + name + QStringLiteral(".regm"), subjects, reason);
}

} // namespace

TemplateDialog::TemplateDialog(QWidget* parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    // Fitting comes before centring because it can enlarge the window.
    fitTextsToFont();
    GuiUtil::centerWindow(this);
}

void TemplateDialog::fitTextsToFont()
{
    // The name's caption whole, and each button as wide as the longest text it shows.
    const int caption = ui.label->sizeHint().width();
    ui.label->setMinimumWidth(caption);
    // Raises the maximum along with the minimum, since a form limit below the caption's width
    // would otherwise conflict with it. It is never lowered.
    ui.label->setMaximumWidth(qMax(ui.label->maximumWidth(), caption));
    GuiUtil::fitButtonText(ui.pushButton, { rename_text });
    const QList<QPushButton*> column{ ui.pushButton_5, ui.pushButton_2, ui.pushButton_3, ui.pushButton_4,
                                      ui.pushButton_6 };
    int widest = 0;
    for (QPushButton* button : column) {
        GuiUtil::fitButtonText(button, button == ui.pushButton_6 ? QStringList{ cancel_rename_text } : QStringList());
        // Relies on fitButtonText() having set the button's minimum width, so it must be read
        // after that call.
        widest = qMax(widest, button->minimumWidth());
    }
    // The buttons beside the table line up as one column.
    for (QPushButton* button : column)
        button->setMaximumWidth(qMax(button->maximumWidth(), widest));
    // Only grows the window: a size that already exceeds the minimum hint is kept.
    resize(size().expandedTo(minimumSizeHint()));
}

bool TemplateDialog::isEditing() const
{
    // setEditingMode() is what disables the field, so disabling it for another reason would also
    // switch the checks and the target directory used when saving.
    return !ui.lineEdit->isEnabled();
}

bool TemplateDialog::isRenaming() const
{
    return ui.pushButton->text() != add_text;
}

void TemplateDialog::setEditingMode(QString name)
{
    // An empty name leaves the dialog in new mode with its name field editable.
    if (name.isEmpty())
        return;
    ui.lineEdit->setEnabled(false);
    ui.lineEdit->setText(name);
    bool ok = false;
    const QStringList read = TemplatesManager::readSubjects(TemplatesManager::templateFile(name), &ok);
    if (!ok) {
        qWarning() << "(opening template) danger :(";
        return;
    }
    for (const QString& subject : read)
        appendRow(subject);
}

QStringList TemplateDialog::subjects() const
{
    QStringList list;
    for (int row = 0; row < ui.tableWidget->rowCount(); ++row)
        list << ui.tableWidget->item(row, 0)->text();
    return list;
}

void TemplateDialog::appendRow(const QString& subject)
{
    auto* item = new QTableWidgetItem(subject);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The column elides a long name; the tooltip shows it whole.
    item->setToolTip(subject);
    // Leaving out the editable flag means a subject's text changes only through the rename steps,
    // which also check the name and update the tooltip.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    const int row = ui.tableWidget->rowCount();
    ui.tableWidget->insertRow(row);
    // The table takes ownership of the item. Every row gets one here, which is why the other
    // methods use item(row, 0) without a null check.
    ui.tableWidget->setItem(row, 0, item);
}

int TemplateDialog::firstCheckedRow() const
{
    for (int row = 0; row < ui.tableWidget->rowCount(); ++row) {
        if (ui.tableWidget->item(row, 0)->checkState() == Qt::Checked)
            return row;
    }
    return -1;
}

int TemplateDialog::checkedRowsCount() const
{
    int count = 0;
    for (int row = 0; row < ui.tableWidget->rowCount(); ++row) {
        if (ui.tableWidget->item(row, 0)->checkState() == Qt::Checked)
            ++count;
    }
    return count;
}

void TemplateDialog::uncheckAllRows()
{
    for (int row = 0; row < ui.tableWidget->rowCount(); ++row)
        ui.tableWidget->item(row, 0)->setCheckState(Qt::Unchecked);
}

void TemplateDialog::leaveRenaming()
{
    // Restoring the caption is what ends rename mode, as isRenaming() reads it.
    ui.pushButton->setText(add_text);
    ui.pushButton_6->setText(cancel_text);
    ui.tableWidget->setEnabled(true);
}

void TemplateDialog::setRowButtonsEnabled(bool enabled)
{
    // These two clear the table and save the template. They are off while a subject is being
    // renamed, so a save can't happen halfway through.
    ui.pushButton_3->setEnabled(enabled);
    ui.pushButton_4->setEnabled(enabled);
}

void TemplateDialog::on_lineEdit_2_textChanged(QString text)
{
    ui.pushButton->setEnabled(has_non_space(text));
}

void TemplateDialog::on_pushButton_clicked()
{
    const QString text = ui.lineEdit_2->text().trimmed();
    // Blank text may be refused too, but the test below ignores that refusal, so blank input just
    // clears the field without a message.
    const QString refusal = Subject::nameRefusal(text);
    // A name that is too long stays in the field, to be shortened.
    if (has_non_space(text) && !refusal.isEmpty()) {
        QMessageBox::information(nullptr, QString(), refusal);
        return;
    }
    if (has_non_space(text)) {
        if (isRenaming()) {
            // The row was not stored when renaming began; its tick still identifies it because the
            // table is disabled meanwhile.
            const int row = firstCheckedRow();
            if (row >= 0) {
                ui.tableWidget->item(row, 0)->setText(text);
                ui.tableWidget->item(row, 0)->setToolTip(text);
            }
            leaveRenaming();
        } else {
            appendRow(text);
        }
        setRowButtonsEnabled(true);
    }
    ui.lineEdit_2->clear();
    // Must follow the rename above, which finds its row by the tick.
    uncheckAllRows();
}

void TemplateDialog::on_tableWidget_clicked(QModelIndex)
{
    // Recounts on each click, since renaming needs exactly one ticked row while removal takes one
    // or more: with two ticked, only removal is enabled.
    const int checked = checkedRowsCount();
    ui.pushButton_5->setEnabled(checked == 1);
    ui.pushButton_2->setEnabled(checked >= 1);
}

void TemplateDialog::on_pushButton_5_clicked()
{
    const int row = firstCheckedRow();
    // The row buttons can be stale after "Aggiungi" unchecked everything: nothing to rename.
    if (row < 0)
        return;
    ui.pushButton->setText(rename_text);
    ui.pushButton_6->setText(cancel_rename_text);
    // Setting the text also fires on_lineEdit_2_textChanged(), which enables the confirm button.
    ui.lineEdit_2->setText(ui.tableWidget->item(row, 0)->text());
    ui.tableWidget->setEnabled(false);
    setRowButtonsEnabled(false);
    ui.pushButton_2->setEnabled(false);
    ui.pushButton_5->setEnabled(false);
}

void TemplateDialog::on_pushButton_6_clicked()
{
    if (ui.pushButton_6->text() != cancel_rename_text) {
        reject();
        return;
    }
    ui.lineEdit_2->clear();
    leaveRenaming();
    setRowButtonsEnabled(true);
    // The row is still ticked after a cancelled rename, so both actions apply to it again.
    ui.pushButton_2->setEnabled(true);
    ui.pushButton_5->setEnabled(true);
}

void TemplateDialog::on_pushButton_2_clicked()
{
    // Goes from the bottom up because removing a row shifts those below it. With rows 1 and 2
    // ticked, removing 2 first leaves 1 in place; going upwards, old row 2 would become 1 and be
    // skipped.
    for (int row = ui.tableWidget->rowCount() - 1; row >= 0; --row) {
        if (ui.tableWidget->item(row, 0)->checkState() == Qt::Checked)
            ui.tableWidget->removeRow(row);
    }
    setRowButtonsEnabled(ui.tableWidget->rowCount() > 0);
}

void TemplateDialog::on_pushButton_3_clicked()
{
    ui.tableWidget->setRowCount(0);
    setRowButtonsEnabled(false);
    ui.pushButton_2->setEnabled(false);
    ui.pushButton_5->setEnabled(false);
}

QString TemplateDialog::reservedNameText()
{
    return QStringLiteral("Il modello non può avere questo nome!!");
}

QString TemplateDialog::invalidNameText()
{
    return QStringLiteral("Il nome del modello non è valido: non può essere vuoto, iniziare con un punto "
                          "o contenere i caratteri \"/\" e \"\\\".");
}

bool TemplateDialog::acceptableName(const QString& name) const
{
    if (TemplatesManager::isReservedName(name)) {
        QMessageBox::critical(nullptr, QStringLiteral("Errore!"), reservedNameText(), QMessageBox::Ok);
        return false;
    }
    // The name becomes a file name inside the template directory and must stay there.
    if (!TemplatesManager::isValidName(name)) {
        QMessageBox::critical(nullptr, QStringLiteral("Errore!"), invalidNameText(), QMessageBox::Ok);
        return false;
    }
    // An edited template naturally exists already, so only a new one is tested for a clash.
    if (!isEditing() && TemplatesManager::checkExists(name)) {
        QMessageBox::information(nullptr, QString(), QStringLiteral("Il modello ") + name + QStringLiteral(" esiste già!"),
                                 QMessageBox::Ok);
        return false;
    }
    return true;
}

bool TemplateDialog::writeTemplate(const QString& name, QString* reason) const
{
    const QStringList content = subjects();
    if (!isEditing())
        return write_into(SettingsManager::localTemplateDir(), name, content, reason);
    if (write_into(TemplatesManager::templateDir(name), name, content, reason))
        return true;
    // Only a template mapped to true may fall back to the user's directory; an unknown name counts
    // as false and the first failure stands.
    const bool builtIn = TemplatesManager::templateMap.value(name, false);
    if (!builtIn || !write_into(SettingsManager::localTemplateDir(), name, content, reason))
        return false;
    // The user's copy overrides the built-in template from now on.
    TemplatesManager::addTemplate(name, false);
    return true;
}

void TemplateDialog::on_pushButton_4_clicked()
{
    const QString name = ui.lineEdit->text();
    if (!acceptableName(name))
        return;
    QString reason;
    // On failure the dialog stays open with its rows intact, so the user can try again.
    if (!writeTemplate(name, &reason)) {
        qWarning() << "(saving template) danger :(";
        QMessageBox::critical(nullptr, QStringLiteral("Errore!"),
                              QStringLiteral("Impossibile salvare il modello \"") + name + QStringLiteral("\".\n") + reason,
                              QMessageBox::Ok);
        return;
    }
    // Registered only after the file is written. When editing, writeTemplate() has already
    // registered the copy if it made one.
    if (!isEditing())
        TemplatesManager::addTemplate(name, false);
    accept();
}
