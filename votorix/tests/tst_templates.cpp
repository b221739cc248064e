/*
 * Checks, without any window, how templates are stored and listed: the line format of a .regm
 * file, the merging of the built-in and user directories into one map, and the adding, deleting
 * and renaming of entries. The list and map are static state in TemplatesManager, so init and
 * cleanup both remove this test's files and reset them. The list is read from disk once and then
 * kept, so tests write their files before loadTemplatesList, or after it when a file is meant to
 * go unnoticed. In the map, true stands for a built-in template and false for a user one, which
 * hides a built-in of the same name.
 */
#include "filetestsupport.h"
#include "settingsmanager.h"
#include "subject.h"
#include "templatesmanager.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Built-in templates made by this test carry this prefix and are removed afterwards; the
// shipped ones next to the program stay as they are.
const QString prefix = QStringLiteral("zzTest ");

// A failed QVERIFY in a helper leaves the helper alone: the test is marked as failed, but the
// calling slot carries on.
void write_text(const QString& path, const QByteArray& text)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Adds the prefix itself, so callers pass the bare name, while calls to TemplatesManager need
// prefix + name.
QString builtIn(const QString& name)
{
    return SettingsManager::templateDir() + prefix + name + QStringLiteral(".regm");
}

QString local(const QString& name)
{
    return SettingsManager::localTemplateDir() + prefix + name + QStringLiteral(".regm");
}

// Drops names without the prefix, so the comparisons do not depend on which templates are shipped.
// For example, "zzTest Primo" becomes "Primo".
QStringList own_names(const QStringList& names)
{
    QStringList own;
    for (const QString& name : names) {
        if (name.startsWith(prefix))
            own << name.mid(prefix.size());
    }
    return own;
}

} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fileFormat();
    void listOrderAndOverride();
    void listIsReadOnce();
    void lookupsAndMapEdits();
    void deleteTemplate();
    void renameTemplate();
    void renameRefusals_data();
    void renameRefusals();
    void shippedTemplatesAreReadable();

private:
    // Kept out of the private slots, since Qt Test would otherwise run it as a test of its own.
    void removeOwnFiles();
};

void TestTemplates::initTestCase()
{
    // Points QStandardPaths at separate test locations, away from the user's own data. The names
    // set below are part of such paths, so all three calls come before a directory is first asked
    // for.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Votorix"));
    QCoreApplication::setApplicationName(QStringLiteral("Votorix"));
}

void TestTemplates::removeOwnFiles()
{
    for (const QString& dir : { SettingsManager::templateDir(), SettingsManager::localTemplateDir() }) {
        const QStringList files = QDir(dir).entryList({ prefix + QStringLiteral("*") }, QDir::Files | QDir::Hidden);
        for (const QString& file : files)
            QFile::remove(dir + file);
    }
}

// Also cleans up before the test, because a run that was cut short may have left files behind.
void TestTemplates::init()
{
    removeOwnFiles();
    TemplatesManager::reset();
}

void TestTemplates::cleanup()
{
    removeOwnFiles();
    TemplatesManager::reset();
}

void TestTemplates::fileFormat()
{
    const QString path = local(QStringLiteral("Formato"));
    // writeSubjects does not make missing folders, as the last check of this test shows, so the
    // directory must exist first.
    QVERIFY(QDir().mkpath(SettingsManager::localTemplateDir()));
    QVERIFY(TemplatesManager::writeSubjects(path, { QStringLiteral("Latino"), QStringLiteral("Greco") }));
    QCOMPARE(file_bytes(path), QByteArray("<sub name=\"Latino\"/>\n<sub name=\"Greco\"/>\n"));
    QCOMPARE(TemplatesManager::readSubjects(path), QStringList({ "Latino", "Greco" }));

    // Windows line ends, an empty line, markers inside a name, UTF-8 text.
    write_text(path, "<sub name=\"Latino\"/>\r\n\r\n<sub name=\"A<sub name=\"B\"/>\"/>\r\n"
                     "<sub name=\"Storia dell'Arte è\"/>\n");
    bool ok = false;
    // In the third line the opening and closing markers each occur twice. Removing all of them
    // leaves A and B side by side, hence AB. The empty line stays as an empty subject.
    QCOMPARE(TemplatesManager::readSubjects(path, &ok),
             QStringList({ "Latino", "", "AB", QStringLiteral("Storia dell'Arte è") }));
    QVERIFY(ok);
    // ok is still true from the call before, so finding it false proves that a missing file clears
    // it.
    QCOMPARE(TemplatesManager::readSubjects(local(QStringLiteral("manca")), &ok), QStringList());
    QVERIFY(!ok);
    QCOMPARE(TemplatesManager::subjectLine(QStringLiteral("Arte")), QStringLiteral("<sub name=\"Arte\"/>"));

    // A failed write leaves the old file as it was.
    QVERIFY(!TemplatesManager::writeSubjects(SettingsManager::localTemplateDir() + QStringLiteral("no/dir/x.regm"), { "X" }));
}

