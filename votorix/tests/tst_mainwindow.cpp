// The main window: start page, opening, the modified mark, saving, closing with its
// question, recovery of a left-over working copy, subject tabs and the CSV command. Every
// prompt is answered by the test.

#include "generalwidget.h"
#include "mainwindow.h"
#include "newfiledialog.h"
#include "regxdocument.h"
#include "regxexception.h"
#include "regxreader.h"
#include "regxwriter.h"
#include "settingsmanager.h"
#include "subject.h"
#include "subjectwidget.h"
#include "viewtestsupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Opens the file with no password to offer and turns the outcome into a string. A RegxException
// gives its message, and success gives the marker "<opened>", so a comparison that fails shows
// which of the two happened.
QString message_of_open(const QString& path)
{
    try {
        // The caller owns the document that readFile returns, and only the outcome matters here,
        // so it is deleted at once.
        delete RegxReader::readFile(path, [] { return QString(); });
    } catch (const RegxException& e) {
        return QString::fromUtf8(e.what());
    }
    return "<opened>";
}

} // namespace

// Tests queue their answers in a ModalAnswerer before the call that brings up the prompts, because
// that call may not return until they are answered. The titles collected there then show which
// prompts came and in what order.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsOnTheStartPage();
    void openShowsTheDocument();
    void changeThenSaveClearsTheMark();
    void openWithPassword();
    void failedOpenLeavesNoDocument();
    void openCancelledKeepsTheChangedDocument();
    void tabsFollowTheSubjects();
    void termFilterRefreshesTheVisiblePage();
    void deletingASubjectEndsItsPendingEdit();

    void closeAfterYesWithCancelledSaveAsKeepsTheDocument();
    void closeAfterYesSavesThroughSaveAs();
    void saveAsAppendsTheSuffix_data();
    void saveAsAppendsTheSuffix();
    void quitCancelledKeepsTheWindow();
    void createKeepsAnEmptyDocument();

    void documentFromATemplateCanBeSaved();
    void recoveryAnsweredNo();
    void recoveryAnsweredYesSkipsTheStartFile();
    void recoveryOfADamagedCopy();
    void startFileOpensAtStart();

    void csvCommandWritesTheVisiblePage();
    void csvCommandFailureShowsNoCompletion();

    void silentNoticeOfANewerVersion();
    void manualCheckFailureIsShownOnce();

    void recoveredProtectedDocumentStaysProtected_data();
    void recoveredProtectedDocumentStaysProtected();

private:
    // Returns the full path of the new file inside the test environment. A null password leaves
    // the document unprotected.
    QString writeSample(const QString& name, const QString& password = QString());
    std::unique_ptr<MainWindow> newWindow(ModalAnswerer& answers);

    std::unique_ptr<ViewTestEnvironment> environment;
};

void TestMainWindow::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
}

// Runs before each test. The defaults come first, since restoring them afterwards could undo the
// update setting. The working copy is removed because the next MainWindow would otherwise ask
// about recovery, with no answer queued for it.
void TestMainWindow::init()
{
    SettingsManager::restoreDefaults();
    settings::checkupdates = false;
    SettingsManager::saveSettings();
    QFile::remove(SettingsManager::tempFileName());
}

// Qt Test calls this after a failed test too, so a working copy left by one test does not reach
// the next.
void TestMainWindow::cleanup()
{
    QFile::remove(SettingsManager::tempFileName());
}

// A document with three subjects and a few marks, written through the real packer.
QString TestMainWindow::writeSample(const QString& name, const QString& password)
{
    RegxDocument document;
    document.docOwner()->name("Anna");
    document.docOwner()->surname("Rossi");
    document.docOwner()->year(3);
    document.docOwner()->termType(TwoQuadrimesters);
    // The date splits the two sample marks: 1 October 2024 falls in the first term and 1 March
    // 2025 in the second. The filter tests depend on this.
    document.docOwner()->firstTermEnd(QDate(2025, 1, 31));
    for (const char* subject : {"Matematica", "Italiano", "Storia"})
        document.addSubject(subject);
    // With 7 here and 5.5 in the second subject the overall average is 6.25. The third subject has
    // no marks.
    document.subjectAt(0)->addMark(Mark(7, Written, QDate(2024, 10, 1), "Verifica"));
    document.subjectAt(1)->addMark(Mark(5.5, Oral, QDate(2025, 3, 1), "Interrogazione"));
    if (!password.isEmpty())
        document.setPassword(QString(), password);
    const QString path = environment->path(name);
    RegxWriter::writeFile(document, path, [password] { return password; });
    // Writing a document leaves a working copy behind. Unless it is removed, the next window would
    // take the sample for the remains of a crash.
    QFile::remove(SettingsManager::tempFileName());
    return path;
}

