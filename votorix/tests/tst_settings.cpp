/*
 * Checks how options are stored and loaded and which working directory an instance gets, all
 * inside one temporary folder that serves as both settings store and TMPDIR. initTestCase() points
 * Qt and the environment there, and init() empties it before each test, giving up the directory
 * lock first. The option tests overwrite the global settings with odd values, so that what is read
 * afterwards must come from the call under test. The directory tests play the other instance
 * themselves, with a lock file, a link or a changed owner, and compare the paths returned. A test
 * that changes TMPDIR has to put it back, since it is set only once.
 */
#include "settingsmanager.h"
#include "updates.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat does not follow links, so a symbolic link to a directory is reported as a link. A path
// that does not exist leaves the structure zeroed and gives 0, which matches neither a directory
// nor the expected permissions.
mode_t mode_of(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode;
}

// Makes the folders above the file too. The file is flushed and closed when the object goes out of
// scope, so a caller can read it at once.
void write_text(const QString& path, const QByteArray& text)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Gives each option a value other than its default, so a default seen afterwards was really set by
// loading or restoring.
void scramble_options()
{
    settings::toolbar = 99;
    settings::startfile = QStringLiteral("?");
    settings::checkupdates = false;
    settings::chartcolor = Qt::black;
    settings::insuffcolor = Qt::black;
    settings::suffcolor = Qt::black;
    settings::showarea = false;
    settings::twoplus = settings::oneplus = settings::oneminus = settings::twominus = settings::slash = 99;
    settings::updateserver = QStringLiteral("?");
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void emptyStoreGivesDefaults();
    void saveThenLoad();
    void unreadableValuesTakeDefaults();
    void directories();
    void workingDirectoryIsPrivate();
    void secondInstanceWorksApart();
    void foreignWorkingDirectoryIsAvoided_data();
    void foreignWorkingDirectoryIsAvoided();
    void releasedWorkingDirectoryKeepsNoLock();
    void secondInstanceFolderStaysOnlyWithACopy_data();
    void secondInstanceFolderStaysOnlyWithACopy();
    void missingTemporaryPathFallsBackToTmp();

private:
    QTemporaryDir m_root;
    // QSettings builds this path itself from the folder set in initTestCase(): organization as
    // folder, application as file name. A change to either name there has to be repeated here.
    QString iniPath() const { return m_root.filePath(QStringLiteral("config/Votorix/Votorix.ini")); }
    QString tmpPath() const { return m_root.filePath(QStringLiteral("tmp")); }
};

void TestSettings::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Test mode moves the standard locations away from the user's real ones, which matters for the
    // template folder below AppDataLocation.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_root.filePath(QStringLiteral("config")));
    QCoreApplication::setOrganizationName(QStringLiteral("Votorix"));
    QCoreApplication::setApplicationName(QStringLiteral("Votorix"));
    qputenv("TMPDIR", QFile::encodeName(tmpPath()));
}

void TestSettings::cleanupTestCase()
{
    // Releases the lock while its folder still exists; m_root deletes the folder only when the
    // test object is destroyed.
    SettingsManager::releaseTempDir();
}

void TestSettings::init()
{
    // The lock goes before the directory holding it.
    SettingsManager::releaseTempDir();
    QFile::remove(iniPath());
    // The folder is emptied by deleting it, and it must be made again: a TMPDIR that does not
    // exist is ignored, and the tests would end up in /tmp.
    QDir(tmpPath()).removeRecursively();
    QVERIFY(QDir().mkpath(tmpPath()));
}

void TestSettings::emptyStoreGivesDefaults()
{
    scramble_options();
    SettingsManager::loadSettings();
    QCOMPARE(settings::toolbar, 3);
    QCOMPARE(settings::startfile, QString());
    QCOMPARE(settings::checkupdates, true);
    QCOMPARE(settings::chartcolor, QColor(QStringLiteral("#075EF7")));
    QCOMPARE(settings::insuffcolor, QColor(QStringLiteral("#FF0000")));
    QCOMPARE(settings::suffcolor, QColor(QStringLiteral("#00AA00")));
    // The named defaults are compared with literal colours here, so that the later comparison with
    // settings::default_chartcolor rests on a checked value.
    QCOMPARE(settings::default_chartcolor, QColor(QStringLiteral("#075EF7")));
    QCOMPARE(settings::default_insuffcolor, QColor(QStringLiteral("#FF0000")));
    QCOMPARE(settings::default_suffcolor, QColor(QStringLiteral("#00AA00")));
    QCOMPARE(settings::showarea, true);
    QCOMPARE(settings::twoplus, 0.5);
    QCOMPARE(settings::oneplus, 0.25);
    QCOMPARE(settings::oneminus, -0.25);
    QCOMPARE(settings::twominus, -0.5);
    QCOMPARE(settings::slash, 0.6);
    QCOMPARE(settings::updateserver, updates::defaultServer);

    scramble_options();
    SettingsManager::restoreDefaults();
    QCOMPARE(settings::toolbar, 3);
    QCOMPARE(settings::twominus, -0.5);
    QCOMPARE(settings::chartcolor, settings::default_chartcolor);
}