void TestTemplates::listOrderAndOverride()
{
    write_text(builtIn(QStringLiteral("B")), "");
    write_text(builtIn(QStringLiteral("Comune")), "<sub name=\"Vecchia\"/>\n");
    write_text(local(QStringLiteral("a")), "");
    write_text(local(QStringLiteral("Comune")), "<sub name=\"Mia\"/>\n");
    write_text(SettingsManager::localTemplateDir() + prefix + QStringLiteral("note.txt"), "");

    const QStringList names = TemplatesManager::loadTemplatesList();
    // Comune appears once although both directories have it, and note.txt is left out because its
    // extension is not .regm.
    QCOMPARE(own_names(names), QStringList({ "B", "Comune", "a" }));  // code units: 'B' < 'C' < 'a'
    // The whole list is checked here, shipped templates included, by comparing it with a sorted
    // copy.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);

    QCOMPARE(TemplatesManager::templateMap.value(prefix + "B"), true);
    QCOMPARE(TemplatesManager::templateMap.value(prefix + "a"), false);
    // The user's file wins over the built-in one. A missing key would give false too, so the
    // checks below confirm it by directory, by path and by the content, Mia instead of Vecchia.
    QCOMPARE(TemplatesManager::templateMap.value(prefix + "Comune"), false);
    QCOMPARE(TemplatesManager::templateDir(prefix + "Comune"), SettingsManager::localTemplateDir());
    QCOMPARE(TemplatesManager::templateDir(prefix + "B"), SettingsManager::templateDir());
    QCOMPARE(TemplatesManager::templateFile(prefix + "Comune"), local(QStringLiteral("Comune")));
    QCOMPARE(TemplatesManager::readSubjects(TemplatesManager::templateFile(prefix + "Comune")), QStringList({ "Mia" }));
    // A name not in the map resolves to the user directory.
    QCOMPARE(TemplatesManager::templateDir(QStringLiteral("sconosciuto")), SettingsManager::localTemplateDir());
}

void TestTemplates::listIsReadOnce()
{
    write_text(local(QStringLiteral("Primo")), "");
    QVERIFY(own_names(TemplatesManager::loadTemplatesList()).contains("Primo"));
    write_text(local(QStringLiteral("Secondo")), "");
    // The file is on disk by now, but the list kept from the first call is returned.
    QVERIFY(!own_names(TemplatesManager::loadTemplatesList()).contains("Secondo"));
    TemplatesManager::addTemplate(prefix + "Secondo", false);
    QVERIFY(own_names(TemplatesManager::loadTemplatesList()).contains("Secondo"));
    // After a reset the directories are read again, and both files are found without help from
    // addTemplate.
    TemplatesManager::reset();
    QCOMPARE(own_names(TemplatesManager::loadTemplatesList()), QStringList({ "Primo", "Secondo" }));
}

void TestTemplates::lookupsAndMapEdits()
{
    TemplatesManager::loadTemplatesList();
    TemplatesManager::addTemplate(prefix + "Scienze", true);
    // The lookup ignores case but needs the full name: scienze matches Scienze, while Scienz does
    // not.
    QVERIFY(TemplatesManager::checkExists(prefix + "scienze"));
    QVERIFY(TemplatesManager::checkExists((prefix + "SCIENZE").toLower()));
    QVERIFY(!TemplatesManager::checkExists(prefix + "Scienz"));
    QCOMPARE(TemplatesManager::templateDir(prefix + "Scienze"), SettingsManager::templateDir());
    // Adding a known name again changes its kind from built-in to user. No file is made, as the
    // check below shows; the call edits the map alone.
    TemplatesManager::addTemplate(prefix + "Scienze", false);
    QCOMPARE(TemplatesManager::templateDir(prefix + "Scienze"), SettingsManager::localTemplateDir());
    QVERIFY(!QFile::exists(local(QStringLiteral("Scienze"))));

    QVERIFY(TemplatesManager::isValidName(QStringLiteral("Liceo - Biennio")));
    // Refused are the empty name, both kinds of slash, a leading dot and an embedded NUL
    // character, at which a path handed to the system would end.
    for (const QString& name : { QString(), QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                                 QStringLiteral(".nascosto"), QStringLiteral("a") + QChar(0) })
        QVERIFY2(!TemplatesManager::isValidName(name), qPrintable(name));
}

void TestTemplates::deleteTemplate()
{
    write_text(local(QStringLiteral("Via")), "");
    TemplatesManager::loadTemplatesList();
    QVERIFY(TemplatesManager::deleteTemplate(prefix + "Via"));
    QVERIFY(!QFile::exists(local(QStringLiteral("Via"))));
    QVERIFY(!TemplatesManager::templateMap.contains(prefix + "Via"));

    // No file behind the entry: the entry stays and the failure is told.
    TemplatesManager::addTemplate(prefix + "Fantasma", false);
    QVERIFY(!TemplatesManager::deleteTemplate(prefix + "Fantasma"));
    QVERIFY(TemplatesManager::templateMap.contains(prefix + "Fantasma"));

    // Deleting the user's copy of a built-in template brings the built-in one back.
    write_text(builtIn(QStringLiteral("Liceo")), "<sub name=\"Latino\"/>\n");
    write_text(local(QStringLiteral("Liceo")), "<sub name=\"Greco\"/>\n");
    // Needed because both Liceo files were written after the list had been loaded.
    TemplatesManager::reset();
    TemplatesManager::loadTemplatesList();
    QVERIFY(TemplatesManager::deleteTemplate(prefix + "Liceo"));
    QVERIFY(!QFile::exists(local(QStringLiteral("Liceo"))));
    QVERIFY(own_names(TemplatesManager::loadTemplatesList()).contains("Liceo"));
    // The entry is not dropped but turns back to built-in, with no reset in between, and the
    // subjects read are again those of the built-in file.
    QCOMPARE(TemplatesManager::templateMap.value(prefix + "Liceo"), true);
    QCOMPARE(TemplatesManager::readSubjects(TemplatesManager::templateFile(prefix + "Liceo")), QStringList({ "Latino" }));
}