// Builds the window without showing it. Prompts raised by the constructor, such as the recovery
// question, are answered from the queue, so those answers must be added before this call. An
// unexpected dialog is only logged here, and a test that cares checks the list itself. Callers
// declare the answerer first, so the window is destroyed before it.
std::unique_ptr<MainWindow> TestMainWindow::newWindow(ModalAnswerer& answers)
{
    auto window = std::make_unique<MainWindow>();
    if (!answers.unexpected.isEmpty())
        qWarning() << "unexpected dialogs" << answers.unexpected;
    return window;
}

void TestMainWindow::startsOnTheStartPage()
{
    ModalAnswerer answers;
    auto window = newWindow(answers);
    QVERIFY(!window->currentDocument());
    QCOMPARE(window->stackedWidget->currentIndex(), 0);
    QVERIFY(window->windowTitle().isEmpty());
    // The window is never shown, so isVisible() would be false for every child. isHidden() tells
    // whether the widget was hidden explicitly. The qualified name picks the data member, since
    // QMainWindow has a function called menuBar too.
    QVERIFY(window->Ui::MainWindow::menuBar->isHidden());
    QVERIFY(window->mainToolBar->isHidden());
    QVERIFY(window->termFilterBox()->isHidden());
    QVERIFY(!window->actionSave->isEnabled());
    QVERIFY(!window->actionCloseFile->isEnabled());
    QCOMPARE(window->statusTextLabel()->text(), QString("Benvenuto in Votorix 2.6.0 [BETA]"));
    QCOMPARE(window->width(), 720);
    // The three entries are there before any document is open, and the box is merely hidden.
    QCOMPARE(window->termFilterBox()->count(), 3);
}

void TestMainWindow::openShowsTheDocument()
{
    const QString path = writeSample("registro.regx");
    ModalAnswerer answers;
    auto window = newWindow(answers);
    // The path is queued before the trigger, because the file dialog is opened and answered inside
    // trigger().
    answers.file(path);
    window->actionOpen->trigger();
    QVERIFY(answers.done());
    QCOMPARE(answers.titles.value(0), QString("Seleziona un file"));

    QVERIFY(window->currentDocument());
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as it stands
    // whether or not the document has changed, which is why isWindowModified() is checked
    // separately.
    QCOMPARE(window->windowTitle(), QString("registro.regx[*]"));
    QVERIFY(!window->isWindowModified());
    QVERIFY(!window->actionSave->isEnabled());
    QVERIFY(window->actionCloseFile->isEnabled());
    QCOMPARE(window->stackedWidget->currentIndex(), 1);
    QVERIFY(!window->Ui::MainWindow::menuBar->isHidden());
    // One general tab comes first, then one for each of the three subjects, so subject i sits on
    // tab i + 1.
    QCOMPARE(window->tabWidget->count(), 4);
    QCOMPARE(window->tabWidget->tabText(0), QString("Generale"));
    QCOMPARE(window->tabWidget->tabText(3), QString("Storia"));
    QCOMPARE(window->termFilterBox()->itemText(0), QString("Tutto l'anno"));
    QCOMPARE(window->termFilterBox()->itemText(1), QString("1° Quadrimestre"));
    QCOMPARE(window->termFilterBox()->itemText(2), QString("2° Quadrimestre"));
}