void TestSettings::saveThenLoad()
{
    settings::toolbar = 2;
    settings::startfile = QStringLiteral("/home/anna/pagella è.regx");
    settings::checkupdates = false;
    settings::chartcolor = QColor(QStringLiteral("#123456"));
    settings::insuffcolor = QColor(QStringLiteral("#ABCDEF"));
    settings::suffcolor = QColor(10, 20, 30, 40);  // the alpha is not kept
    settings::showarea = false;
    settings::twoplus = 0.75;
    settings::oneplus = 0.3;
    settings::oneminus = -0.3;
    settings::twominus = -0.65;
    settings::slash = 0.45;
    settings::updateserver = QStringLiteral("http://127.0.0.1:8080/v/");
    SettingsManager::saveSettings();

    // The raw text is checked as well as the round trip, because a change of key names or number
    // format would pass a round trip but make existing settings files unreadable. Colours are
    // stored in lower case: 10, 20, 30 becomes #0a141e.
    QFile ini(iniPath());
    QVERIFY2(ini.open(QIODevice::ReadOnly), qPrintable(iniPath()));
    const QByteArray text = ini.readAll();
    for (const char* line : { "toolbar=2", "checkupdates=false", "chartcolor=#123456", "insuffcolor=#abcdef",
                              "suffcolor=#0a141e", "showarea=false", "plusplus=0.75", "plus=0.3", "minus=-0.3",
                              "minusminus=-0.65", "slash=0.45" })
        QVERIFY2(text.contains(line), line);

    scramble_options();
    SettingsManager::loadSettings();
    QCOMPARE(settings::toolbar, 2);
    QCOMPARE(settings::startfile, QStringLiteral("/home/anna/pagella è.regx"));
    QCOMPARE(settings::checkupdates, false);
    QCOMPARE(settings::chartcolor, QColor(QStringLiteral("#123456")));
    QCOMPARE(settings::insuffcolor, QColor(QStringLiteral("#ABCDEF")));
    QCOMPARE(settings::suffcolor, QColor(10, 20, 30));
    QCOMPARE(settings::showarea, false);
    QCOMPARE(settings::twoplus, 0.75);
    QCOMPARE(settings::oneplus, 0.3);
    QCOMPARE(settings::oneminus, -0.3);
    QCOMPARE(settings::twominus, -0.65);
    QCOMPARE(settings::slash, 0.45);
    QCOMPARE(settings::updateserver, QStringLiteral("http://127.0.0.1:8080/v/"));
}

void TestSettings::unreadableValuesTakeDefaults()
{
    // Each bad value is refused on its own. The word nan is a special case, because it converts to
    // a double without an error and still must not be accepted. The readable entries between them,
    // checkupdates=0 and slash=0.7, have to be taken.
    write_text(iniPath(), "[General]\ntoolbar=abc\nchartcolor=notacolour\ninsuffcolor=\nplus=x\nminus=nan\n"
                          "showarea=maybe\ncheckupdates=0\nslash=0.7\n");
    scramble_options();
    SettingsManager::loadSettings();
    QCOMPARE(settings::toolbar, 3);
    QCOMPARE(settings::chartcolor, settings::default_chartcolor);
    QCOMPARE(settings::insuffcolor, settings::default_insuffcolor);
    QCOMPARE(settings::oneplus, 0.25);
    QCOMPARE(settings::oneminus, -0.25);
    QCOMPARE(settings::showarea, true);
    QCOMPARE(settings::checkupdates, false);
    QCOMPARE(settings::slash, 0.7);

    // 7 is a proper number but no valid choice for this option, so the default 3 applies here too.
    write_text(iniPath(), "[General]\ntoolbar=7\n");
    SettingsManager::loadSettings();
    QCOMPARE(settings::toolbar, 3);
}

