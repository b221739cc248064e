#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The program itself: it starts offscreen, keeps running, and a termination request ends
// it in order (exit code 0), as the run command and session managers expect.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void startsAndStopsInOrder();
};

void TestStartup::startsAndStopsInOrder()
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/votorix");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the votorix program is not built");
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, QStringList());
    QVERIFY(process.waitForStarted(10000));
    QVERIFY2(!process.waitForFinished(2000), "the program ended by itself");
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
