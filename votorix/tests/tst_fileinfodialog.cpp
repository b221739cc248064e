/*
 * Drives the dialog that shows a document's file facts, owner data and password, and checks both
 * the widgets and the document behind them. Each dialog test builds its own document and dialog
 * pair, so no state passes from one test to the next. Owner edits reach the document only through
 * the OK button, while setting, changing or removing a password acts on it at once and survives a
 * cancel. Where a message box is expected, its answer must be queued before the click, since the
 * box has to be handled while the click is still running. The two static text helpers are tested
 * without a dialog.
 */
#include "dialogtestsupport.h"
#include "fileinfodialog.h"
#include "regxdocument.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Eight characters, so it passes the six-character check that enables the remove button.
const QString old_password = QStringLiteral("vecchia1");

// The document is declared before the dialog, so it is built first and destroyed last, and the
// dialog's link to it stays valid throughout.
struct InfoDialog
{
    RegxDocument doc;
    FileInfoDialog dialog;

    // Fills the document completely before handing it to the dialog, because setDoc() is what
    // loads the fields.
    explicit InfoDialog(bool protectedDoc = false)
    {
        doc.docOwner()->name(QStringLiteral("Mario"));
        doc.docOwner()->surname(QStringLiteral("Rossi"));
        doc.docOwner()->year(3);
        doc.docOwner()->termType(TwoQuadrimesters);
        doc.docOwner()->firstTermEnd(QDate(2025, 1, 31));
        // The old password is passed as an empty string because the document has no protection
        // yet.
        if (protectedDoc)
            doc.setPassword(QString(), old_password);
        // The calls above may mark the document as changed. Resetting the status last means that a
        // later isChanged() or isUnsaved() reports only what the dialog did.
        doc.setStatus(Saved);
        dialog.setDoc(&doc);
    }

    // The accessors find widgets by object name, so a widget renamed in the dialog breaks these
    // tests at run time and not at compile time.
    QLineEdit* name() { return child<QLineEdit>(&dialog, "nameField"); }
    QComboBox* year() { return child<QComboBox>(&dialog, "yearBox"); }
    QComboBox* term() { return child<QComboBox>(&dialog, "termBox"); }
    QDateEdit* date() { return child<QDateEdit>(&dialog, "dateEdit"); }
    QPushButton* ok() { return child<QPushButton>(&dialog, "pushButton"); }
    QPushButton* cancel() { return child<QPushButton>(&dialog, "pushButton_2"); }
    QLineEdit* oldField() { return child<QLineEdit>(&dialog, "oldPasswordField"); }
    QLineEdit* newField() { return child<QLineEdit>(&dialog, "newPasswordField"); }
    QLineEdit* repeatField() { return child<QLineEdit>(&dialog, "repeatPasswordField"); }
    QPushButton* change() { return child<QPushButton>(&dialog, "changePasswordBtn"); }
    QPushButton* remove() { return child<QPushButton>(&dialog, "removePasswordBtn"); }
    QLabel* label(const char* name) { return child<QLabel>(&dialog, name); }
};

} // namespace

class TestFileInfoDialog : public QObject
{
    Q_OBJECT

private slots:
    void statsText_data();
    void statsText();
    void sizeText_data();
    void sizeText();
    void filledFromDocument();
    void okWritesOwner();
    void cancelDropsOwnerEdits();
    void changeButtonEnabling_data();
    void changeButtonEnabling();
    void setPasswordOnUnprotected();
    void changePassword();
    void changeWithWrongOldPassword();
    void changeRefusals_data();
    void changeRefusals();
    void removePassword();
    void removeWithWrongOldPassword();
    void removeNotConfirmed();
    void removeWithoutOldPassword();
};

// The average covers all marks and shows up to two decimals: 6 and 7.5 give 6.75, and 6, 7 and 9
// give 22 / 3 = 7.33. Without marks it is shown as ***, and exactly one subject takes the singular
// "materia".
void TestFileInfoDialog::statsText_data()
{
    QTest::addColumn<QList<double>>("marks");
    QTest::addColumn<int>("subjects");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QList<double>{} << 0 << "0 materie (voto medio: ***)";
    QTest::newRow("one subject, no mark") << QList<double>{} << 1 << "1 materia (voto medio: ***)";
    QTest::newRow("one subject") << QList<double>{ 6, 7.5 } << 1 << "1 materia (voto medio: 6.75)";
    QTest::newRow("three subjects") << QList<double>{ 6, 7, 9 } << 3 << "3 materie (voto medio: 7.33)";
}

