/*
 * Drives a template editor dialog through its own widgets and checks what each click leaves
 * behind: the .regm file, the dialog result and the entry in the shared TemplatesManager map.
 * Every test starts from an empty user directory and a freshly loaded list, so a template it wants
 * to edit must first be written to disk and entered with addTemplate, and then opened with
 * setEditingMode. Editor wraps the widget lookups and clicks. ModalAnswerer has to be armed before
 * the click that raises a message box. Tests that write to the built-in directory put the prefix
 * on their names, because cleanup clears nothing else there.
 */
#include "dialogtestsupport.h"
#include "filetestsupport.h"
#include "settingsmanager.h"
#include "templatedialog.h"
#include "templatesmanager.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Built-in templates made here carry this prefix and are removed afterwards.
const QString prefix = QStringLiteral("zzDialogs ");

// Writes the file, making its folder first when it is missing.
bool write_bytes_into_place(const QString& path, const QByteArray& bytes)
{
    // The result is not looked at here: if the folder cannot be made, the open below fails and the
    // caller gets false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure, as does -1 on error. The file is closed when the function
    // returns, so the bytes are on disk before a test opens the template.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The parts are joined without a separator, so the directory string has to end in one.
QString local_file(const QString& name)
{
    return SettingsManager::localTemplateDir() + name + QStringLiteral(".regm");
}

QString builtin_file(const QString& name)
{
    return SettingsManager::templateDir() + name + QStringLiteral(".regm");
}

// Drives one editor through its widgets, as the user would.
struct Editor
{
    // Held by value, so the dialog lives exactly as long as its Editor. A test that needs a fresh
    // dialog ends the scope and makes another Editor.
    TemplateDialog dialog;

    // The widgets are looked up by these strings on each call. The button numbers follow no order
    // of use: pushButton_5 renames while pushButton_4 saves, so check both sides when a widget
    // changes its name.
    QLineEdit* name() { return child<QLineEdit>(&dialog, "lineEdit"); }
    QLineEdit* subject() { return child<QLineEdit>(&dialog, "lineEdit_2"); }
    // One button with two jobs: it appends the typed subject, or confirms the rename while one is
    // pending.
    QPushButton* add() { return child<QPushButton>(&dialog, "pushButton"); }
    QPushButton* renameRow() { return child<QPushButton>(&dialog, "pushButton_5"); }
    QPushButton* deleteChecked() { return child<QPushButton>(&dialog, "pushButton_2"); }
    QPushButton* deleteAll() { return child<QPushButton>(&dialog, "pushButton_3"); }
    QPushButton* save() { return child<QPushButton>(&dialog, "pushButton_4"); }
    // While a rename is pending this button only backs out of it; otherwise it rejects the dialog.
    QPushButton* cancel() { return child<QPushButton>(&dialog, "pushButton_6"); }
    QTableWidget* table() { return child<QTableWidget>(&dialog, "tableWidget"); }

    // Clicking a disabled button does nothing, so a subject the dialog will not take fails
    // silently here and the caller has to check the table. While a rename is pending, the first
    // subject replaces the checked row's name instead of being appended.
    void addSubjects(const QStringList& subjects)
    {
        for (const QString& s : subjects) {
            subject()->setText(s);
            add()->click();
        }
    }
    // The row must exist, since item() gives null beyond the table.
    void check(int row)
    {
        table()->item(row, 0)->setCheckState(Qt::Checked);
        // Setting the check state from code does not emit clicked, and the dialog refreshes its
        // row buttons on that signal, so it is sent by hand.
        emit table()->clicked(table()->model()->index(row, 0));
    }
    QList<Qt::CheckState> checkStates()
    {
        QList<Qt::CheckState> states;
        for (int row = 0; row < table()->rowCount(); ++row)
            states << table()->item(row, 0)->checkState();
        return states;
    }
};

} // namespace