void TestMainWindow::changeThenSaveClearsTheMark()
{
    const QString path = writeSample("salva.regx");
    ModalAnswerer answers;
    auto window = newWindow(answers);
    QVERIFY(window->open(path));
    // open() called directly is followed by updateUI() before the test touches the tabs. Tests
    // that go through actionOpen do not need this step.
    window->updateUI();
    window->tabWidget->setCurrentIndex(1);
    window->subjectWidget->markWidget->markEdit->setText("9");
    window->subjectWidget->markWidget->addEditButton->click();
    QVERIFY(window->isWindowModified());
    QVERIFY(window->actionSave->isEnabled());

    window->actionSave->trigger();
    QVERIFY(!window->isWindowModified());
    QVERIFY(!window->actionSave->isEnabled());
    // Read again from disk, so the check covers what was written and not just the document in
    // memory.
    std::unique_ptr<RegxDocument> reread(RegxReader::readFile(path, [] { return QString(); }));
    QCOMPARE(reread->subjectAt(0)->marksCount(), 2);
    // The sample mark of 7 keeps index 0 and the new 9 is appended at index 1.
    QCOMPARE(reread->subjectAt(0)->markAt(1)->value(), 9.0);
}

void TestMainWindow::openWithPassword()
{
    const QString path = writeSample("protetto.regx", "segreto1");
    ModalAnswerer answers;
    auto window = newWindow(answers);
    // Queued before open(), which asks for the password while it runs.
    answers.input("segreto1");
    QVERIFY(window->open(path));
    QVERIFY(answers.done());
    QCOMPARE(answers.titles.value(0), QString("Inserisci la password"));
    QCOMPARE(answers.texts.value(0), QString("Inserisci la password del file:"));
    QVERIFY(window->currentDocument()->hasProtection());

    // Saving a protected document asks again.
    window->currentDocument()->setChanged();
    answers.input("segreto1");
    QVERIFY(window->save());
    QVERIFY(answers.done());
}

void TestMainWindow::failedOpenLeavesNoDocument()
{
    ModalAnswerer answers;
    auto window = newWindow(answers);
    answers.button(QMessageBox::Ok);
    // The error is reported in a message box and also returned as false, and the window ends up
    // with no document.
    QVERIFY(!window->open(environment->path("missing.regx")));
    QVERIFY(answers.done());
    QCOMPARE(answers.titles.value(0), QString("Errore!"));
    QVERIFY(!window->currentDocument());
}

void TestMainWindow::openCancelledKeepsTheChangedDocument()
{
    const QString path = writeSample("tenuto.regx");
    ModalAnswerer answers;
    auto window = newWindow(answers);
    QVERIFY(window->open(path));
    window->currentDocument()->addSubject("Fisica");
    RegxDocument* before = window->currentDocument();
    // Only the answer to the question is queued, with no path after it: once the user cancels, the
    // file dialog must not follow.
    answers.button(QMessageBox::Cancel);
    window->actionOpen->trigger();
    QVERIFY(answers.done());
    QCOMPARE(answers.titles.value(0), QString("Salvare?"));
    // Comparing pointers shows that the same object was kept, not that an equal one was loaded
    // again.
    QCOMPARE(window->currentDocument(), before);
    QVERIFY(window->isWindowModified());
}

void TestMainWindow::tabsFollowTheSubjects()
{
    const QString path = writeSample("schede.regx");
    ModalAnswerer answers;
    auto window = newWindow(answers);
    answers.file(path);
    window->actionOpen->trigger();

    window->tabWidget->setCurrentIndex(2);
    QVERIFY(window->actionSubjectSettings->isEnabled());
    // One subject page serves all the subject tabs: it is moved into the tab being shown and given
    // that tab's subject. Tab 2 therefore holds the page with subject 1.
    QCOMPARE(window->subjectWidget->parentWidget(), window->tabWidget->widget(2));
    QCOMPARE(window->subjectWidget->currentSubject(), window->currentDocument()->subjectAt(1));
    window->tabWidget->setCurrentIndex(0);
    QVERIFY(!window->actionSubjectSettings->isEnabled());

    // The whole-year page's changes reach the tabs.
    auto* page = window->generalWidget;
    // The page counts subjects from 0, so renaming subject 1 has to change the text of tab 2.
    QVERIFY(page->renameSubjectNamed(1, "Letteratura"));
    QCOMPARE(window->tabWidget->tabText(2), QString("Letteratura"));
    QVERIFY(page->addSubjectNamed("Fisica"));
    QCOMPARE(window->tabWidget->count(), 5);
    QCOMPARE(window->tabWidget->tabText(4), QString("Fisica"));
    QVERIFY(window->isWindowModified());
    answers.button(QMessageBox::Yes);
    // The slot is called by name through Qt's meta-object system, which works whatever its C++
    // access. It raises one question, answered by the Yes queued above, and only the general tab
    // remains.
    QMetaObject::invokeMethod(page, "on_deleteAllButton_clicked");
    QCOMPARE(window->tabWidget->count(), 1);
}

