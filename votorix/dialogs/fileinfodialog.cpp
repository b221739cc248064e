/*
 * Shows the facts about a document, lets its owner's data be edited and sets, changes or removes
 * its password. setDoc() has to be called first; until then the button handlers find a null
 * document and return. Owner data stays in the widgets until the OK handler copies it into the
 * document, while password changes reach the document at once. The text handlers only decide which
 * buttons are enabled, and the click handlers check again before they call the document.
 */
#include "fileinfodialog.h"

#include "guiutil.h"
#include "regxdocument.h"
#include "regxexception.h"
#include "regxutil.h"

#include <QGridLayout>
#include <QMessageBox>

namespace {

// Shared by the checks that enable the password buttons and the repeat field; the click handlers
// test only for empty or differing texts and leave the rest to the document.
const int min_password_length = 6;

} // namespace

// setupUi() connects the on_... slots by name, so changes to the widgets after it already run the
// handlers. Centring comes last because fixGeometry() changes the size.
FileInfoDialog::FileInfoDialog(QWidget* parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui.tabWidget->setCurrentIndex(0);
    // Each entry carries its TermType, which the OK handler reads back. fillOwnerFields() uses the
    // TermType itself as an index, so the order of the entries and the enum's values have to
    // agree.
    ui.termBox->setItemData(0, TrimesterPentamester, Qt::UserRole);
    ui.termBox->setItemData(1, TwoQuadrimesters, Qt::UserRole);
    fixGeometry();
    GuiUtil::centerWindow(this);
}

void FileInfoDialog::fixGeometry()
{
    // The window and the tab widget further down grow by the same 30 pixels; change one and the
    // other must follow.
    setFixedSize(width(), height() + 30);
    ui.groupBox->layout()->setContentsMargins(5, 5, 5, 5);
    // Moves only the top edge, so the box grows 15 pixels upwards and its bottom stays in place.
    ui.groupBox->setGeometry(ui.groupBox->geometry().adjusted(0, -15, 0, 0));
    ui.tabWidget->setFixedHeight(ui.tabWidget->height() + 30);
    // A file name takes the room beside its caption and is elided to it.
    ui.fileName_lbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The Ignored policy stops the label from asking for width by its text, so the column needs
    // the stretch to get the spare room.
    if (auto* grid = qobject_cast<QGridLayout*>(ui.groupBox->layout()))
        grid->setColumnStretch(1, 1);
}

// Only a count of 1 takes the singular: 1 gives "1 materia", while 0 and 2 give "0 materie" and "2
// materie".
QString FileInfoDialog::statsText(const RegxDocument& doc)
{
    const int count = doc.subjectsCount();
    return QString::number(count) + QStringLiteral(" materi") + (count == 1 ? QStringLiteral("a") : QStringLiteral("e"))
            + QStringLiteral(" (voto medio: ") + regxutil::toString(doc.generalMedia(7, 3), false, false, false)
            + QStringLiteral(")");
}

QString FileInfoDialog::sizeText(qint64 bytes)
{
    const qint64 kilobytes = qRound64(static_cast<float>(bytes) * 0.0009765625f);
    return QString::number(kilobytes) + QStringLiteral(" KBytes (") + QString::number(bytes) + QStringLiteral(" bytes)");
}

// Keeps the pointer without taking ownership, so the document must outlive its use here. A null
// document is stored too, but leaves the widgets as they were.
void FileInfoDialog::setDoc(RegxDocument* doc)
{
    document = doc;
    if (!document)
        return;
    ui.stats_lbl->setText(statsText(*document));
    ui.size_lbl->setText(sizeText(document->size()));
    // The labels get their widths now, so that the name is elided to its own even while hidden.
    ui.groupBox->layout()->activate();
    // Only the name gives way: the protection mark stays whole.
    GuiUtil::setElidedText(ui.fileName_lbl, document->fileName(),
                           document->hasProtection() ? QStringLiteral(" [Protetto]") : QString());
    // Filling the fields fires their change handlers, which mark an edit as pending. The pending
    // state must therefore be reset after this call, not before.
    fillOwnerFields();
    setOwnerEditPending(false);
    showProtection();
}

void FileInfoDialog::fillOwnerFields()
{
    const Owner* owner = document->docOwner();
    ui.nameField->setText(owner->name());
    ui.surnameField->setText(owner->surname());
    // Years count from 1 and entries from 0, so year 3 selects index 2. A year outside the list is
    // clamped: with five entries, 0 selects the first and 9 the last.
    ui.yearBox->setCurrentIndex(qBound(0, owner->year() - 1, ui.yearBox->count() - 1));
    ui.termBox->setCurrentIndex(owner->termType());
    ui.dateEdit->setDate(owner->firstTermEnd());
}

// Both password buttons start disabled whatever the protection; the text handlers enable them as
// the fields fill.
void FileInfoDialog::showProtection()
{
    const bool protectedDoc = document->hasProtection();
    ui.lockLabel->setEnabled(protectedDoc);
    ui.label_12->setEnabled(protectedDoc);
    ui.oldPasswordField->setEnabled(protectedDoc);
    ui.removePasswordBtn->setEnabled(false);
    ui.changePasswordBtn->setEnabled(false);
    ui.changePasswordBtn->setText(protectedDoc ? QStringLiteral("Cambia Password") : QStringLiteral("Imposta Password"));
}

// The second button leaves through reject() in both states; only its caption tells whether edits
// would be dropped.
void FileInfoDialog::setOwnerEditPending(bool pending)
{
    ui.pushButton->setEnabled(pending);
    ui.pushButton_2->setEnabled(true);
    ui.pushButton_2->setText(pending ? QStringLiteral("Annulla") : QStringLiteral("Chiudi"));
}