void TestFileInfoDialog::statsText()
{
    QFETCH(QList<double>, marks);
    QFETCH(int, subjects);
    QFETCH(QString, text);
    RegxDocument doc;
    for (int i = 0; i < subjects; ++i)
        doc.addSubject(QStringLiteral("Materia %1").arg(i));
    // Marks are dealt to the subjects in turn and alternate between written and oral. With three
    // subjects, marks 0, 1 and 2 land on one subject each. A row with no subjects must have no
    // marks, or the modulo would divide by zero.
    for (int i = 0; i < marks.size(); ++i)
        doc.subjectAt(i % subjects)->addMark(Mark(marks.at(i), i % 2 ? Oral : Written, QDate(2025, 3, 1), QString()));
    QCOMPARE(FileInfoDialog::statsText(doc), text);
}

// Sizes are rounded to the nearest KByte: 1536 / 1024 = 1.5 becomes 2, while 1535 stays just below
// the half and gives 1. The last row needs more than 32 bits, and its cast to qint64 comes first
// so that the multiplication cannot overflow an int.
void TestFileInfoDialog::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("no file") << qint64(0) << "0 KBytes (0 bytes)";
    QTest::newRow("half rounds up") << qint64(1536) << "2 KBytes (1536 bytes)";
    QTest::newRow("below half") << qint64(1535) << "1 KBytes (1535 bytes)";
    QTest::newRow("large") << qint64(5) * 1024 * 1024 * 1024 << "5242880 KBytes (5368709120 bytes)";
}

void TestFileInfoDialog::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FileInfoDialog::sizeText(bytes), text);
}

void TestFileInfoDialog::filledFromDocument()
{
    // Runs the same checks with and without a password; only the title suffix, the lock label, the
    // old password field and the caption of the change button differ.
    for (const bool protectedDoc : { false, true }) {
        InfoDialog d(protectedDoc);
        QCOMPARE(d.label("fileName_lbl")->text(), protectedDoc ? QStringLiteral("Nuovo File [Protetto]")
                                                               : QStringLiteral("Nuovo File"));
        // The document was never written to a file, so its size counts as zero.
        QCOMPARE(d.label("size_lbl")->text(), QStringLiteral("0 KBytes (0 bytes)"));
        QCOMPARE(d.name()->text(), QStringLiteral("Mario"));
        // The combo box counts from zero, so year 3 is index 2.
        QCOMPARE(d.year()->currentIndex(), 2);
        QCOMPARE(d.term()->currentIndex(), 1);
        QCOMPARE(d.label("label_10")->text(), QStringLiteral("Fine 1° Quadrim.:"));
        QCOMPARE(d.date()->date(), QDate(2025, 1, 31));
        // Loading the fields must not count as an edit: OK stays disabled and the other button
        // says "Chiudi" until something is changed.
        QVERIFY(!d.ok()->isEnabled());
        QCOMPARE(d.cancel()->text(), QStringLiteral("Chiudi"));
        QCOMPARE(d.oldField()->isEnabled(), protectedDoc);
        QCOMPARE(d.label("lockLabel")->isEnabled(), protectedDoc);
        QCOMPARE(d.change()->text(), protectedDoc ? QStringLiteral("Cambia Password") : QStringLiteral("Imposta Password"));
        QVERIFY(!d.change()->isEnabled());
        QVERIFY(!d.remove()->isEnabled());
        // The repeat field stays locked until the new password is long enough, and at this point
        // it is empty.
        QVERIFY(!d.repeatField()->isEnabled());
    }
}

void TestFileInfoDialog::okWritesOwner()
{
    InfoDialog d;
    // The trailing blank is deliberate: the name must be stored exactly as typed.
    d.name()->setText(QStringLiteral("Maria "));
    QVERIFY(d.ok()->isEnabled());
    QCOMPARE(d.cancel()->text(), QStringLiteral("Annulla"));
    d.year()->setCurrentIndex(4);
    // Changing the term type renames the date label immediately, before OK is pressed.
    d.term()->setCurrentIndex(0);
    QCOMPARE(d.label("label_10")->text(), QStringLiteral("Fine del Trimestre:"));
    d.date()->setDate(QDate(2024, 12, 21));
    d.ok()->click();

    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    const Owner* owner = d.doc.docOwner();
    QCOMPARE(owner->name(), QStringLiteral("Maria "));
    // The surname was not touched and must come through the write unchanged.
    QCOMPARE(owner->surname(), QStringLiteral("Rossi"));
    QCOMPARE(owner->year(), 5);
    QCOMPARE(owner->termType(), TrimesterPentamester);
    QCOMPARE(owner->firstTermEnd(), QDate(2024, 12, 21));
    QVERIFY(d.doc.isUnsaved());
}

// The edited name exists only in the dialog, so after a cancel the document still has the old name
// and is not marked as changed.
void TestFileInfoDialog::cancelDropsOwnerEdits()
{
    InfoDialog d;
    d.name()->setText(QStringLiteral("Altro"));
    d.cancel()->click();
    QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(d.doc.docOwner()->name(), QStringLiteral("Mario"));
    QVERIFY(!d.doc.isChanged());
}