void TestMainWindow::termFilterRefreshesTheVisiblePage()
{
    const QString path = writeSample("filtro.regx");
    ModalAnswerer answers;
    auto window = newWindow(answers);
    answers.file(path);
    window->actionOpen->trigger();
    auto* average = window->generalWidget->findChild<QLabel*>("generalAvg_lbl");
    // (7 + 5.5) / 2 = 6.25 over the whole year. The first term holds just the 7 and the second
    // just the 5.5, which gives the two averages below.
    QCOMPARE(average->text(), QString("6.25"));
    window->termFilterBox()->setCurrentIndex(1);
    QCOMPARE(average->text(), QString("7"));
    window->termFilterBox()->setCurrentIndex(2);
    QCOMPARE(average->text(), QString("5.5"));

    // On a subject tab the subject page follows the filter.
    window->tabWidget->setCurrentIndex(1);
    // The filter still stands on the second term after the change of tab. The only mark of this
    // subject is from October, so no row is left until the filter returns to the whole year.
    QCOMPARE(window->subjectWidget->marksTable->rowCount(), 0);
    window->termFilterBox()->setCurrentIndex(0);
    QCOMPARE(window->subjectWidget->marksTable->rowCount(), 1);
}

void TestMainWindow::deletingASubjectEndsItsPendingEdit()
{
    const QString path = writeSample("modifica.regx");
    ModalAnswerer answers;
    auto window = newWindow(answers);
    QVERIFY(window->open(path));
    window->updateUI();
    window->tabWidget->setCurrentIndex(1);
    SubjectWidget* page = window->subjectWidget;
    page->marksTable->selectRow(0);
    page->editButton->click();
    // Pressing edit puts the mark form into its saving state, which holds an unfinished change to
    // a mark of the first subject.
    QVERIFY(page->markWidget->isSaving());

    window->tabWidget->setCurrentIndex(0);
    auto* table = window->generalWidget->findChild<QTableWidget*>("subjectsTable");
    table->selectRow(0);
    QMetaObject::invokeMethod(window->generalWidget, "on_deleteButton_clicked");
    QCOMPARE(window->tabWidget->count(), 3);
    // The page must let go of the deleted subject. If it kept the pointer or the pending edit, a
    // later save would act on a mark that no longer exists.
    QVERIFY(!page->currentSubject());
    QVERIFY(!page->markWidget->isSaving());
    QVERIFY(page->marksTable->isEnabled());

    window->tabWidget->setCurrentIndex(1);
    // The second subject has moved from index 0 + 1 to index 0, so tab 1 now belongs to it and the
    // shared page has to follow.
    QCOMPARE(page->currentSubject()->name(), QString("Italiano"));
    QCOMPARE(page->parentWidget(), window->tabWidget->widget(1));
}

void TestMainWindow::closeAfterYesWithCancelledSaveAsKeepsTheDocument()
{
    ModalAnswerer answers;
    auto window = newWindow(answers);
    // Queues the wizard's answers, so it must come before the action that opens the wizard.
    accept_empty_wizard(answers);
    window->actionCreateFile->trigger();
    QVERIFY(window->currentDocument());
    window->generalWidget->addSubjectNamed("Latino");
    QVERIFY(window->currentDocument()->isNew());

    // Yes to the question leads to the file dialog, where the null path stands for the user
    // cancelling.
    answers.button(QMessageBox::Yes).file(QString());
    // The user said Yes, yet the result is Cancel: nothing was saved, so the caller has to see
    // that the close did not happen and the changes must stay in memory.
    QCOMPARE(window->closeFile(), int(QMessageBox::Cancel));
    QVERIFY(answers.done());
    QCOMPARE(answers.titles, (QStringList{"Salvare?", "Salva il file"}));
    QVERIFY(window->currentDocument());
    QVERIFY(window->currentDocument()->isChanged());
    QCOMPARE(window->stackedWidget->currentIndex(), 1);
}