void TestTemplates::renameTemplate()
{
    write_text(builtIn(QStringLiteral("Vecchio")), "<sub name=\"Arte\"/>\n");
    write_text(local(QStringLiteral("Mio")), "<sub name=\"Musica\"/>\n");
    TemplatesManager::loadTemplatesList();

    // A renamed template stays in its own directory and keeps its kind: the built-in one remains
    // true in the map, and the user's one below remains in the user directory.
    QVERIFY(TemplatesManager::renameTemplate(prefix + "Vecchio", prefix + "Nuovo"));
    QVERIFY(!QFile::exists(builtIn(QStringLiteral("Vecchio"))));
    QCOMPARE(TemplatesManager::readSubjects(builtIn(QStringLiteral("Nuovo"))), QStringList({ "Arte" }));
    QCOMPARE(TemplatesManager::templateMap.value(prefix + "Nuovo"), true);
    QVERIFY(!TemplatesManager::templateMap.contains(prefix + "Vecchio"));

    QVERIFY(TemplatesManager::renameTemplate(prefix + "Mio", prefix + "Tuo"));
    QCOMPARE(TemplatesManager::templateFile(prefix + "Tuo"), local(QStringLiteral("Tuo")));
    QCOMPARE(TemplatesManager::readSubjects(local(QStringLiteral("Tuo"))), QStringList({ "Musica" }));
}

void TestTemplates::renameRefusals_data()
{
    QTest::addColumn<QString>("newName");
    QTest::newRow("name of another template") << QString(prefix + "Altro");
    QTest::newRow("file exists outside the map") << QString(prefix + "Nascosto");
    QTest::newRow("path outside the directory") << QString("../" + prefix + "Fuori");
    QTest::newRow("empty") << QString();
    QTest::newRow("the wizard's empty entry") << QString("Modello Vuoto");
    // The new name itself is fine. The test looks for this exact row name to delete the source
    // file, so the two strings must be changed together.
    QTest::newRow("file gone") << QString(prefix + "Libero");
}

void TestTemplates::renameRefusals()
{
    QFETCH(QString, newName);
    write_text(local(QStringLiteral("Sorgente")), "<sub name=\"Arte\"/>\n");
    write_text(local(QStringLiteral("Altro")), "");
    TemplatesManager::loadTemplatesList();
    // Written after the list was loaded, so the file is on disk while the map knows nothing of it.
    // The rename has to notice it there.
    write_text(local(QStringLiteral("Nascosto")), "");
    if (QByteArray(QTest::currentDataTag()) == "file gone")
        QVERIFY(QFile::remove(local(QStringLiteral("Sorgente"))));

    QVERIFY(!TemplatesManager::renameTemplate(prefix + "Sorgente", newName));
    QVERIFY(TemplatesManager::templateMap.contains(prefix + "Sorgente"));
    // Altro was in the map from the start, so finding it there is no sign of a rename. Any other
    // non-empty name must be absent.
    QVERIFY(newName.isEmpty() || !TemplatesManager::templateMap.contains(newName) || newName == prefix + "Altro");
    // Altro began empty. If the rename had replaced it, the line with Arte from Sorgente would
    // show up here.
    QCOMPARE(file_bytes(local(QStringLiteral("Altro"))), QByteArray());
    QVERIFY(!QFile::exists(SettingsManager::localTemplateDir() + "../" + prefix + "Fuori.regm"));
}

// Runs over the templates found next to the program, so one added there later is checked too.
void TestTemplates::shippedTemplatesAreReadable()
{
    const QStringList names = TemplatesManager::loadTemplatesList();
    for (const QString& name : names) {
        if (name.startsWith(prefix))
            continue;
        bool ok = false;
        const QStringList subjects = TemplatesManager::readSubjects(TemplatesManager::templateFile(name), &ok);
        QVERIFY2(ok && !subjects.isEmpty(), qPrintable(name));
        // An empty refusal means the name is accepted. Together with the trimmed check, this holds
        // the files to the rules the editor applies to typed names. The message gives template and
        // subject, because the first failure ends the test.
        for (const QString& subject : subjects)
            QVERIFY2(Subject::nameRefusal(subject).isEmpty() && subject == subject.trimmed(),
                     qPrintable(name + ": " + subject));
    }
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_templates.moc"