void TestFileInfoDialog::changeButtonEnabling_data()
{
    QTest::addColumn<bool>("protectedDoc");
    QTest::addColumn<QStringList>("typing"); // field letter (o, n, r) and text, in order
    QTest::addColumn<bool>("changeEnabled");
    QTest::addColumn<bool>("repeatEnabled");
    // Five characters are too few: the repeat field opens at six, as the following rows show.
    QTest::newRow("unprotected, 5 characters") << false << QStringList{ "n", "abcde" } << false << false;
    QTest::newRow("unprotected, 6 matching, no old password")
            << false << QStringList{ "n", "abcdef", "r", "abcdef" } << true << true;
    QTest::newRow("unprotected, different repetition")
            << false << QStringList{ "n", "abcdef", "r", "abcdeg" } << false << true;
    QTest::newRow("protected, no old password") << true << QStringList{ "n", "abcdef", "r", "abcdef" } << false << true;
    QTest::newRow("protected, short old password typed last")
            << true << QStringList{ "n", "abcdef", "r", "abcdef", "o", "abc" } << true << true;
    QTest::newRow("protected, short old password typed first")
            << true << QStringList{ "o", "abc", "n", "abcdef", "r", "abcdef" } << false << true;
    QTest::newRow("protected, full old password first")
            << true << QStringList{ "o", "abcdefg", "n", "abcdef", "r", "abcdef" } << true << true;
}

void TestFileInfoDialog::changeButtonEnabling()
{
    QFETCH(bool, protectedDoc);
    QFETCH(QStringList, typing);
    QFETCH(bool, changeEnabled);
    QFETCH(bool, repeatEnabled);
    InfoDialog d(protectedDoc);
    // The list is read as pairs of field letter and text. The pairs are applied in order because
    // the live checks run as the fields change: two rows hold the same three texts, differ only in
    // the order, and expect different results.
    for (int i = 0; i + 1 < typing.size(); i += 2) {
        QLineEdit* field = typing[i] == "o" ? d.oldField() : typing[i] == "n" ? d.newField() : d.repeatField();
        // setText() also works on a disabled field, so the repetition can be filled in whatever
        // the state of the field.
        field->setText(typing[i + 1]);
    }
    QCOMPARE(d.change()->isEnabled(), changeEnabled);
    QCOMPARE(d.repeatField()->isEnabled(), repeatEnabled);
    // The remove button depends on the length of the old password alone: "abcdefg" enables it,
    // "abc" does not.
    QCOMPARE(d.remove()->isEnabled(), d.oldField()->text().size() >= 6);
}

void TestFileInfoDialog::setPasswordOnUnprotected()
{
    InfoDialog d;
    d.newField()->setText(QStringLiteral("nuova12"));
    d.repeatField()->setText(QStringLiteral("nuova12"));
    d.change()->click();

    QVERIFY(d.doc.hasProtection());
    QVERIFY(d.doc.checkPassword(QStringLiteral("nuova12")));
    QVERIFY(d.doc.isUnsaved());
    // After a successful change the fields are emptied, which also disables the change button
    // again.
    QVERIFY(d.newField()->text().isEmpty());
    QVERIFY(d.repeatField()->text().isEmpty());
    QVERIFY(!d.change()->isEnabled());
    QVERIFY(d.label("lockLabel")->isEnabled());
    QVERIFY(!d.oldField()->isEnabled());
    // A password change alone is enough to enable OK and turn "Chiudi" into "Annulla", although no
    // owner field was edited.
    QVERIFY(d.ok()->isEnabled());
    QCOMPARE(d.cancel()->text(), QStringLiteral("Annulla"));
    // Closing afterwards keeps the new password: it was set on the document at once.
    d.cancel()->click();
    QVERIFY(d.doc.hasProtection());
}

void TestFileInfoDialog::changePassword()
{
    InfoDialog d(true);
    d.oldField()->setText(old_password);
    d.newField()->setText(QStringLiteral("nuovissima"));
    d.repeatField()->setText(QStringLiteral("nuovissima"));
    d.change()->click();
    QVERIFY(d.doc.checkPassword(QStringLiteral("nuovissima")));
    // The new password replaces the old one, which must no longer be accepted.
    QVERIFY(!d.doc.checkPassword(old_password));
    QVERIFY(d.oldField()->text().isEmpty());
    QVERIFY(d.doc.isUnsaved());
}

