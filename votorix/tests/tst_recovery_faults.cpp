// What instances leave for recovery and where they work: edits reach the working copy while
// the document is open, the copies of every instance that ended without closing its document
// are offered in turn (real processes killed or ended as at logout among them), a copy that
// cannot be read is set aside once, and only a private folder of the user's own is used.

#include "filetestsupport.h"
#include "mainwindow.h"
#include "regxdocument.h"
#include "regxwriter.h"
#include "regxxml.h"
#include "settingsmanager.h"
#include "subject.h"
#include "viewtestsupport.h"
#include "workingcopy.h"

#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Long enough for a loaded machine; the checks wait only as long as they must.
const int patience = 30000;

QByteArray document_xml(const QString& subject)
{
    RegxDocument document;
    document.addSubject(subject);
    return RegxXml::toXml(document);
}

void make_private_dir(const QString& path)
{
    QVERIFY2(::mkdir(QFile::encodeName(path).constData(), 0700) == 0, qPrintable(path));
}

QString first_subject(const MainWindow& window)
{
    const RegxDocument* document = window.currentDocument();
    return document && document->subjectsCount() > 0 ? document->subjectAt(0)->name() : QString("<none>");
}

// The instance folders in the working folder that hold a working copy.
QStringList folders_with_a_copy(const QString& workingFolder)
{
    QStringList found;
    for (const QString& name : QDir(workingFolder).entryList({ "instance-*" }, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::exists(workingFolder + "/" + name + "/temp.xml"))
            found << name;
    }
    return found;
}

} // namespace

class TestRecoveryFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editsReachTheWorkingCopy_data();
    void editsReachTheWorkingCopy();
    void copiesOfEndedInstancesAreOfferedInTurn();
    void instancesKilledOrEndedKeepTheirCopies();
    void emptyLockOfAKilledStartIsTakenOver();
    void unreadableCopyIsSetAsideOnce();
    void setAsideNeverWritesOverATakenName();
    void foreignOrOpenFoldersAreNeverUsed_data();
    void foreignOrOpenFoldersAreNeverUsed();
    void copiesInFormerFoldersAreOffered_data();
    void copiesInFormerFoldersAreOffered();

private:
    QString writeSample(const QString& name, const QString& subject);
    // The program, as a second instance beside this test, which holds the working folder.
    std::unique_ptr<QProcess> startProgram(const QStringList& arguments);
    // A temporary path of its own for this test, as a fresh user session would have.
    QString freshTempPath(const QString& name);

    std::unique_ptr<ViewTestEnvironment> environment;
    QString workingFolder;
};

void TestRecoveryFaults::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
    workingFolder = environment->path("tmp/VXTemp");
    QCOMPARE(QDir::cleanPath(SettingsManager::tempDir()), workingFolder);
}

void TestRecoveryFaults::init()
{
    qputenv("TMPDIR", QFile::encodeName(environment->path("tmp")));
    SettingsManager::restoreDefaults();
    settings::checkupdates = false;
    SettingsManager::saveSettings();
    WorkingCopy::remove();
}

void TestRecoveryFaults::cleanup()
{
    qputenv("TMPDIR", QFile::encodeName(environment->path("tmp")));
    WorkingCopy::remove();
}

QString TestRecoveryFaults::writeSample(const QString& name, const QString& subject)
{
    RegxDocument document;
    document.addSubject(subject);
    const QString path = environment->path(name);
    RegxWriter::writeFile(document, path, nullptr);
    WorkingCopy::remove();
    return path;
}

std::unique_ptr<QProcess> TestRecoveryFaults::startProgram(const QStringList& arguments)
{
    const QString home = environment->path("program-home");
    QDir().mkpath(home + "/config/Votorix");
    write_bytes(home + "/config/Votorix/Votorix.ini", "[General]\ncheckupdates=false\n");
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("QT_QPA_PLATFORM", "offscreen");
    variables.insert("HOME", home);
    variables.insert("XDG_CONFIG_HOME", home + "/config");
    variables.insert("XDG_DATA_HOME", home + "/data");
    variables.insert("TMPDIR", environment->path("tmp"));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(variables);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QCoreApplication::applicationDirPath() + "/votorix", arguments);
    return process;
}

QString TestRecoveryFaults::freshTempPath(const QString& name)
{
    const QString path = environment->path(name);
    QDir().mkpath(path);
    qputenv("TMPDIR", QFile::encodeName(path));
    return path;
}