void TestMainWindow::closeAfterYesSavesThroughSaveAs()
{
    ModalAnswerer answers;
    auto window = newWindow(answers);
    accept_empty_wizard(answers);
    window->actionCreateFile->trigger();
    window->generalWidget->addSubjectNamed("Latino");
    const QString path = environment->path("nuovo");
    answers.button(QMessageBox::Yes).file(path);
    QCOMPARE(window->closeFile(), int(QMessageBox::Yes));
    QVERIFY(answers.done());
    QVERIFY(!window->currentDocument());
    // The path was given without a suffix, so the file is found under the name with ".regx" added.
    QVERIFY(QFile::exists(path + ".regx"));
    // A completed close also removes the working copy, so the next start has nothing to recover.
    QVERIFY(!QFile::exists(SettingsManager::tempFileName()));
    QCOMPARE(window->stackedWidget->currentIndex(), 0);
}

void TestMainWindow::saveAsAppendsTheSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "senza" << "senza.regx";
    QTest::newRow("suffix") << "con.regx" << "con.regx";
    // The suffix is matched with its case, so ".REGX" does not count as present and a second one
    // is added.
    QTest::newRow("capital suffix") << "MAIUSCOLO.REGX" << "MAIUSCOLO.REGX.regx";
}

void TestMainWindow::saveAsAppendsTheSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    ModalAnswerer answers;
    auto window = newWindow(answers);
    accept_empty_wizard(answers);
    window->actionCreateFile->trigger();
    window->generalWidget->addSubjectNamed("Latino");
    answers.file(environment->path(typed));
    QVERIFY(window->saveAs());
    QVERIFY(QFile::exists(environment->path(written)));
    QVERIFY(!window->isWindowModified());
    // The title names the file now being edited.
    QCOMPARE(window->windowTitle(), written + "[*]");
}

void TestMainWindow::quitCancelledKeepsTheWindow()
{
    const QString path = writeSample("esci.regx");
    ModalAnswerer answers;
    auto window = newWindow(answers);
    QVERIFY(window->open(path));
    window->updateUI();
    // Shown for real, because the test tells a cancelled quit from a completed one by isVisible(),
    // which is false for a window that was never shown.
    window->show();
    window->currentDocument()->setChanged();
    answers.button(QMessageBox::Cancel);
    window->actionExit->trigger();
    QVERIFY(answers.done());
    QVERIFY(window->isVisible());
    QVERIFY(window->currentDocument());

    // No drops the changes, so the same action now closes both the document and the window.
    answers.button(QMessageBox::No);
    window->actionExit->trigger();
    QVERIFY(!window->isVisible());
    QVERIFY(!window->currentDocument());
}

void TestMainWindow::createKeepsAnEmptyDocument()
{
    ModalAnswerer answers;
    auto window = newWindow(answers);
    accept_empty_wizard(answers);
    window->actionCreateFile->trigger();
    QVERIFY(window->currentDocument());
    // A new document has no file name, so the title stays empty until the first save.
    QVERIFY(window->windowTitle().isEmpty());
    QVERIFY(!window->actionSave->isEnabled());
    QCOMPARE(window->tabWidget->count(), 1);
    // Nothing changed: closing asks nothing.
    QCOMPARE(window->closeFile(), int(QMessageBox::Yes));
    QVERIFY(answers.unexpected.isEmpty());
}

