/*
 * Runs the built votorix program as a child process and judges it from outside: by its exit code,
 * the files it leaves behind and its error output. A case prepares a throwaway home, start()
 * launches the program with an environment pointing there, and terminateInOrder() waits, asks it
 * to end and checks how it ended. File checks come after that, when the program can no longer
 * write. The cases are skipped when the program is not found beside the test binary.
 */
#include "regxdocument.h"
#include "regxwriter.h"
#include "settingsmanager.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The program itself: it starts offscreen, keeps running, and a termination request ends
// it in order (exit code 0), as the run command and session managers expect.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsAndStopsInOrder();
    void terminationAtTheRecoveryQuestionKeepsTheCopy();
    void terminationWithNothingToRecoverLeavesNothing();
    void missingTemporaryPathCountsAsUnsetForQtToo();

private:
    QString program() const;
    // Starts the program with its temporary folder, settings and data in home.
    std::unique_ptr<QProcess> start(const QTemporaryDir& home, const QStringList& arguments = {});
    // Forwarded channels land in the test's own output and cannot be read back; a case that wants
    // to read one passes a mode that leaves it captured.
    std::unique_ptr<QProcess> start(const QProcessEnvironment& environment, const QStringList& arguments,
                                    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);
    QProcessEnvironment environmentIn(const QTemporaryDir& home) const;
    void terminateInOrder(QProcess& process);

    // Temporary folder of the test process itself, separate from the home that each case gives the
    // program.
    QTemporaryDir m_ownTemp;
};

void TestStartup::initTestCase()
{
    // The documents this test writes keep their own working copies out of the program's way.
    qputenv("TMPDIR", QFile::encodeName(m_ownTemp.path()));
}

// The working directory's lock goes before the temporary directory holding it.
void TestStartup::cleanupTestCase()
{
    SettingsManager::releaseTempDir();
}

QString TestStartup::program() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/votorix");
}

QProcessEnvironment TestStartup::environmentIn(const QTemporaryDir& home) const
{
    // Starting from the inherited environment keeps things such as library paths; the inserts
    // below then replace single entries, among them the TMPDIR that initTestCase() set for this
    // process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    return environment;
}

std::unique_ptr<QProcess> TestStartup::start(const QTemporaryDir& home, const QStringList& arguments)
{
    return start(environmentIn(home), arguments);
}

std::unique_ptr<QProcess> TestStartup::start(const QProcessEnvironment& environment, const QStringList& arguments,
                                             QProcess::ProcessChannelMode channels)
{
    // Destroying a QProcess that still runs kills it, so the program does not outlive a case that
    // fails halfway.
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(channels);
    process->start(program(), arguments);
    return process;
}

void TestStartup::terminateInOrder(QProcess& process)
{
    // A failing check here returns from this helper only; the calling case carries on with its
    // next line.
    QVERIFY(process.waitForStarted(10000));
    // A timeout is the good outcome here: the program must still be running after two seconds.
    QVERIFY2(!process.waitForFinished(2000), "the program ended by itself");
    // On Unix this sends SIGTERM. A process that dies from the signal itself reports CrashExit, so
    // NormalExit with code 0 shows that the program handled the request and left by its own way
    // out.
    process.terminate();
    QVERIFY2(process.waitForFinished(10000), "the program did not end when asked");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void TestStartup::startsAndStopsInOrder()
{
    if (!QFileInfo(program()).isExecutable())
        QSKIP("the votorix program is not built");
    QTemporaryDir home;
    auto process = start(home);
    terminateInOrder(*process);
}

void TestStartup::terminationAtTheRecoveryQuestionKeepsTheCopy()
{
    if (!QFileInfo(program()).isExecutable())
        QSKIP("the votorix program is not built");
    QTemporaryDir home;
    const QString workingDir = home.filePath(QStringLiteral("VXTemp"));
    // The mode is passed directly, so the folder belongs to its owner alone from the start.
    QCOMPARE(::mkdir(QFile::encodeName(workingDir).constData(), 0700), 0);
    const QByteArray copy = "<regx version=\"1\"><owner name=\"a\" surname=\"b\" school=\"c\" year=\"3\" termType=\"0\" "
                            "firstTermEnd=\"2024-12-20\"/></regx>\n";
    QFile file(workingDir + QStringLiteral("/temp.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(copy);
    // Closing flushes the copy to disk before the program starts; the same object is reopened
    // later to read it back.
    file.close();

    auto process = start(home);
    terminateInOrder(*process);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so even rewriting the same data in another layout would fail.
    QCOMPARE(file.readAll(), copy);
}

void TestStartup::terminationWithNothingToRecoverLeavesNothing()
{
    if (!QFileInfo(program()).isExecutable())
        QSKIP("the votorix program is not built");
    QTemporaryDir home;
    RegxDocument document;
    document.addSubject(QStringLiteral("Matematica"));
    const QString path = home.filePath(QStringLiteral("salvato.regx"));
    RegxWriter::writeFile(document, path, nullptr);

    auto process = start(home, { path });
    terminateInOrder(*process);
    // Only the working copy must be gone; the VXTemp folder itself may stay.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("VXTemp/temp.xml"))));
}

// Qt's own files (its runtime folder, a print job's spool file) follow TMPDIR as well: one
// that names no folder must not send them to the root of the file system.
void TestStartup::missingTemporaryPathCountsAsUnsetForQtToo()
{
    if (!QFileInfo(program()).isExecutable())
        QSKIP("the votorix program is not built");
    // The result points to static storage that a later call may overwrite, so the name is copied
    // into a string right away.
    const struct passwd* user = ::getpwuid(::geteuid());
    QVERIFY(user != nullptr);
    const QString runtime = QStringLiteral("runtime-") + QFile::decodeName(user->pw_name);
    QStringList made;
    // Notes which of these paths do not exist yet, so that the cleanup below removes only what
    // appeared during this run. For a user anna with id 1000 the last three are /tmp/VXTemp-1000,
    // /tmp/runtime-anna and /runtime-anna.
    for (const QString& candidate : { QStringLiteral("/tmp/VXTemp"), QStringLiteral("/tmp/VXTemp-%1").arg(::geteuid()),
                                      QStringLiteral("/tmp/") + runtime, QStringLiteral("/") + runtime }) {
        if (!QFileInfo::exists(candidate))
            made << candidate;
    }
    QTemporaryDir home;
    QProcessEnvironment environment = environmentIn(home);
    environment.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("missing")));
    // Without this variable Qt falls back to a runtime folder under the temporary path and prints
    // a warning naming it, which is what the check below reads.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Qt says where it puts its runtime folder on the error channel.
    auto process = start(environment, {}, QProcess::ForwardedOutputChannel);
    terminateInOrder(*process);
    // Comes before the remaining checks, since a failing one would return and leave these folders
    // behind.
    for (const QString& candidate : made)
        QDir(candidate).removeRecursively();
    const QString errors = QString::fromLocal8Bit(process->readAllStandardError());
    // The opening quote is part of the pattern: it matches '/runtime-anna' in the root but not
    // '/tmp/runtime-anna'.
    QVERIFY2(!errors.contains(QStringLiteral("'/runtime-")), qPrintable(errors));
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("missing"))));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