void TestRecoveryFaults::editsReachTheWorkingCopy_data()
{
    QTest::addColumn<bool>("neverSaved");
    QTest::newRow("opened document") << false;
    QTest::newRow("document never saved") << true;
}

// Ended without closing its document (as by a crash), the window leaves the copy its edits
// reached while it ran; nothing was written at the end.
void TestRecoveryFaults::editsReachTheWorkingCopy()
{
    QFETCH(bool, neverSaved);
    {
        ModalAnswerer answers;
        auto window = std::make_unique<MainWindow>();
        if (neverSaved) {
            accept_empty_wizard(answers);
            window->actionCreateFile->trigger();
        } else {
            QVERIFY(window->open(writeSample("aperto.regx", "Matematica")));
        }
        QVERIFY(window->currentDocument());
        window->currentDocument()->addSubject("Fisica");
        QTRY_VERIFY_WITH_TIMEOUT(file_bytes(SettingsManager::tempFileName()).contains("Fisica"), patience);
        window->currentDocument()->subjectAt(window->currentDocument()->subjectsCount() - 1)->name("Chimica");
        QTRY_VERIFY_WITH_TIMEOUT(file_bytes(SettingsManager::tempFileName()).contains("Chimica"), patience);
        QVERIFY(answers.unexpected.isEmpty());
    }

    ModalAnswerer answers;
    answers.button(QMessageBox::Yes);
    MainWindow window;
    QVERIFY(answers.done());
    QCOMPARE(answers.titles, QStringList{ "Crash" });
    QVERIFY(window.currentDocument());
    const RegxDocument& recovered = *window.currentDocument();
    QCOMPARE(recovered.subjectAt(recovered.subjectsCount() - 1)->name(), QString("Chimica"));
}

// Two instances ended without closing their documents (the second one's was protected), a
// third one still runs: the copies of the two are offered one after the other, the running
// one's is not touched.
void TestRecoveryFaults::copiesOfEndedInstancesAreOfferedInTurn()
{
    for (const QString name : { "instance-Ended1", "instance-Ended2", "instance-Running" }) {
        make_private_dir(workingFolder + "/" + name);
        write_bytes(workingFolder + "/" + name + "/temp.xml", document_xml(name));
    }
    write_bytes(workingFolder + "/instance-Ended2/temp.xml.protected", QByteArray());
    QLockFile running(workingFolder + "/instance-Running/votorix.lock");
    QVERIFY(running.tryLock(0));

    ModalAnswerer answers;
    answers.button(QMessageBox::No).button(QMessageBox::Yes).button(QMessageBox::Ok).input("", false);
    MainWindow window;
    QVERIFY(answers.done());
    QCOMPARE(answers.titles, (QStringList{ "Crash", "Crash", "File protetto", "Inserisci la password" }));
    QCOMPARE(first_subject(window), QString("instance-Ended2"));
    QVERIFY(window.currentDocument()->isProtectionPending());
    QVERIFY(!QFileInfo::exists(workingFolder + "/instance-Ended1"));
    QVERIFY(!QFileInfo::exists(workingFolder + "/instance-Ended2"));
    QCOMPARE(file_bytes(workingFolder + "/instance-Running/temp.xml"), document_xml("instance-Running"));
    running.unlock();
    QDir(workingFolder + "/instance-Running").removeRecursively();
}

// Beside this test, which holds the working folder, a second instance is killed with its
// document open; the next second instance takes its copy up and is ended while it asks
// about it, as at logout. The copy waits for the next start all the same.
void TestRecoveryFaults::instancesKilledOrEndedKeepTheirCopies()
{
    const QString program = QCoreApplication::applicationDirPath() + "/votorix";
    if (!QFileInfo(program).isExecutable())
        QSKIP("the votorix program is not built");
    const QString path = writeSample("secondo.regx", "Geografia");

    auto killed = startProgram({ path });
    QVERIFY(killed->waitForStarted(patience));
    QTRY_COMPARE_WITH_TIMEOUT(folders_with_a_copy(workingFolder).size(), 1, patience);
    const QString killedFolder = folders_with_a_copy(workingFolder).value(0);
    killed->kill();
    QVERIFY(killed->waitForFinished(patience));

    auto ended = startProgram({});
    QVERIFY(ended->waitForStarted(patience));
    // Asking about the copy it moved into a folder of its own.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(workingFolder + "/" + killedFolder), patience);
    QTRY_COMPARE_WITH_TIMEOUT(folders_with_a_copy(workingFolder).size(), 1, patience);
    ended->terminate();
    QVERIFY(ended->waitForFinished(patience));
    QCOMPARE(ended->exitStatus(), QProcess::NormalExit);
    QCOMPARE(ended->exitCode(), 0);
    QCOMPARE(folders_with_a_copy(workingFolder).size(), 1);

    ModalAnswerer answers;
    answers.button(QMessageBox::Yes);
    MainWindow window;
    QVERIFY(answers.done());
    QCOMPARE(answers.titles, QStringList{ "Crash" });
    QCOMPARE(first_subject(window), QString("Geografia"));
    QVERIFY(QDir(workingFolder).entryList({ "instance-*" }, QDir::Dirs).isEmpty());
}