// A template's subjects make the new document one never written: Save is at hand from the
// start, and Ctrl+S asks for a name.
void TestMainWindow::documentFromATemplateCanBeSaved()
{
    ModalAnswerer answers;
    auto window = newWindow(answers);
    RegxDocument scratch;
    // A second wizard, never shown, is built only to read the names of the templates. It works on
    // a document of its own, so the window's document is not involved.
    NewFileDialog probe(&scratch);
    auto* templates = probe.findChild<QComboBox*>("comboBox");
    // Guards the choice below, which may need the entry at index 1.
    QVERIFY(templates->count() > 1);
    // Takes the first entry that is not the blank template: index 1 when the blank one comes
    // first, otherwise index 0.
    const QString templateName = templates->itemText(0) == "Modello Vuoto" ? templates->itemText(1) : templates->itemText(0);
    accept_empty_wizard(answers, templateName);
    window->actionCreateFile->trigger();
    QVERIFY(answers.done());
    QVERIFY(window->currentDocument()->subjectsCount() > 0);
    QVERIFY(window->currentDocument()->isNew());
    QVERIFY(window->actionSave->isEnabled());
    window->currentDocument()->subjectAt(0)->addMark(Mark(7, Written, QDate(2026, 10, 1), QString()));
    // Save was already enabled by the template's subjects, and a further change must not turn it
    // off.
    QVERIFY(window->actionSave->isEnabled());

    const QString path = environment->path("dal modello");
    answers.file(path);
    window->actionSave->trigger();
    // Polls while running the event loop, so prompts that are answered a little later still count.
    QTRY_VERIFY(answers.done());
    QVERIFY(QFile::exists(path + ".regx"));
    QCOMPARE(window->windowTitle(), QString("dal modello.regx[*]"));
    QVERIFY(!window->actionSave->isEnabled());
}

void TestMainWindow::recoveryAnsweredNo()
{
    writeSample("crash.regx");
    RegxDocument leftOver;
    leftOver.addSubject("Rimasto");
    // Unlike writeSample(), this write is not followed by a removal. The working copy it leaves is
    // what the window will find, as after a crash.
    RegxWriter::writeFile(leftOver, environment->path("crash-left.regx"), [] { return QString(); });
    QVERIFY(QFile::exists(SettingsManager::tempFileName()));

    ModalAnswerer answers;
    // Queued before the window exists, because the question is asked while it is being built.
    answers.button(QMessageBox::No);
    auto window = newWindow(answers);
    QVERIFY(answers.done());
    QCOMPARE(answers.titles.value(0), QString("Crash"));
    QVERIFY(!QFile::exists(SettingsManager::tempFileName()));
    QVERIFY(!window->currentDocument());
    QCOMPARE(window->stackedWidget->currentIndex(), 0);
}

void TestMainWindow::recoveryAnsweredYesSkipsTheStartFile()
{
    // writeSample() removes the working copy, so it has to run before the left-over document is
    // written below.
    settings::startfile = writeSample("avvio.regx");
    SettingsManager::saveSettings();
    RegxDocument leftOver;
    leftOver.addSubject("Rimasto");
    RegxWriter::writeFile(leftOver, environment->path("crash-yes.regx"), [] { return QString(); });

    ModalAnswerer answers;
    answers.button(QMessageBox::Yes);
    auto window = newWindow(answers);
    QVERIFY(answers.done());
    QVERIFY(window->currentDocument());
    // Had the start file been opened as well, the first subject would be "Matematica" from the
    // sample.
    QCOMPARE(window->currentDocument()->subjectAt(0)->name(), QString("Rimasto"));
    QCOMPARE(window->windowTitle(), QString("Recovered.regx[*]"));
    QVERIFY(window->isWindowModified());
    QVERIFY(window->actionSave->isEnabled());
    // The title shows a file name, but the document counts as new, so save() below asks for a path
    // and does not write to "Recovered.regx".
    QVERIFY(window->currentDocument()->isNew());

    // The recovered document saves through Save as.
    answers.file(environment->path("ripristinato"));
    QVERIFY(window->save());
    QVERIFY(QFile::exists(environment->path("ripristinato.regx")));
    QCOMPARE(window->windowTitle(), QString("ripristinato.regx[*]"));
    QVERIFY(!window->isWindowModified());
}