void TestSettings::directories()
{
    // The closing slash is part of the result, since file names are appended directly, as in
    // temp.xml below.
    QCOMPARE(SettingsManager::templateDir(), QCoreApplication::applicationDirPath() + QStringLiteral("/modelli/"));
    QCOMPARE(SettingsManager::localTemplateDir(),
             QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/modelli/"));
    QCOMPARE(SettingsManager::tempDir(), tmpPath() + QStringLiteral("/VXTemp/"));
    QCOMPARE(SettingsManager::tempFileName(), tmpPath() + QStringLiteral("/VXTemp/temp.xml"));
}

void TestSettings::workingDirectoryIsPrivate()
{
    const QString dir = tmpPath() + QStringLiteral("/VXTemp");
    QCOMPARE(SettingsManager::privateTempDir(), dir + QLatin1Char('/'));
    QVERIFY(S_ISDIR(mode_of(dir)));
    QCOMPARE(mode_of(dir) & 0777, mode_t(0700));

    // A directory of ours with looser bits (an older run, a plain mkdir) is tightened.
    QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadOther | QFileDevice::ExeOther));
    // The mode was just set to 0705. The directory is already in use by this process, so the check
    // of its bits has to happen on later calls too and not only when it is created.
    QCOMPARE(SettingsManager::tempDir(), dir + QLatin1Char('/'));
    QCOMPARE(mode_of(dir) & 0777, mode_t(0700));
}

void TestSettings::secondInstanceWorksApart()
{
    // A temporary path of its own, as a second process would start with.
    const QString temp = tmpPath() + QStringLiteral("/second");
    QVERIFY(QDir().mkpath(temp));
    qputenv("TMPDIR", QFile::encodeName(temp));
    const QString shared = temp + QStringLiteral("/VXTemp");
    QVERIFY(QDir().mkpath(shared));
    // Another running instance owns the working directory.
    QLockFile otherInstance(shared + QStringLiteral("/votorix.lock"));
    // With 0 the lock never counts as stale because of its age, so it cannot be taken over on that
    // ground while the test runs.
    otherInstance.setStaleLockTime(0);
    QVERIFY(otherInstance.tryLock(0));
    // The other instance's working copy lies in the shared folder. The name returned for this
    // instance must not lead to it, or it would be offered for recovery while still in use.
    QFile otherCopy(shared + QStringLiteral("/temp.xml"));
    QVERIFY(otherCopy.open(QIODevice::WriteOnly));

    const QString own = SettingsManager::tempDir();
    QVERIFY2(own.startsWith(shared + QStringLiteral("/instance-")), qPrintable(own));
    // A repeated call must give the same folder; a new one each time would separate the working
    // copy from the instance that wrote it.
    QCOMPARE(SettingsManager::tempDir(), own);
    QCOMPARE(SettingsManager::privateTempDir(), own);
    QCOMPARE(SettingsManager::tempFileName(), own + QStringLiteral("temp.xml"));
    QVERIFY(!QFile::exists(SettingsManager::tempFileName()));  // nothing to recover here
    QCOMPARE(mode_of(own) & 0777, mode_t(0700));

    // Once the owner is gone (here: its working directory too), this instance takes over.
    otherInstance.unlock();
    // This removes the instance's own folder as well, since it lies inside the shared one. The
    // next call therefore has to create everything again and take the lock.
    QDir(shared).removeRecursively();
    QCOMPARE(SettingsManager::tempDir(), shared + QLatin1Char('/'));
    QVERIFY(QFile::exists(shared + QStringLiteral("/votorix.lock")));
    qputenv("TMPDIR", QFile::encodeName(tmpPath()));
}

void TestSettings::foreignWorkingDirectoryIsAvoided_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link to a directory") << "link";
    QTest::newRow("plain file") << "file";
    QTest::newRow("another user's directory") << "foreign";
}