// A start killed between making the lock and writing into it left an empty lock.
void TestRecoveryFaults::emptyLockOfAKilledStartIsTakenOver()
{
    const QString folder = freshTempPath("empty-lock") + "/VXTemp";
    make_private_dir(folder);
    write_bytes(folder + "/votorix.lock", QByteArray());
    write_bytes(folder + "/temp.xml", document_xml("Latino"));

    ModalAnswerer answers;
    answers.button(QMessageBox::Yes);
    MainWindow window;
    QVERIFY(answers.done());
    QCOMPARE(answers.titles, QStringList{ "Crash" });
    QCOMPARE(first_subject(window), QString("Latino"));
    QCOMPARE(QDir::cleanPath(SettingsManager::tempDir()), folder);
}

void TestRecoveryFaults::unreadableCopyIsSetAsideOnce()
{
    const QByteArray broken = "<regx><broken";
    write_bytes(SettingsManager::tempFileName(), broken);
    {
        ModalAnswerer answers;
        answers.button(QMessageBox::Yes).button(QMessageBox::Ok).button(QMessageBox::Ok);
        MainWindow window;
        QVERIFY(answers.done());
        QCOMPARE(answers.titles, (QStringList{ "Crash", "Errore!", "Ripristino non riuscito" }));
        QVERIFY(!window.currentDocument());
        QVERIFY(!WorkingCopy::exists());
        // The notice ends with the path.
        const QString path = answers.texts.value(2).section('\n', -1);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/non-ripristinati";
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
        QCOMPARE(file_bytes(path), broken);
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0700));
        QVERIFY(QFile::remove(path));
        QDir().rmdir(folder);
    }
    ModalAnswerer answers;
    MainWindow window;
    QTest::qWait(100);
    QVERIFY(answers.unexpected.isEmpty());
    QVERIFY(answers.titles.isEmpty());
}

// Another instance may take a name between any look and the write: links that lead nowhere
// stand for names taken so, which a look for an existing file does not see.
void TestRecoveryFaults::setAsideNeverWritesOverATakenName()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/non-ripristinati";
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    make_private_dir(folder);
    const QString elsewhere = environment->path("presa-altrove");
    const QDateTime now = QDateTime::currentDateTime();
    QStringList links;
    for (int second = 0; second < 5; ++second) {
        links << folder + "/temp-" + now.addSecs(second).toString("yyyyMMdd-HHmmss") + ".xml";
        QVERIFY(QFile::link(elsewhere + QString::number(second), links.last()));
    }
    write_bytes(SettingsManager::tempFileName(), "<regx><broken");

    QString error;
    const QString path = WorkingCopy::setAside(&error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    QVERIFY(!links.contains(path));
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(file_bytes(path), QByteArray("<regx><broken"));
    QVERIFY(QFileInfo(path).fileName().endsWith("-2.xml"));
    for (int second = 0; second < 5; ++second)
        QVERIFY(!QFileInfo::exists(elsewhere + QString::number(second)));
    QVERIFY(QDir(folder).removeRecursively());
}

void TestRecoveryFaults::foreignOrOpenFoldersAreNeverUsed_data()
{
    QTest::addColumn<bool>("anotherUsers");
    QTest::newRow("another user's folders") << true;
    QTest::newRow("own folders open to everyone") << false;
}