void TestMainWindow::recoveryOfADamagedCopy()
{
    // QFile::open() does not create directories, so the folder must exist before the copy can be
    // written.
    QDir().mkpath(SettingsManager::tempDir());
    QFile copy(SettingsManager::tempFileName());
    QVERIFY(copy.open(QIODevice::WriteOnly));
    // The text breaks off inside a tag, so it cannot be read as a document.
    copy.write("<regx><broken");
    copy.close();

    ModalAnswerer answers;
    // The answers are used in the order of the prompts: Yes to the recovery, then Ok to the read
    // error and Ok to the notice about the copy.
    answers.button(QMessageBox::Yes).button(QMessageBox::Ok).button(QMessageBox::Ok);
    auto window = newWindow(answers);
    QVERIFY(answers.done());
    // The damaged copy is set aside and the user told where.
    QCOMPARE(answers.titles, (QStringList{"Crash", "Errore!", "Ripristino non riuscito"}));
    QVERIFY(!window->currentDocument());
    QCOMPARE(window->stackedWidget->currentIndex(), 0);
    // The third message ends with the path on a line of its own, and section() with -1 takes that
    // last line.
    const QString setAside = answers.texts.value(2).section('\n', -1);
    // remove() returns false when there is no such file, so this proves that the copy is where the
    // message says and clears it away too. The rmdir() after it succeeds only if the folder is
    // then empty.
    QVERIFY(QFile::remove(setAside));
    QDir().rmdir(QFileInfo(setAside).absolutePath());
}

void TestMainWindow::startFileOpensAtStart()
{
    settings::startfile = writeSample("partenza.regx");
    SettingsManager::saveSettings();
    ModalAnswerer answers;
    auto window = newWindow(answers);
    QVERIFY(window->currentDocument());
    QCOMPARE(window->windowTitle(), QString("partenza.regx[*]"));
    QCOMPARE(window->tabWidget->count(), 4);
    settings::startfile.clear();
    SettingsManager::saveSettings();
}

void TestMainWindow::csvCommandWritesTheVisiblePage()
{
    const QString path = writeSample("esporta.regx");
    ModalAnswerer answers;
    auto window = newWindow(answers);
    answers.file(path);
    window->actionOpen->trigger();

    const QString general = environment->path("generale.csv");
    // The path answers the file dialog, and No answers the question shown once the export is
    // complete.
    answers.file(general).button(QMessageBox::No);
    window->actionCSV->trigger();
    QVERIFY(answers.done());
    // The titles accumulate over the life of the answerer, so the list begins with the dialog that
    // opened the document.
    QCOMPARE(answers.titles, (QStringList{"Seleziona un file", "Salva file CSV con nome...", "Esportazione completata!"}));
    QFile generalFile(general);
    QVERIFY(generalFile.open(QIODevice::ReadOnly));
    QVERIFY(generalFile.readAll().startsWith("\n;MATERIA;"));

    window->tabWidget->setCurrentIndex(1);
    const QString subject = environment->path("materia.csv");
    answers.file(subject).button(QMessageBox::No);
    window->actionCSV->trigger();
    QFile subjectFile(subject);
    QVERIFY(subjectFile.open(QIODevice::ReadOnly));
    // The file starts with an empty line, and header and rows begin with a semicolon, which leaves
    // the first column empty. The header also ends with one, but the row does not. The date 1
    // October 2024 is written as 01/10/2024.
    QCOMPARE(subjectFile.readAll(), QByteArray("\n;VOTO;TIPO;DATA;DESCR.;\n;7;Scritto;01/10/2024;Verifica\n"));
}

void TestMainWindow::csvCommandFailureShowsNoCompletion()
{
    const QString path = writeSample("fallita.regx");
    ModalAnswerer answers;
    auto window = newWindow(answers);
    QVERIFY(window->open(path));
    window->updateUI();
    // The folder does not exist, so the file cannot be created there and the error box is the only
    // answer needed after the path.
    answers.file(environment->path("no such directory/out.csv")).button(QMessageBox::Ok);
    window->actionCSV->trigger();
    QVERIFY(answers.done());
    QCOMPARE(answers.titles.value(1), QString("Errore nell'esportazione!"));
    // Runs the event loop a little longer, so a completion message arriving after the error would
    // be caught as unexpected.
    QTest::qWait(50);
    QVERIFY(answers.unexpected.isEmpty());
}