void TestFileInfoDialog::changeWithWrongOldPassword()
{
    InfoDialog d(true);
    // Nine characters satisfy the length checks, so the button is enabled and the mismatch only
    // shows when the slot tests the password.
    d.oldField()->setText(QStringLiteral("sbagliata"));
    d.newField()->setText(QStringLiteral("nuovissima"));
    d.repeatField()->setText(QStringLiteral("nuovissima"));
    ModalAnswerer answers;
    answers.box();
    d.change()->click();

    QCOMPARE(answers.texts, QStringList{ "Vecchia password errata!" });
    QCOMPARE(answers.titles, QStringList{ "Errore!" });
    QVERIFY(d.doc.checkPassword(old_password));
    QVERIFY(!d.doc.isChanged());
    // The typed texts stay in place after the refusal, so the user can correct the old password
    // without repeating the rest.
    QCOMPARE(d.oldField()->text(), QStringLiteral("sbagliata"));
    QCOMPARE(d.newField()->text(), QStringLiteral("nuovissima"));
    QCOMPARE(d.repeatField()->text(), QStringLiteral("nuovissima"));
}

void TestFileInfoDialog::changeRefusals_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("message");
    QTest::newRow("old password empty") << "" << "abcdefg" << "abcdefg" << "Vecchia password vuota!";
    // The two empty texts match each other, so this row shows that equality is not enough and an
    // empty new password is refused.
    QTest::newRow("new password empty") << old_password << "" << "" << "Password non coincidenti o non valide!";
}

void TestFileInfoDialog::changeRefusals()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, repeated);
    QFETCH(QString, message);
    InfoDialog d(true);
    d.oldField()->setText(oldText);
    d.newField()->setText(newText);
    d.repeatField()->setText(repeated);
    // The button may be disabled by the live checks; the slot guards itself all the same.
    ModalAnswerer answers;
    answers.box();
    // Calls the slot by name, which works even when the button is disabled. The string has to
    // match the slot's name exactly, since a mistake shows up only at run time.
    QMetaObject::invokeMethod(&d.dialog, "on_changePasswordBtn_clicked");
    QCOMPARE(answers.texts, QStringList{ message });
    QVERIFY(d.doc.checkPassword(old_password));
    QVERIFY(!d.doc.isChanged());
}

void TestFileInfoDialog::removePassword()
{
    InfoDialog d(true);
    d.oldField()->setText(old_password);
    QVERIFY(d.remove()->isEnabled());
    ModalAnswerer answers;
    // Removal asks for confirmation first; Yes lets it go ahead with the correct old password.
    answers.box(QMessageBox::Yes);
    d.remove()->click();

    QCOMPARE(answers.titles, QStringList{ "Rimozione password!" });
    QCOMPARE(answers.icons, QList<QMessageBox::Icon>{ QMessageBox::Warning });
    QVERIFY(!d.doc.hasProtection());
    QVERIFY(d.doc.isUnsaved());
    QVERIFY(!d.oldField()->isEnabled());
    QVERIFY(d.oldField()->text().isEmpty());
    QVERIFY(!d.remove()->isEnabled());
    QVERIFY(!d.label("lockLabel")->isEnabled());
    // Cancelling now rejects the dialog but does not bring the protection back.
    d.cancel()->click();
    QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
    QVERIFY(!d.doc.hasProtection());
}

void TestFileInfoDialog::removeWithWrongOldPassword()
{
    InfoDialog d(true);
    d.oldField()->setText(QStringLiteral("sbagliata"));
    ModalAnswerer answers;
    // Two boxes are expected in this order: the confirmation, answered with Yes, and then the
    // error about the wrong password.
    answers.box(QMessageBox::Yes).box();
    d.remove()->click();
    QCOMPARE(answers.texts.value(1), QStringLiteral("Vecchia password errata!"));
    QVERIFY(d.doc.hasProtection());
    QVERIFY(d.doc.checkPassword(old_password));
    // Unlike a refused change, a refused removal empties the old password field.
    QVERIFY(d.oldField()->text().isEmpty());
    QVERIFY(!d.doc.isChanged());
}

void TestFileInfoDialog::removeNotConfirmed()
{
    InfoDialog d(true);
    d.oldField()->setText(old_password);
    ModalAnswerer answers;
    answers.box(QMessageBox::No);
    d.remove()->click();
    QVERIFY(answers.done());
    QVERIFY(d.doc.hasProtection());
    // Answering No leaves the typed password where it was, along with the protection.
    QCOMPARE(d.oldField()->text(), old_password);
}

void TestFileInfoDialog::removeWithoutOldPassword()
{
    InfoDialog d(true);
    ModalAnswerer answers;
    // Only one box is queued: with an empty old password the refusal comes in place of the
    // confirmation.
    answers.box();
    QMetaObject::invokeMethod(&d.dialog, "on_removePasswordBtn_clicked");
    QCOMPARE(answers.texts, QStringList{ "Devi reinsierire la vecchia password per poter rimuovere la protezione!" });
    QVERIFY(d.doc.hasProtection());
}

DIALOG_TEST_MAIN(TestFileInfoDialog)
#include "tst_fileinfodialog.moc"
