// The main window ended from outside (SIGTERM, as at logout), wired as the program wires it:
// unsaved edits wait in the working copy for the next start, a saved document leaves
// nothing behind, and a question left unanswered neither discards the edits nor the
// left-over copy it was asking about.

#include "filetestsupport.h"
#include "mainwindow.h"
#include "regxdocument.h"
#include "regxreader.h"
#include "regxwriter.h"
#include "settingsmanager.h"
#include "terminationwatcher.h"
#include "viewtestsupport.h"
#include "workingcopy.h"

#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

} // namespace

class TestTermination : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unsavedEditsWaitForTheNextStart();
    void savedDocumentLeavesNothingBehind();
    void unansweredRecoveryKeepsTheLeftOverCopy();

private:
    QString writeSample(const QString& name);
    std::unique_ptr<MainWindow> newWindow();
    void terminate();

    std::unique_ptr<ViewTestEnvironment> environment;
    std::unique_ptr<TerminationWatcher> watcher;
};

void TestTermination::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
}

void TestTermination::init()
{
    SettingsManager::restoreDefaults();
    settings::checkupdates = false;
    SettingsManager::saveSettings();
    WorkingCopy::remove();
    watcher = std::make_unique<TerminationWatcher>();
}

void TestTermination::cleanup()
{
    watcher.reset();
    WorkingCopy::remove();
}

QString TestTermination::writeSample(const QString& name)
{
    RegxDocument document;
    document.addSubject("Matematica");
    document.subjectAt(0)->addMark(Mark(7, Written, QDate(2024, 10, 1), "Verifica"));
    const QString path = environment->path(name);
    RegxWriter::writeFile(document, path, nullptr);
    WorkingCopy::remove();
    return path;
}

std::unique_ptr<MainWindow> TestTermination::newWindow()
{
    auto window = std::make_unique<MainWindow>();
    connect(watcher.get(), &TerminationWatcher::terminationRequested, window.get(), &MainWindow::keepForRecovery);
    return window;
}

// The signal is handled by the event loop that runs when it arrives; every loop then ends.
// A last run of the application's own loop lets later modal dialogs run again.
void TestTermination::terminate()
{
    ::kill(::getpid(), SIGTERM);
    QTRY_VERIFY(watcher->wasRequested());
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

void TestTermination::unsavedEditsWaitForTheNextStart()
{
    const QString path = writeSample("modificato.regx");
    {
        ModalAnswerer answers;
        auto window = newWindow();
        QVERIFY(window->open(path));
        window->currentDocument()->addSubject("Fisica");
        // Ended while the quit question is open: it goes unanswered.
        answers.then([](QWidget*) { ::kill(::getpid(), SIGTERM); });
        window->actionExit->trigger();
        QVERIFY(answers.done());
        QVERIFY(watcher->wasRequested());
        QVERIFY(window->currentDocument());
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    QVERIFY(WorkingCopy::exists());

    ModalAnswerer answers;
    answers.button(QMessageBox::Yes);
    auto window = newWindow();
    QVERIFY(answers.done());
    QCOMPARE(answers.titles, QStringList{ "Crash" });
    QVERIFY(window->currentDocument());
    QCOMPARE(window->currentDocument()->subjectsCount(), 2);
    QCOMPARE(window->currentDocument()->subjectAt(1)->name(), QString("Fisica"));
}

void TestTermination::savedDocumentLeavesNothingBehind()
{
    const QString path = writeSample("salvato.regx");
    {
        auto window = newWindow();
        QVERIFY(window->open(path));
        QVERIFY(WorkingCopy::exists());
        terminate();
    }
    QVERIFY(!WorkingCopy::exists());
    QVERIFY(!QFile::exists(WorkingCopy::protectionMarkName()));

    ModalAnswerer answers;
    auto window = newWindow();
    QTest::qWait(50);
    QVERIFY(answers.unexpected.isEmpty());
    QVERIFY(!window->currentDocument());
}

void TestTermination::unansweredRecoveryKeepsTheLeftOverCopy()
{
    // A start file that would unpack over the copy if it were opened.
    settings::startfile = writeSample("avvio.regx");
    SettingsManager::saveSettings();
    RegxDocument leftOver;
    leftOver.addSubject("Rimasto");
    RegxWriter::writeFile(leftOver, environment->path("rimasto.regx"), nullptr);
    const QByteArray copy = file_bytes(SettingsManager::tempFileName());

    ModalAnswerer answers;
    answers.then([](QWidget*) { ::kill(::getpid(), SIGTERM); });
    auto window = newWindow();
    QVERIFY(answers.done());
    QVERIFY(watcher->wasRequested());
    QVERIFY(!window->currentDocument());
    window->keepForRecovery();
    QCOMPARE(file_bytes(SettingsManager::tempFileName()), copy);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

WINDOW_TEST_MAIN(TestTermination)
#include "tst_termination.moc"