void TestSettings::foreignWorkingDirectoryIsAvoided()
{
    QFETCH(QString, kind);
    const QString shared = tmpPath() + QStringLiteral("/VXTemp");
    const QString elsewhere = tmpPath() + QStringLiteral("/elsewhere");
    if (kind == "link") {
        QVERIFY(QDir().mkpath(elsewhere));
        // The link named VXTemp points to the folder elsewhere, which must stay empty: nothing may
        // be written through the link.
        QVERIFY(QFile::link(elsewhere, shared));
    } else if (kind == "file") {
        write_text(shared, "x");
    } else {
        if (::geteuid() != 0)
            QSKIP("only root can make a directory owned by someone else");
        QVERIFY(QDir().mkpath(shared));
        QCOMPARE(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
    }
    // The replacement carries the effective user id, so for user 1000 it is VXTemp-1000.
    const QString expected = tmpPath() + QStringLiteral("/VXTemp-%1/").arg(::geteuid());
    QCOMPARE(SettingsManager::tempDir(), expected);
    QCOMPARE(SettingsManager::tempFileName(), expected + QStringLiteral("temp.xml"));
    QCOMPARE(SettingsManager::privateTempDir(), expected);
    QCOMPARE(mode_of(expected) & 0777, mode_t(0700));
    QVERIFY(QDir(elsewhere).isEmpty());
}

// Given up before its directory goes, the lock leaves nothing behind and nothing to warn of;
// the next call takes the directory anew.
void TestSettings::releasedWorkingDirectoryKeepsNoLock()
{
    // Static because the message handler is a plain function pointer: its lambda cannot capture a
    // local variable.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings << text;
    });
    const QString shared = tmpPath() + QStringLiteral("/VXTemp");
    QCOMPARE(SettingsManager::tempDir(), shared + QLatin1Char('/'));
    QVERIFY(QFile::exists(shared + QStringLiteral("/votorix.lock")));
    SettingsManager::releaseTempDir();
    QVERIFY(!QFile::exists(shared + QStringLiteral("/votorix.lock")));
    QVERIFY(QDir(shared).removeRecursively());
    QCOMPARE(SettingsManager::tempDir(), shared + QLatin1Char('/'));
    QVERIFY(QFile::exists(shared + QStringLiteral("/votorix.lock")));
    SettingsManager::releaseTempDir();
    qInstallMessageHandler(previous);
    QCOMPARE(warnings, QStringList());
}

void TestSettings::secondInstanceFolderStaysOnlyWithACopy_data()
{
    QTest::addColumn<bool>("withCopy");
    QTest::newRow("working copy left for recovery") << true;
    QTest::newRow("nothing to recover") << false;
}

// Ended while another instance holds the user's folder: its own folder stays for the next
// start when it holds a working copy, and goes when it holds nothing to recover.
void TestSettings::secondInstanceFolderStaysOnlyWithACopy()
{
    QFETCH(bool, withCopy);
    const QString shared = tmpPath() + QStringLiteral("/VXTemp");
    QVERIFY(QDir().mkpath(shared));
    QLockFile otherInstance(shared + QStringLiteral("/votorix.lock"));
    QVERIFY(otherInstance.tryLock(0));
    const QString own = QDir::cleanPath(SettingsManager::tempDir());
    QVERIFY2(own.startsWith(shared + QStringLiteral("/instance-")), qPrintable(own));
    if (withCopy)
        write_text(SettingsManager::tempFileName(), "<regx/>");
    SettingsManager::releaseTempDir();
    QCOMPARE(QFileInfo::exists(own + QStringLiteral("/temp.xml")), withCopy);
    QCOMPARE(QFileInfo::exists(own), withCopy);
}

// TMPDIR naming a folder that does not exist counts as no TMPDIR at all.
void TestSettings::missingTemporaryPathFallsBackToTmp()
{
    const QStringList candidates = { QStringLiteral("/tmp/VXTemp"), QStringLiteral("/tmp/VXTemp-%1").arg(::geteuid()),
                                     QStringLiteral("/VXTemp") };
    QStringList made;
    // Notes which folders are absent beforehand, so that the clean-up touches only what this test
    // caused and never a folder that a real run left in /tmp.
    for (const QString& candidate : candidates) {
        if (!QFileInfo::exists(candidate))
            made << candidate;
    }
    qputenv("TMPDIR", QFile::encodeName(tmpPath() + QStringLiteral("/missing")));
    const QString dir = SettingsManager::tempDir();
    // The lock has to be released before the clean-up, because rmdir removes empty folders only
    // and the lock file would keep this one in place.
    SettingsManager::releaseTempDir();
    qputenv("TMPDIR", QFile::encodeName(tmpPath()));
    for (const QString& candidate : made)
        QDir().rmdir(candidate);
    // Only the beginning is compared: if /tmp/VXTemp cannot be used, the folder with the user id
    // is just as right.
    QVERIFY2(dir.startsWith(QStringLiteral("/tmp/VXTemp")), qPrintable(dir));
    QVERIFY(!QFileInfo::exists(tmpPath() + QStringLiteral("/missing")));
}

// Starts without a graphical application, so these tests need no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