// The folders were made (and a copy planted in each) before this user's first start.
void TestRecoveryFaults::foreignOrOpenFoldersAreNeverUsed()
{
    QFETCH(bool, anotherUsers);
    if (anotherUsers && ::geteuid() != 0)
        QSKIP("only root can make a folder owned by someone else");
    const QString path = writeSample(QString("proprio-%1.regx").arg(anotherUsers), "Musica");
    const QString temp = freshTempPath(QString("planted-%1").arg(anotherUsers));
    const QStringList planted = { temp + "/VXTemp", temp + QString("/VXTemp-%1").arg(::geteuid()) };
    for (const QString& folder : planted) {
        QVERIFY(QDir().mkpath(folder));
        write_bytes(folder + "/temp.xml", document_xml("Piantato"));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        if (anotherUsers)
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }

    ModalAnswerer answers;
    MainWindow window;
    QTest::qWait(100);
    QVERIFY(answers.titles.isEmpty());
    QVERIFY(answers.unexpected.isEmpty());
    const QString own = QDir::cleanPath(SettingsManager::tempDir());
    for (const QString& folder : planted)
        QVERIFY2(!own.startsWith(folder + "/") && own != folder, qPrintable(own));
    struct stat status {};
    QCOMPARE(::lstat(QFile::encodeName(own).constData(), &status), 0);
    QCOMPARE(status.st_uid, ::geteuid());
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
    QVERIFY(window.open(path));
    QCOMPARE(first_subject(window), QString("Musica"));
    for (const QString& folder : planted)
        QCOMPARE(file_bytes(folder + "/temp.xml"), document_xml("Piantato"));
}

void TestRecoveryFaults::copiesInFormerFoldersAreOffered_data()
{
    const QString perUser = QString("VXTemp-%1").arg(::geteuid());
    QTest::addColumn<QString>("former");
    QTest::addColumn<QString>("copyFolder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("offered");
    QTest::newRow("per-user folder") << perUser << perUser << 0700 << false << true;
    QTest::newRow("folder of a name of its own") << perUser + "-a1B2c3" << perUser + "-a1B2c3" << 0700 << false
                                                 << true;
    QTest::newRow("instance folder inside") << perUser << perUser + "/instance-Ended" << 0700 << false << true;
    QTest::newRow("held by a running instance") << perUser << perUser << 0700 << true << false;
    QTest::newRow("open to others") << perUser << perUser << 0755 << false << false;
    QTest::newRow("instance folder inside one open to others")
            << perUser << perUser + "/instance-Ended" << 0755 << false << false;
}

// The teacher last worked in another folder of the user's (another user's "VXTemp" stood in
// the way then); now "VXTemp" is free and chosen, and the copy left there is still offered.
void TestRecoveryFaults::copiesInFormerFoldersAreOffered()
{
    QFETCH(QString, former);
    QFETCH(QString, copyFolder);
    QFETCH(int, mode);
    QFETCH(bool, held);
    QFETCH(bool, offered);
    const QString temp = freshTempPath(QString("former-%1").arg(QTest::currentDataTag()));
    make_private_dir(temp + "/VXTemp");
    QVERIFY(QDir().mkpath(temp + "/" + copyFolder));
    QCOMPARE(::chmod(QFile::encodeName(temp + "/" + copyFolder).constData(), 0700), 0);
    QCOMPARE(::chmod(QFile::encodeName(temp + "/" + former).constData(), mode_t(mode)), 0);
    const QString copy = temp + "/" + copyFolder + "/temp.xml";
    write_bytes(copy, document_xml("Storia"));
    QLockFile running(temp + "/" + former + "/votorix.lock");
    if (held)
        QVERIFY(running.tryLock(0));

    {
        ModalAnswerer answers;
        answers.button(QMessageBox::Yes);
        MainWindow window;
        QCOMPARE(QDir::cleanPath(SettingsManager::tempDir()), temp + "/VXTemp");
        if (offered) {
            QVERIFY(answers.done());
            QCOMPARE(answers.titles, QStringList{ "Crash" });
            QCOMPARE(first_subject(window), QString("Storia"));
            QVERIFY(!QFileInfo::exists(copy));
        } else {
            QTest::qWait(100);
            QVERIFY(answers.titles.isEmpty());
            QCOMPARE(file_bytes(copy), document_xml("Storia"));
        }
        QVERIFY(answers.unexpected.isEmpty());
    }
    running.unlock();
    QVERIFY(QDir(temp).removeRecursively());
}

WINDOW_TEST_MAIN(TestRecoveryFaults)
#include "tst_recovery_faults.moc"