void TestMainWindow::silentNoticeOfANewerVersion()
{
    ModalAnswerer answers;
    auto window = newWindow(answers);
    // With false as the first argument the news goes to the status bar without a dialog. The error
    // that follows must stay silent as well, and must not replace the notice, since the text is
    // read after both calls.
    window->updatesAvailability(false, "<b>2.7.0</b>");
    window->updatesError("offline");
    QTest::qWait(50);
    QVERIFY(answers.unexpected.isEmpty());
    const QString notice = window->statusTextLabel()->text();
    QVERIFY(notice.startsWith("Nuovo aggiornamento diponibile! <a href=\""));
    QVERIFY(notice.endsWith("\">Clicca qui</a> per scaricarlo!"));
}

void TestMainWindow::manualCheckFailureIsShownOnce()
{
    ModalAnswerer answers;
    auto window = newWindow(answers);
    // Nothing listens there: the check fails at once.
    settings::updateserver = "http://127.0.0.1:1/";
    // One answer for two triggers: the second request comes while the first may still be running
    // and must not bring a second error box.
    answers.button(QMessageBox::Ok);
    window->actionUpdateCheck->trigger();
    window->actionUpdateCheck->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answers.done(), 10000);
    // Gives a second error time to appear. Checking at once could pass before it arrived.
    QTest::qWait(300);
    QCOMPARE(answers.titles, QStringList{"Errore nella ricerca di aggiornamenti"});
    QVERIFY(answers.unexpected.isEmpty());

    // Once the first check has ended, a new request must work and report again, so whatever held
    // back the duplicate has to be released on failure too.
    answers.button(QMessageBox::Ok);
    window->actionUpdateCheck->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answers.done(), 10000);
    QTest::qWait(300);
    QCOMPARE(answers.titles.size(), 2);
    QVERIFY(answers.unexpected.isEmpty());
}

void TestMainWindow::recoveredProtectedDocumentStaysProtected_data()
{
    QTest::addColumn<bool>("givenAtRecovery");
    QTest::newRow("password given at the recovery") << true;
    QTest::newRow("password given at the save") << false;
}

void TestMainWindow::recoveredProtectedDocumentStaysProtected()
{
    QFETCH(bool, givenAtRecovery);
    const QString path = writeSample("segreto.regx", "segreto1");
    {
        // The program ends without closing the protected document: its copy is left over.
        ModalAnswerer answers;
        auto window = newWindow(answers);
        answers.input("segreto1");
        QVERIFY(window->open(path));
    }
    // The window above was destroyed at the end of its block without closeFile(), so the working
    // copy is still there. Opening it for reading fails if it is not.
    QFile copy(SettingsManager::tempFileName());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(!copy.readAll().contains("segreto1"));

    ModalAnswerer answers;
    // Three prompts come in this order: the recovery question, the notice that the file is
    // protected, and the password. In the second row the password prompt is left without one.
    answers.button(QMessageBox::Yes).button(QMessageBox::Ok).input(givenAtRecovery ? "segreto1" : "", givenAtRecovery);
    auto window = newWindow(answers);
    QVERIFY(answers.done());
    QCOMPARE(answers.titles, (QStringList{ "Crash", "File protetto", "Inserisci la password" }));
    QVERIFY(window->currentDocument());
    // Without the password the recovered document does not report protection yet. The save below
    // must still ask for one, so both rows end with a protected file.
    QCOMPARE(window->currentDocument()->hasProtection(), givenAtRecovery);

    // The row's name is part of the file name, so each row writes a file of its own.
    const QString saved = environment->path(QString("salvato-%1.regx").arg(QTest::currentDataTag()));
    answers.file(saved).input("segreto1");
    QVERIFY(window->save());
    QVERIFY(answers.done());
    // The first three titles belong to the recovery, so mid(3) leaves those of the save: first the
    // path, then the password.
    QCOMPARE(answers.titles.mid(3), (QStringList{ "Salva il file", "Inserisci la password" }));
    std::unique_ptr<RegxDocument> reread(RegxReader::readFile(saved, [] { return QString("segreto1"); }));
    QVERIFY(reread->hasProtection());
    QCOMPARE(reread->subjectsCount(), 3);
    // The read above shows that the password opens the file with its three subjects. This one
    // shows that the file does not open without it, so the protection is on disk and not just a
    // flag.
    QCOMPARE(message_of_open(saved), QString("Errore nell'estrazione del file: password necessaria!"));
}

WINDOW_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