// A slot ending in _data supplies the rows for the slot it is named after. Qt Test runs init and
// cleanup around each row, so rows do not see each other's files or map entries.
class TestTemplateDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void savesNewTemplateBytes();
    void roundTrip_data();
    void roundTrip();
    void crlfFileReadsLikeLf();
    void refusedNames_data();
    void refusedNames();
    void unwritableTemplateIsReported();
    void editingBuiltInSavesInPlace();
    void builtInThatCannotBeWrittenBecomesUserTemplate();
    void missingFileGivesEmptyTable();
    void onlySpacesCannotBeAdded();
    void subjectNamesAreChecked_data();
    void subjectNamesAreChecked();
    void emptyingTheTableDisablesSave();
    void deleteCheckedRows();
    void renameAndCancelRename();
};

// The directory is emptied before the list is loaded, because the list is read from disk once and
// then kept until the next reset. A test that writes a template later must enter it with
// addTemplate.
void TestTemplateDialog::init()
{
    QDir(SettingsManager::localTemplateDir()).removeRecursively();
    QDir().mkpath(SettingsManager::localTemplateDir());
    TemplatesManager::reset();
    TemplatesManager::loadTemplatesList();
}

void TestTemplateDialog::cleanup()
{
    // With no type filter the listing holds files and directories alike. Both are needed, as one
    // test leaves a directory that bears a template file's name.
    const QStringList own = QDir(SettingsManager::templateDir()).entryList({ prefix + QStringLiteral("*") });
    for (const QString& entry : own) {
        const QString path = SettingsManager::templateDir() + entry;
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    // Takes effect when a test has left a plain file where the user directory belongs; a real
    // directory is not removed by this call. cleanPath drops the trailing slash, with which a
    // plain file could not be named.
    QFile::remove(QDir::cleanPath(SettingsManager::localTemplateDir()));
    TemplatesManager::reset();
}

void TestTemplateDialog::savesNewTemplateBytes()
{
    Editor editor;
    QVERIFY(!editor.save()->isEnabled());
    editor.name()->setText(QStringLiteral("Classico"));
    editor.addSubjects({ QStringLiteral("Latino"), QStringLiteral("Greco") });
    editor.save()->click();

    QCOMPARE(editor.dialog.result(), int(QDialog::Accepted));
    // The whole content is compared: one line per subject, in the order added, each ended by a
    // single line feed.
    QCOMPARE(file_bytes(local_file(QStringLiteral("Classico"))), QByteArray("<sub name=\"Latino\"/>\n<sub name=\"Greco\"/>\n"));
    QVERIFY(TemplatesManager::templateMap.contains(QStringLiteral("Classico")));
    // False marks a user template and true a built-in one. value() also gives false for a missing
    // key, which is why contains is checked first.
    QCOMPARE(TemplatesManager::templateMap.value(QStringLiteral("Classico")), false);
}

void TestTemplateDialog::roundTrip_data()
{
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("readBack");
    QTest::newRow("plain and accented") << QStringList{ "Italiano", "Ed. Fisica", "Geografia è bella" }
                                        << QStringList{ "Italiano", "Ed. Fisica", "Geografia è bella" };
    // Nothing is escaped on the way to disk. Quotes, ampersands and brackets come back unchanged
    // as long as they do not form a complete marker.
    QTest::newRow("quotes, ampersand, brackets unescaped")
            << QStringList{ "Storia \"antica\"", "Arte & Immagine", "<Chimica>" }
            << QStringList{ "Storia \"antica\"", "Arte & Immagine", "<Chimica>" };
    // The name holds the closing marker itself. Reading takes markers out wherever they stand in
    // the line, so the text before and after it closes up to FisicaDue.
    QTest::newRow("marker inside a name is lost") << QStringList{ "Fisica\"/>Due" } << QStringList{ "FisicaDue" };
}

void TestTemplateDialog::roundTrip()
{
    QFETCH(QStringList, written);
    QFETCH(QStringList, readBack);
    {
        // This editor is destroyed before the next one is made, so what the second one shows has
        // come from the saved template and not from a live dialog.
        Editor editor;
        editor.name()->setText(QStringLiteral("Giro"));
        editor.addSubjects(written);
        // Compared before saving, so that any difference found later must come from writing or
        // reading the file.
        QCOMPARE(editor.dialog.subjects(), written);
        editor.save()->click();
        QCOMPARE(editor.dialog.result(), int(QDialog::Accepted));
    }
    Editor reopened;
    reopened.dialog.setEditingMode(QStringLiteral("Giro"));
    // The name field is locked while an existing template is edited; renaming a template is not
    // done through this field.
    QVERIFY(!reopened.name()->isEnabled());
    QCOMPARE(reopened.name()->text(), QStringLiteral("Giro"));
    QCOMPARE(reopened.dialog.subjects(), readBack);
    // Loading does not count as a change: save stays off until the subjects are edited.
    QVERIFY(!reopened.save()->isEnabled());
    // The expected list has one Unchecked for each subject read back, built through QVector
    // because it takes a count and a value.
    QCOMPARE(reopened.checkStates(), QList<Qt::CheckState>().fromVector(QVector<Qt::CheckState>(readBack.size(), Qt::Unchecked)));
}

void TestTemplateDialog::crlfFileReadsLikeLf()
{
    QVERIFY(write_bytes_into_place(local_file("Dos"), "<sub name=\"Latino\"/>\r\n<sub name=\"Greco\"/>\r\n\r\nFilosofia\r\n"));
    // The list was loaded in init, before this file existed, so the entry is made by hand. False
    // sends the lookup to the user directory.
    TemplatesManager::addTemplate(QStringLiteral("Dos"), false);
    Editor editor;
    editor.dialog.setEditingMode(QStringLiteral("Dos"));
    // The carriage returns vanish, the blank line in the middle stays as an empty subject, and a
    // line without markers is taken whole. The last line end adds no fifth row. The outer
    // parentheses keep the commas from splitting the macro's arguments.
    QCOMPARE(editor.dialog.subjects(), (QStringList{ "Latino", "Greco", "", "Filosofia" }));
}

void TestTemplateDialog::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString invalid = TemplateDialog::invalidNameText();
    QTest::newRow("reserved entry") << "Crea un nuovo modello..." << "Il modello non può avere questo nome!!";
    QTest::newRow("empty template entry") << "Modello Vuoto" << "Il modello non può avere questo nome!!";
    // The test plants a template called scienze. The typed Scienze clashes with it regardless of
    // case, and the message repeats the spelling that was typed.
    QTest::newRow("taken in another case") << "Scienze" << "Il modello Scienze esiste già!";
    // Joined to the directory, this name would land beside it instead of inside. The rows below
    // cover other separators and path forms, and the empty name.
    QTest::newRow("climbs out") << "../fuori" << invalid;
    QTest::newRow("dot-dot") << ".." << invalid;
    QTest::newRow("subdirectory") << "a/b" << invalid;
    QTest::newRow("absolute") << "/tmp/assoluto" << invalid;
    QTest::newRow("backslash") << "a\\b" << invalid;
    QTest::newRow("empty") << "" << invalid;
}