void FileInfoDialog::ownerEdited()
{
    setOwnerEditPending(true);
}

void FileInfoDialog::on_nameField_textChanged(const QString&)
{
    ownerEdited();
}

void FileInfoDialog::on_surnameField_textChanged(const QString&)
{
    ownerEdited();
}

void FileInfoDialog::on_yearBox_currentIndexChanged(int)
{
    ownerEdited();
}

void FileInfoDialog::on_termBox_currentIndexChanged(int index)
{
    ui.label_10->setText(index == 0 ? QStringLiteral("Fine del Trimestre:") : QStringLiteral("Fine 1° Quadrim.:"));
    ownerEdited();
}

void FileInfoDialog::on_dateEdit_dateChanged(QDate)
{
    ownerEdited();
}

// Copies the widgets into the owner and marks the document as changed. The year is the index plus
// 1, the reverse of fillOwnerFields().
void FileInfoDialog::on_pushButton_clicked()
{
    if (!document)
        return;
    Owner* owner = document->docOwner();
    owner->name(ui.nameField->text());
    owner->surname(ui.surnameField->text());
    owner->year(ui.yearBox->currentIndex() + 1);
    owner->termType(static_cast<TermType>(ui.termBox->currentData(Qt::UserRole).toInt()));
    owner->firstTermEnd(ui.dateEdit->date());
    document->setChanged();
    setOwnerEditPending(false);
    accept();
    // accept() has already hidden the dialog, so this close() does not turn the result into a
    // rejection.
    close();
}

void FileInfoDialog::on_pushButton_2_clicked()
{
    reject();
}

void FileInfoDialog::on_closeButton_clicked()
{
    reject();
}

// True when the old password does not stand in the way: no document, no protection, or at least
// six characters typed. It looks at the length only; whether the password is right shows when the
// document is called.
bool FileInfoDialog::oldPasswordGiven() const
{
    return !document || !document->hasProtection() || ui.oldPasswordField->text().size() >= min_password_length;
}

void FileInfoDialog::on_oldPasswordField_textChanged(const QString& text)
{
    const QString newText = ui.newPasswordField->text();
    ui.changePasswordBtn->setEnabled(!text.isEmpty() && newText.size() >= min_password_length
                                     && newText == ui.repeatPasswordField->text());
    ui.removePasswordBtn->setEnabled(text.size() >= min_password_length);
}

// The repeat field opens at the sixth character: "abcde" keeps it closed, "abcdef" opens it.
// Editing this field after the repeat was typed breaks the match and disables the button again.
void FileInfoDialog::on_newPasswordField_textChanged(const QString& text)
{
    const bool longEnough = text.size() >= min_password_length;
    ui.repeatPasswordField->setEnabled(longEnough);
    ui.label_9->setEnabled(longEnough);
    ui.changePasswordBtn->setEnabled(longEnough && text == ui.repeatPasswordField->text() && oldPasswordGiven());
}

void FileInfoDialog::on_repeatPasswordField_textChanged(const QString& text)
{
    ui.changePasswordBtn->setEnabled(text.size() >= min_password_length && ui.newPasswordField->text() == text
                                     && oldPasswordGiven());
}

void FileInfoDialog::showError(const QString& text)
{
    QMessageBox::critical(this, QStringLiteral("Errore!"), text, QMessageBox::Ok);
}

void FileInfoDialog::on_changePasswordBtn_clicked()
{
    if (!document)
        return;
    const QString oldText = ui.oldPasswordField->text();
    const QString newText = ui.newPasswordField->text();
    if (document->hasProtection() && oldText.isEmpty()) {
        showError(QStringLiteral("Vecchia password vuota!"));
        return;
    }
    if (newText.isEmpty() || newText != ui.repeatPasswordField->text()) {
        showError(QStringLiteral("Password non coincidenti o non valide!"));
        return;
    }
    // A refusal arrives as an exception before the fields are cleared, so what was typed stays
    // there to be corrected.
    try {
        document->setPassword(oldText, newText);
        // Clearing fires the text handlers, and with empty texts they disable both password
        // buttons.
        ui.oldPasswordField->clear();
        ui.newPasswordField->clear();
        ui.repeatPasswordField->clear();
        ui.lockLabel->setEnabled(true);
    } catch (const RegxException& e) {
        showError(e.message());
    }
    setOwnerEditPending(true);
}

void FileInfoDialog::on_removePasswordBtn_clicked()
{
    if (!document)
        return;
    if (ui.oldPasswordField->text().isEmpty()) {
        showError(QStringLiteral("Devi reinsierire la vecchia password per poter rimuovere la protezione!"));
        return;
    }
    const auto answer = QMessageBox::warning(nullptr, QStringLiteral("Rimozione password!"),
                                             QStringLiteral("Sei sicuro di voler rimuovere la protezione da questo file?"),
                                             QMessageBox::Yes | QMessageBox::No);
    // Closing the box without an answer does not count as Yes either, so the protection stays.
    if (answer != QMessageBox::Yes)
        return;
    try {
        document->removePassword(ui.oldPasswordField->text());
        ui.removePasswordBtn->setEnabled(false);
        ui.oldPasswordField->setEnabled(false);
        // The clear runs on_oldPasswordField_textChanged() with an empty text, which also disables
        // the change button. The failure path relies on the same effect to ask for the password
        // anew.
        ui.oldPasswordField->clear();
        ui.label_12->setEnabled(false);
        ui.lockLabel->setEnabled(false);
    } catch (const RegxException& e) {
        showError(e.message());
        ui.oldPasswordField->clear();
    }
}