void TestTemplateDialog::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QVERIFY(write_bytes_into_place(local_file("scienze"), "<sub name=\"Fisica\"/>\n"));
    TemplatesManager::addTemplate(QStringLiteral("scienze"), false);
    // Taken after scienze has been written, so the later comparison shows any file or folder added
    // by the refused save.
    const QStringList before = QDir(SettingsManager::localTemplateDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Editor editor;
    editor.name()->setText(name);
    editor.addSubjects({ QStringLiteral("Chimica") });
    ModalAnswerer answers;
    // The box is modal and click() does not return until it is closed, so the answer must be ready
    // beforehand.
    answers.box();
    editor.save()->click();

    QCOMPARE(answers.texts, QStringList{ message });
    QVERIFY(answers.unexpected.isEmpty());
    QVERIFY(editor.dialog.result() != QDialog::Accepted);
    QCOMPARE(QDir(SettingsManager::localTemplateDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // Where the file system ignores case, saving Scienze would overwrite this very file; the
    // unchanged bytes rule that out.
    QCOMPARE(file_bytes(local_file("scienze")), QByteArray("<sub name=\"Fisica\"/>\n"));
    // The map and the kept list must still agree in size, so a refused name has not slipped into
    // just one of them.
    QCOMPARE(TemplatesManager::templateMap.keys().count(), TemplatesManager::loadTemplatesList().count());
    QVERIFY(!TemplatesManager::templateMap.contains(name));
}

void TestTemplateDialog::unwritableTemplateIsReported()
{
    // The user's template directory is a plain file: nothing can be written below it.
    QDir(SettingsManager::localTemplateDir()).removeRecursively();
    QVERIFY(write_bytes_into_place(QDir::cleanPath(SettingsManager::localTemplateDir()), "not a directory"));

    Editor editor;
    editor.name()->setText(QStringLiteral("Perso"));
    editor.addSubjects({ QStringLiteral("Musica") });
    ModalAnswerer answers;
    answers.box();
    // Must come before the click. It also makes the warning compulsory: the test fails if the
    // message does not arrive.
    QTest::ignoreMessage(QtWarningMsg, "(saving template) danger :(");
    editor.save()->click();

    QCOMPARE(answers.titles, QStringList{ "Errore!" });
    QCOMPARE(answers.icons, QList<QMessageBox::Icon>{ QMessageBox::Critical });
    // value(0) gives an empty string when no box appeared, so the check fails cleanly instead of
    // reading past the end.
    QVERIFY(answers.texts.value(0).contains(QStringLiteral("\"Perso\"")));
    QVERIFY(editor.dialog.result() != QDialog::Accepted);
    // The map entry may appear only after a successful write, or the list would offer a template
    // with no file.
    QVERIFY(!TemplatesManager::checkExists(QStringLiteral("Perso")));
}

void TestTemplateDialog::editingBuiltInSavesInPlace()
{
    const QString name = prefix + QStringLiteral("Liceo");
    QVERIFY(write_bytes_into_place(builtin_file(name), "<sub name=\"Latino\"/>\n"));
    TemplatesManager::addTemplate(name, true);

    Editor editor;
    editor.dialog.setEditingMode(name);
    editor.addSubjects({ QStringLiteral("Greco") });
    editor.save()->click();

    QCOMPARE(editor.dialog.result(), int(QDialog::Accepted));
    // The subject loaded from the file keeps its place and the new one follows it.
    QCOMPARE(file_bytes(builtin_file(name)), QByteArray("<sub name=\"Latino\"/>\n<sub name=\"Greco\"/>\n"));
    QVERIFY(!QFile::exists(local_file(name)));
    QCOMPARE(TemplatesManager::templateMap.value(name), true);
}

void TestTemplateDialog::builtInThatCannotBeWrittenBecomesUserTemplate()
{
    // A directory where the built-in file should be: the in-place write fails.
    const QString name = prefix + QStringLiteral("Bloccato");
    // mkpath makes a directory whose name ends in .regm, so opening that path as a file fails for
    // reading as well as for writing.
    QVERIFY(QDir().mkpath(builtin_file(name)));
    TemplatesManager::addTemplate(name, true);

    Editor editor;
    // Reading the directory fails too, so the dialog warns and starts with an empty table. That is
    // why Storia alone is saved later.
    QTest::ignoreMessage(QtWarningMsg, "(opening template) danger :(");
    editor.dialog.setEditingMode(name);
    editor.addSubjects({ QStringLiteral("Storia") });
    editor.save()->click();

    QCOMPARE(editor.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(file_bytes(local_file(name)), QByteArray("<sub name=\"Storia\"/>\n"));
    // The default is true, so a missing entry fails here instead of passing for a user template.
    QCOMPARE(TemplatesManager::templateMap.value(name, true), false);
    QCOMPARE(TemplatesManager::templateFile(name), local_file(name));
}

// A map entry with no file behind it still opens for editing: a warning is logged, the table is
// empty and the name stays locked.
void TestTemplateDialog::missingFileGivesEmptyTable()
{
    TemplatesManager::addTemplate(QStringLiteral("Fantasma"), false);
    Editor editor;
    QTest::ignoreMessage(QtWarningMsg, "(opening template) danger :(");
    editor.dialog.setEditingMode(QStringLiteral("Fantasma"));
    QCOMPARE(editor.table()->rowCount(), 0);
    QVERIFY(!editor.name()->isEnabled());
}

void TestTemplateDialog::onlySpacesCannotBeAdded()
{
    Editor editor;
    // The button follows the trimmed text: three blanks count as nothing, while blanks around Arte
    // are allowed and cut off when it is added.
    editor.subject()->setText(QStringLiteral("   "));
    QVERIFY(!editor.add()->isEnabled());
    editor.subject()->setText(QStringLiteral(" Arte "));
    QVERIFY(editor.add()->isEnabled());
    editor.add()->click();
    QCOMPARE(editor.dialog.subjects(), QStringList{ "Arte" });
    QVERIFY(editor.subject()->text().isEmpty());
    QVERIFY(!editor.add()->isEnabled());
    QVERIFY(editor.save()->isEnabled());
    QVERIFY(editor.deleteAll()->isEnabled());
}

void TestTemplateDialog::subjectNamesAreChecked_data()
{
    QTest::addColumn<bool>("renaming");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("refusal");
    const QString tooLong = "Il nome di una materia può contenere al massimo 36 caratteri!";
    // Two passes of three rows: the same limits must hold for adding and for renaming. 36
    // characters is the longest name accepted and 37 the shortest refused.
    for (bool renaming : { false, true }) {
        const char* action = renaming ? "renamed" : "added";
        QTest::addRow("%s with blanks around", action) << renaming << "Filosofia  " << "Filosofia" << QString();
        QTest::addRow("%s with 36 characters", action) << renaming << QString(36, 'f') << QString(36, 'f') << QString();
        // An empty kept value means the typed name must not reach the table.
        QTest::addRow("%s with 37 characters", action) << renaming << QString(37, 'f') << QString() << tooLong;
    }
}

void TestTemplateDialog::subjectNamesAreChecked()
{
    QFETCH(bool, renaming);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, refusal);
    Editor editor;
    // Starts a rename of Arte, so that the addSubjects call below confirms it instead of adding a
    // row.
    if (renaming) {
        editor.addSubjects({ QStringLiteral("Arte") });
        editor.check(0);
        editor.renameRow()->click();
    }
    ModalAnswerer answers;
    if (!refusal.isEmpty())
        answers.box();
    editor.addSubjects({ typed });

    QVERIFY(answers.done());
    QCOMPARE(answers.texts, refusal.isEmpty() ? QStringList() : QStringList{ refusal });
    // With 37 characters, a rename must leave Arte in place and an addition must leave the table
    // empty. An accepted name stands alone in either case, since a rename replaces the row.
    const QStringList expected = renaming ? QStringList{ kept.isEmpty() ? QStringLiteral("Arte") : kept }
                                          : (kept.isEmpty() ? QStringList() : QStringList{ kept });
    QCOMPARE(editor.dialog.subjects(), expected);
    // The refused text stays in the field, so the user can shorten it without typing it again.
    if (!refusal.isEmpty())
        QCOMPARE(editor.subject()->text(), typed);
}

void TestTemplateDialog::emptyingTheTableDisablesSave()
{
    Editor editor;
    editor.addSubjects({ "A", "B" });
    editor.check(0);
    editor.check(1);
    editor.deleteChecked()->click();
    QCOMPARE(editor.table()->rowCount(), 0);
    QVERIFY(!editor.save()->isEnabled());
    QVERIFY(!editor.deleteAll()->isEnabled());

    editor.addSubjects({ "C" });
    QVERIFY(editor.save()->isEnabled());
    // No answer is armed for either deletion, so both have to run without asking for confirmation.
    editor.deleteAll()->click();
    QCOMPARE(editor.table()->rowCount(), 0);
    QVERIFY(!editor.save()->isEnabled());
    QVERIFY(!editor.deleteChecked()->isEnabled());
    QVERIFY(!editor.renameRow()->isEnabled());
}

void TestTemplateDialog::deleteCheckedRows()
{
    Editor editor;
    editor.addSubjects({ "Primo", "Secondo", "Terzo" });
    // Rename needs exactly one checked row: it is on after the first check and off after the
    // second, while delete accepts several. Rows 0 and 2 are chosen because removing row 0 moves
    // Terzo to row 1, so a deletion that ignored the shift would miss it.
    editor.check(0);
    QVERIFY(editor.renameRow()->isEnabled());
    editor.check(2);
    QVERIFY(!editor.renameRow()->isEnabled());
    QVERIFY(editor.deleteChecked()->isEnabled());
    editor.deleteChecked()->click();
    QCOMPARE(editor.dialog.subjects(), QStringList{ "Secondo" });
    QVERIFY(editor.save()->isEnabled());
}

void TestTemplateDialog::renameAndCancelRename()
{
    Editor editor;
    editor.addSubjects({ "Fisca", "Chimica" });
    editor.check(0);
    editor.renameRow()->click();
    QCOMPARE(editor.add()->text(), QStringLiteral("Rinomina"));
    QCOMPARE(editor.cancel()->text(), QStringLiteral("Annulla rinomina"));
    QCOMPARE(editor.subject()->text(), QStringLiteral("Fisca"));
    // The table is locked and save is off until the rename is confirmed or cancelled, so the row
    // being renamed cannot change underneath it.
    QVERIFY(!editor.table()->isEnabled());
    QVERIFY(!editor.save()->isEnabled());

    editor.cancel()->click();
    QCOMPARE(editor.add()->text(), QStringLiteral("Aggiungi"));
    QCOMPARE(editor.cancel()->text(), QStringLiteral("Annulla"));
    QCOMPARE(editor.dialog.subjects(), (QStringList{ "Fisca", "Chimica" }));
    // Cancelling keeps the check mark, which is why the next rename starts without checking the
    // row again. A completed rename clears it.
    QCOMPARE(editor.checkStates(), (QList<Qt::CheckState>{ Qt::Checked, Qt::Unchecked }));
    QVERIFY(editor.table()->isEnabled());
    QVERIFY(editor.dialog.result() != QDialog::Accepted);

    editor.renameRow()->click();
    editor.subject()->setText(QStringLiteral("Fisica"));
    editor.add()->click();
    QCOMPARE(editor.dialog.subjects(), (QStringList{ "Fisica", "Chimica" }));
    QCOMPARE(editor.add()->text(), QStringLiteral("Aggiungi"));
    QCOMPARE(editor.checkStates(), (QList<Qt::CheckState>{ Qt::Unchecked, Qt::Unchecked }));
    QVERIFY(editor.save()->isEnabled());

    // The row buttons are not refreshed by unchecking: a rename with no row checked does nothing.
    editor.renameRow()->click();
    // The label shows that no rename has begun, so the cancel click that follows closes the
    // dialog.
    QCOMPARE(editor.add()->text(), QStringLiteral("Aggiungi"));

    editor.cancel()->click();
    QCOMPARE(editor.dialog.result(), int(QDialog::Rejected));
}

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
DIALOG_TEST_MAIN(TestTemplateDialog)
#include "tst_templatedialog.moc"
