/*
 * Runs the main window around one document at a time, or a start page when there is none. Tab 0
 * holds the general page and each later tab stands for one subject, but a single subject page
 * serves them all by moving into the tab that becomes current. The window owns the document and
 * the pages borrow it, so opening, creating and closing go through deleteDocument(), which makes
 * the pages let go first. Edits start a timer that writes a working copy, offered again at the
 * next start if the document was never closed. Closing, exiting and opening another file pass
 * through closeFile(), whose Cancel stops them.
 */
#include "mainwindow.h"

#include "aboutdialog.h"
#include "appinfo.h"
#include "busycursor.h"
#include "fileinfodialog.h"
#include "generalprinter.h"
#include "guiutil.h"
#include "newfiledialog.h"
#include "optionsdialog.h"
#include "regxdocument.h"
#include "regxexception.h"
#include "regxreader.h"
#include "regxwriter.h"
#include "regxxml.h"
#include "settingsmanager.h"
#include "regxstrings.h"
#include "subjectprinter.h"
#include "updates.h"
#include "updateschecker.h"
#include "workingcopy.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {
const char* const regxFilter = "File di Votorix (*.regx)";
const char* const regxSuffix = ".regx";

// Yes overwrites what was saved there since, No saves under another name, Cancel saves nothing.
int ask_about_changed_file(QWidget* parent, const QString& fileName)
{
    // The question comes up while save() still holds its BusyCursor; this object lives until the
    // answer is returned.
    const BusyCursor::Pause askingTheUser;
    QMessageBox box(QMessageBox::Warning, "File modificato",
                    QString("Il file %1 è stato modificato da un altro programma, o da un'altra finestra di Votorix, "
                            "dopo che lo hai aperto o salvato. Sovrascrivendolo, quelle modifiche andranno perse. "
                            "Vuoi sovrascriverlo o salvare con un altro nome?")
                            .arg(fileName),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Yes)->setText("Sovrascrivi");
    box.button(QMessageBox::No)->setText("Salva con nome...");
    // Pressing Enter at once must not overwrite the other changes, so the default is to save under
    // another name.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec();
}

// Edits reach the working copy this long after the first of them (ms).
const int workingCopyDelay = 500;
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , termBox(nullptr)
    , statusLabel(nullptr)
    , updatesChecker(new UpdatesChecker(this))
    , silentUpdates(true)
    , document(nullptr)
    , workingCopyTimer(new QTimer(this))
{
    // Single shot: one burst of edits gives one write, and the next edit starts the timer again.
    workingCopyTimer->setSingleShot(true);
    workingCopyTimer->setInterval(workingCopyDelay);
    connect(workingCopyTimer, &QTimer::timeout, this, &MainWindow::writeEditsToWorkingCopy);
    setupUi(this);
    initUI();

    // mkdir() creates one level and needs the parent to exist, whereas mkpath() also creates
    // missing parents.
    QDir().mkdir(SettingsManager::tempDir());
    QDir().mkpath(SettingsManager::templateDir());
    QDir().mkpath(SettingsManager::localTemplateDir());

    // Leftover copies come before the start file, because applySettings() has to know whether a
    // document was recovered.
    const bool recovered = offerLeftoverCopies();

    SettingsManager::loadSettings();
    applySettings(recovered);
    // Comes last because open() builds no tabs: this shows whatever document recovery or the start
    // file has left, or the start page.
    updateUI();
}

MainWindow::~MainWindow()
{
    // The pages are child widgets, destroyed after this body, so they can still be told to drop
    // the document. The working copy is not removed here: only closeFile() and an unchanged
    // document in keepForRecovery() do that, besides a refused recovery.
    deleteDocument();
}

RegxDocument* MainWindow::currentDocument() const
{
    return document;
}

QComboBox* MainWindow::termFilterBox() const
{
    return termBox;
}

QLabel* MainWindow::statusTextLabel() const
{
    return statusLabel;
}

// ---- form and start-up ----

void MainWindow::initUI()
{
    termBox = new QComboBox(mainToolBar);
    termBox->resize(140, 28);
    // The width is fixed before the box is placed, since its position is counted from the right
    // edge.
    setFixedWidth(width());
    termBox->move(width() - termBox->width() - 4, 4);
    // The item data is a bit mask that updateView() passes to the pages: 1 and 2 for the two
    // terms, 3 (1 | 2) for the whole year.
    termBox->addItem("Tutto l'anno", 3);
    termBox->addItem("1° quadrimestre", 1);
    termBox->addItem("2° quadrimestre", 2);
    termBox->setEnabled(false);

    // Connected after the items are added, because adding the first one already changes the
    // current index.
    connect(termBox, SIGNAL(currentIndexChanged(int)), this, SLOT(updateView()));
    connect(actionAboutQt, SIGNAL(triggered()), qApp, SLOT(aboutQt()));

    tabWidget->setCurrentIndex(0);
    // removeTab() takes the tab out without deleting its page. Subject tabs are then added from
    // index 1 on.
    tabWidget->removeTab(1);
    stackedWidget->setCurrentIndex(0);
    widget->resize(widget->width(), height());
    // Outside a dialog a focused button takes only Space; the start page's take Enter too.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
        GuiUtil::pressOnEnter(button);

    GuiUtil::centerWindow(this);
    // Leaves out the maximise button, as the size is fixed. Changing the flags of a visible window
    // would hide it, so this belongs before the window is shown.
    setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    statusLabel = new QLabel(appinfo::defaultStatus);
    statusLabel->setContentsMargins(5, 0, 0, 0);
    statusLabel->setFixedWidth(width());
    statusLabel->setOpenExternalLinks(true);
    // The name is qualified because QMainWindow has a statusBar() method of its own, which would
    // make the plain name ambiguous.
    Ui::MainWindow::statusBar->addWidget(statusLabel, 0);

    qApp->setStyleSheet("QStatusBar::item { border: 0px solid black; } ");
}

void MainWindow::applySettings(bool recovered)
{
    mainToolBar->setToolButtonStyle(static_cast<Qt::ToolButtonStyle>(settings::toolbar));

    // A recovered document is not replaced by the start file without a question.
    if (!recovered) {
        // Argument 0 is the program itself. A file named in argument 1 takes the place of the
        // start file, which is not tried even if that file fails to open.
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1 && !arguments.at(1).isEmpty())
            open(arguments.at(1));
        else if (!settings::startfile.isEmpty())
            open(settings::startfile);
    }

    // silentUpdates is still true from the constructor, so this check shows no message boxes; a
    // new version appears only as a link in the status bar.
    if (settings::checkupdates) {
        connectUpdateSignals();
        updatesChecker->checkForUpdates();
    }
}

void MainWindow::removeSubjectTab(int index)
{
    // Fetched before the removal, after which the index would mean the following tab.
    QWidget* page = tabWidget->widget(index);
    tabWidget->removeTab(index);
    if (!page)
        return;
    // The one subject page outlives the tab that holds it.
    if (subjectWidget->parentWidget() == page) {
        subjectWidget->hide();
        subjectWidget->setParent(tab_2);
    }
    // Deleting a page also deletes its children, which is why the subject page has to be moved out
    // above. That test follows removeTab(), since a change of current tab may already have moved
    // it elsewhere.
    page->deleteLater();
}

void MainWindow::removeSubjectTabs()
{
    // Counting down keeps the remaining indexes valid; tab 0, the general page, stays.
    for (int i = tabWidget->count() - 1; i >= 1; --i)
        removeSubjectTab(i);
}

void MainWindow::updateUI()
{
    // The tabs are rebuilt from the document, so calling this again does not duplicate them.
    removeSubjectTabs();

    const bool open = document != nullptr;
    termBox->setVisible(open);
    Ui::MainWindow::menuBar->setVisible(open);
    mainToolBar->setVisible(open);
    stackedWidget->setCurrentIndex(open ? 1 : 0);

    actionCloseFile->setEnabled(open);
    actionFileSettings->setEnabled(open);
    actionSaveAs->setEnabled(open);
    actionPrint->setEnabled(open);
    termBox->setEnabled(open);
    // The test of open comes first and keeps a null document from being asked.
    actionSave->setEnabled(open && document->isChanged());

    if (open) {
        for (int i = 0; i < document->subjectsCount(); ++i)
            addSubjectTab(document->subjectAt(i)->name());
        renameTermItems();
    } else {
        setWindowTitle(QString());
    }
}

void MainWindow::renameTermItems()
{
    if (!document)
        return;
    // Each term type has two consecutive names: type 1 uses entries 2 and 3. Item 0 stays the
    // whole year, and the mask in each item's data is untouched.
    const int t = document->docOwner()->termType();
    termBox->setItemText(1, strings::suddivisioneAnno.value(2 * t));
    termBox->setItemText(2, strings::suddivisioneAnno.value(2 * t + 1));
}

void MainWindow::addSubjectTab(const QString& name)
{
    // The tab gets an empty page; on_tabWidget_currentChanged() moves the subject page into it
    // when it is selected. Tabs must follow the document's order, since a subject's index is its
    // tab's index minus 1.
    tabWidget->addTab(new QWidget(this), GuiUtil::literalText(name));
}

bool MainWindow::onSubjectTab() const
{
    return tabWidget->currentIndex() > 0;
}

void MainWindow::updateView()
{
    if (!document)
        return;
    const int mask = termBox->currentData().toInt();
    const bool subjectTab = onSubjectTab();
    // Both pages get the filter, but the flag to update the display is true just for the page in
    // view.
    generalWidget->filterByTerm(mask, !subjectTab);
    subjectWidget->filterByTerm(mask, subjectTab);
}

void MainWindow::on_tabWidget_currentChanged(int index)
{
    actionSubjectSettings->setEnabled(index > 0);
    // Index -1, meaning no tab at all, is treated like the general page.
    if (index <= 0) {
        generalWidget->updateDocument(document);
        return;
    }
    subjectWidget->setParent(tabWidget->widget(index));
    subjectWidget->move(0, 0);
    // setParent() hides a widget, so it has to be shown again after each move.
    subjectWidget->show();
    // Tab 0 is the general page, so tab 3 shows subject 2.
    if (document)
        subjectWidget->updateSubject(document->subjectAt(index - 1));
}

void MainWindow::on_mainToolBar_sizeChanged(QSize size)
{
    const int frame = Ui::MainWindow::menuBar->sizeHint().height() + Ui::MainWindow::statusBar->height();
    // The height is fixed and has to follow the toolbar, whose size depends on its button style.
    // With a toolbar of 40, tabs of 500 and 45 for menu and status bars it becomes 40 + 499 + 17 +
    // 45 = 601.
    setFixedHeight(size.height() + (tabWidget->height() - 1) + 17 + frame);
    widget->resize(widget->width(), height());
}

void MainWindow::on_generalWidget_subjectAdded(QString name)
{
    addSubjectTab(name);
}

void MainWindow::on_generalWidget_subjectEdited(unsigned int index, QString name)
{
    // A "&" in the name has to be doubled here as it is in addSubjectTab(), or renaming would turn
    // it into a shortcut mark.
    tabWidget->setTabText(static_cast<int>(index), GuiUtil::literalText(name));
}

void MainWindow::on_generalWidget_subjectDeleted(unsigned int index)
{
    // The subject page may still point at the deleted subject.
    subjectWidget->updateSubject(nullptr);
    removeSubjectTab(static_cast<int>(index));
}

void MainWindow::on_generalWidget_deletedAllSubjects()
{
    subjectWidget->updateSubject(nullptr);
    removeSubjectTabs();
}

void MainWindow::on_subjectWidget_subjectChanged()
{
    if (document)
        document->setChanged();
}

// ---- document lifecycle ----

void MainWindow::connectDocument()
{
    // Needed once for each new document, as these connections end with the object. Connecting a
    // document twice would run each slot twice.
    connect(document, SIGNAL(documentSaved()), this, SLOT(documentSaved()));
    connect(document, SIGNAL(documentChanged()), this, SLOT(documentChanged()));
    connect(document, &RegxDocument::contentEdited, this, &MainWindow::followEdits);
    // A document made from a template is changed before anyone listens.
    if (document->isChanged())
        followEdits();
}

void MainWindow::setDocument(RegxDocument* newDocument)
{
    // Takes ownership of the new document. It is not connected yet: that is left to
    // connectDocument().
    deleteDocument();
    document = newDocument;
}

void MainWindow::deleteDocument()
{
    if (!document)
        return;
    // The pages only borrow the document: let go of it before it goes.
    generalWidget->updateDocument(nullptr);
    subjectWidget->updateSubject(nullptr);
    // Disconnected first, so that nothing emitted during its destruction reaches the window.
    document->disconnect();
    delete document;
    // Null is how the rest of the class knows that nothing is open, including a working copy timer
    // that fires later.
    document = nullptr;
}

bool MainWindow::open(const QString& path)
{
    try {
        // Ends with the try block, so it is already gone when the error box below appears.
        const BusyCursor busy;
        RegxDocument* opened = RegxReader::readFile(path, [this] { return getPassword(); });
        // Reached only after a complete read: a file that fails throws before it, and the handler
        // then leaves no document open.
        setDocument(opened);
    } catch (const RegxException& e) {
        QMessageBox::information(this, "Errore!", QString::fromUtf8(e.what()), QMessageBox::Ok);
        deleteDocument();
        return false;
    }
    connectDocument();
    setWindowModified(false);
    actionSave->setEnabled(false);
    // The subject tabs are not built here; the callers run updateUI() afterwards, as the
    // constructor and on_actionOpen_triggered() do.
    generalWidget->updateDocument(document);
    // Qt shows the modified mark in place of "[*]" when setWindowModified(true) is called.
    setWindowTitle(document->fileName() + "[*]");
    return true;
}

void MainWindow::recoverCrash()
{
    QMessageBox box(QMessageBox::Critical, "Crash",
                    "Votorix è andato in crash! Vuoi tentare di ripristinare il file precedentemente aperto?",
                    QMessageBox::Yes | QMessageBox::No, this,
                    Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    const int answer = box.exec();
    if (answer == QMessageBox::No) {
        // Refusing discards the copy for good, and offerLeftoverCopies() goes on to the next one.
        WorkingCopy::remove();
        return;
    }
    // Unanswered: the program is being ended, and the copy waits for the next start.
    if (answer != QMessageBox::Yes)
        return;
    if (!open(SettingsManager::tempFileName())) {
        setAsideUnreadableCopy();
        return;
    }
    // As New, the document is saved through saveAs(), which asks for a name; otherwise Save would
    // write to the path of the working copy it was read from.
    document->setStatus(New);
    setWindowTitle("Recovered.regx[*]");
    setWindowModified(true);
    // open() has just disabled Save, as for a file without changes, but what was recovered is not
    // yet in a file of the user's.
    actionSave->setEnabled(true);
    if (document->isProtectionPending())
        askPasswordOfRecoveredDocument();
}

// What every instance that ended without closing its document left is offered in turn, until
// one is recovered; true when the start file must not be opened over it.
bool MainWindow::offerLeftoverCopies()
{
    // The loop goes on after a copy that was refused or set aside, and ends when none is left.
    while (WorkingCopy::takeNextLeftover()) {
        recoverCrash();
        // A copy still there without a document is one not yet dealt with (the program is
        // being ended, or it could not be set aside): the start file must not unpack over it.
        if (document || WorkingCopy::exists())
            return true;
    }
    return false;
}

// A copy that cannot be read would come back at every start: it goes where the user can
// still find it.
void MainWindow::setAsideUnreadableCopy()
{
    QString error;
    const QString path = WorkingCopy::setAside(&error);
    // An empty path means failure. The copy then remains in place, and offerLeftoverCopies() stops
    // there instead of going on.
    if (path.isEmpty()) {
        QMessageBox::critical(this, "Errore!", "Impossibile mettere da parte il file da ripristinare: " + error,
                              QMessageBox::Ok);
        return;
    }
    QMessageBox::information(this, "Ripristino non riuscito",
                             "Il file da ripristinare non è leggibile e non verrà più proposto: è stato messo "
                             "da parte in:\n" + QDir::toNativeSeparators(path),
                             QMessageBox::Ok);
}

// The working copy keeps no password: the recovered document gets it back from the user
// now, or at the latest when it is saved, never being written unprotected.
void MainWindow::askPasswordOfRecoveredDocument()
{
    QMessageBox::information(this, "File protetto",
                             "Il file ripristinato era protetto da password. Inserisci la password del file per "
                             "mantenerne la protezione: se non la inserisci ora, verrà chiesta al salvataggio.",
                             QMessageBox::Ok);
    const QString password = getPassword();
    // Cancelling and an empty text look the same here: no password is set and the protection stays
    // pending.
    if (password.isEmpty())
        return;
    try {
        document->setPassword(QString(), password);
    } catch (const RegxException& e) {
        QMessageBox::critical(this, "Errore!", QString::fromUtf8(e.what()), QMessageBox::Ok);
    }
}

void MainWindow::keepForRecovery()
{
    if (!document)
        return;
    if (!document->isChanged()) {
        // Without unsaved changes there is nothing to recover, so no copy should be offered at the
        // next start.
        WorkingCopy::remove();
        return;
    }
    // Writes at once instead of waiting for the timer.
    writeEditsToWorkingCopy();
}

void MainWindow::followEdits()
{
    // A running timer is not restarted: edits at 0, 200 and 400 ms give one write at 500 ms.
    // Restarting it would put the write off for as long as the edits kept coming.
    if (!workingCopyTimer->isActive())
        workingCopyTimer->start();
}

void MainWindow::writeEditsToWorkingCopy()
{
    // On a direct call from keepForRecovery() the timer may still be pending, and would write the
    // same edits again.
    workingCopyTimer->stop();
    // A saved document's copy is the one its save wrote.
    if (!document || !document->isChanged())
        return;
    try {
        // What a file could not carry would leave a copy that cannot be read back: the one
        // last written stays instead.
        RegxXml::checkWritable(*document);
    } catch (const RegxException&) {
        return;
    }
    WorkingCopy::replace(*document);
}

bool MainWindow::save()
{
    // True means that the caller may go on, also when there was nothing to save; false means that
    // the changes are still unsaved. closeFile() relies on this.
    if (!document)
        return true;
    switch (document->status()) {
    case New:
        return saveAs();
    case Unsaved: {
        // Stays Yes unless the question is asked, so a write that returns false without asking
        // ends in false below, not in saveAs().
        int answer = QMessageBox::Yes;
        try {
            const BusyCursor busy;
            // Called from within writeFile(); it tells the writer whether to overwrite and keeps
            // the full answer, since No and Cancel both refuse but lead to different ends.
            const auto replaceChanged = [this, &answer] {
                answer = ask_about_changed_file(this, document->fileName());
                return answer == QMessageBox::Yes;
            };
            if (RegxWriter::writeFile(*document, document->filePath(), [this] { return getPassword(); }, replaceChanged))
                return true;
        } catch (const RegxException& e) {
            QMessageBox::information(this, "Errore", QString::fromUtf8(e.what()), QMessageBox::Ok);
            return false;
        }
        // No means another name, so the result is that of saveAs(); Cancel gives false. The busy
        // cursor of the try block has ended by now.
        return answer == QMessageBox::No && saveAs();
    }
    case Created:
    case Saved:
        break;
    }
    return true;
}

bool MainWindow::saveAs()
{
    if (!document)
        return true;
    // saveFileName() has already asked about replacing an existing file, so writeFile() gets no
    // callback for that question.
    const QString name = GuiUtil::saveFileName(this, tr("Salva il file"), tr(regxFilter), regxSuffix);
    if (name.isEmpty())
        return false;
    try {
        const BusyCursor busy;
        RegxWriter::writeFile(*document, name, [this] { return getPassword(); });
    } catch (const RegxException& e) {
        QMessageBox::critical(this, "Errore", QString::fromUtf8(e.what()), QMessageBox::Ok);
        return false;
    }
    // From now on the window edits the file just written.
    setWindowTitle(document->fileName() + "[*]");
    return true;
}

int MainWindow::closeFile()
{
    if (!document)
        return QMessageBox::Yes;

    // The result tells callers whether the document is gone: Yes and No both mean closed, and
    // Cancel means still open, even when the user chose Yes but the save failed.
    int answer = QMessageBox::Yes;
    if (document->isChanged()) {
        QMessageBox box(QMessageBox::Question, "Salvare?", "Salvare le modifiche apportate al file?",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, nullptr,
                        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        answer = box.exec();
        // Unanswered (the program is being ended) keeps the document, like Cancel.
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return QMessageBox::Cancel;
        // A save that failed or was cancelled keeps the document open with its changes.
        if (answer == QMessageBox::Yes && !save())
            return QMessageBox::Cancel;
    }

    // Deleted before updateUI(), which picks the start page because the document is null. A
    // pending timer then finds no document either, and cannot write again the copy removed below.
    deleteDocument();
    WorkingCopy::remove();
    updateUI();
    return answer;
}

QString MainWindow::getPassword()
{
    // The reader and the writer ask for the password while a BusyCursor is active in open(),
    // save() or saveAs().
    const BusyCursor::Pause askingTheUser;
    QInputDialog dialog(this);
    dialog.setWindowTitle("Inserisci la password");
    dialog.setWindowIcon(QIcon(":/icons/default/48x48/lock.png"));
    dialog.setLabelText("Inserisci la password del file:");
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setContentsMargins(40, 0, 0, 0);
    dialog.resize(width() / 2, dialog.height());
    dialog.setStyleSheet("QDialog { background: url(:/icons/default/48x48/lock.png) no-repeat center left; } "
                         "QLineEdit { height: 18px; } QLabel { top: 0px; } ");
    // An empty string stands for a cancelled dialog, so callers cannot tell it from an empty
    // password.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

void MainWindow::documentChanged()
{
    setWindowModified(true);
    actionSave->setEnabled(true);
}

void MainWindow::documentSaved()
{
    setWindowModified(false);
    actionSave->setEnabled(false);
}

void MainWindow::on_actionOpen_triggered()
{
    // The current document is closed before a new file is chosen, so cancelling the file dialog
    // afterwards leaves the start page.
    if (document && closeFile() == QMessageBox::Cancel)
        return;
    QFileDialog dialog(this, "Seleziona un file", QString(), regxFilter);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        open(dialog.selectedFiles().first());
    if (document) {
        // Builds the tabs that open() leaves out.
        updateUI();
    } else {
        setWindowTitle(QString());
        stackedWidget->setCurrentIndex(0);
    }
}

void MainWindow::on_openButton_clicked()
{
    on_actionOpen_triggered();
}

void MainWindow::on_actionCreateFile_triggered()
{
    if (document)
        closeFile();
    // A document still here means that closing was cancelled or its save failed, so no new one is
    // made.
    if (document)
        return;
    document = new RegxDocument;
    // The dialog fills in the document before it is connected. If it is rejected, the half-made
    // document is deleted and the start page stays.
    if (!runNewFileDialog(document)) {
        deleteDocument();
        return;
    }
    connectDocument();
    // Follows the dialog, so that subjects taken from a template get their tabs.
    updateUI();
    // Subjects from a template (or a password) leave the document changed but never written:
    // Save must be at hand, since later changes no longer announce themselves. The title
    // stays empty, with no place for the modified mark.
    setWindowModified(false);
    actionSave->setEnabled(document->isChanged());
    generalWidget->updateDocument(document);
}

void MainWindow::on_createButton_clicked()
{
    on_actionCreateFile_triggered();
}

void MainWindow::on_actionSave_triggered()
{
    save();
}

void MainWindow::on_actionSaveAs_triggered()
{
    saveAs();
}

void MainWindow::on_actionCloseFile_triggered()
{
    closeFile();
}

void MainWindow::on_actionExit_triggered()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (document && closeFile() == QMessageBox::Cancel) {
        event->ignore();
        return;
    }
    // From here the signals of these widgets no longer reach the window; tabs going away during
    // destruction could otherwise still call on_tabWidget_currentChanged().
    generalWidget->disconnect(this);
    subjectWidget->disconnect(this);
    tabWidget->disconnect(this);
    event->accept();
}

// ---- commands and notices ----

void MainWindow::on_actionSettings_triggered()
{
    runOptionsDialog();
}

void MainWindow::on_settingsButton_clicked()
{
    on_actionSettings_triggered();
}

void MainWindow::optionsAccepted()
{
    QString error;
    // A failed save is just reported: the view and the toolbar are still refreshed from the
    // settings in memory.
    if (!SettingsManager::saveSettings(&error))
        QMessageBox::warning(this, "Errore!", "Impossibile salvare le impostazioni: " + error, QMessageBox::Ok);
    updateView();
    mainToolBar->setToolButtonStyle(static_cast<Qt::ToolButtonStyle>(settings::toolbar));
}

void MainWindow::printCurrentPage(PrintKind kind)
{
    // The page hands over a printer that is owned here and deleted on return, so a request must be
    // finished by then. A null printer means that nothing is printed.
    std::unique_ptr<PrinterManager> printer;
    if (onSubjectTab())
        printer.reset(subjectWidget->printSubject());
    else
        printer.reset(generalWidget->printGeneral());
    if (!printer)
        return;
    switch (kind) {
    case PrintKind::Print:
        printer->printRequest();
        break;
    case PrintKind::Preview:
        printer->previewRequest();
        break;
    case PrintKind::Pdf:
        printer->pdfRequest();
        break;
    }
}

void MainWindow::on_actionPrint_triggered()
{
    printCurrentPage(PrintKind::Print);
}

void MainWindow::on_actionPrintPreview_triggered()
{
    printCurrentPage(PrintKind::Preview);
}

void MainWindow::on_actionAdobePDF_triggered()
{
    printCurrentPage(PrintKind::Pdf);
}

void MainWindow::on_actionCSV_triggered()
{
    const QString name = QFileDialog::getSaveFileName(this, "Salva file CSV con nome...", QString(), "File CSV (*.csv)");
    if (name.isEmpty())
        return;
    // The export follows the tab in view: one subject's page or the general one.
    const bool exported = onSubjectTab() ? subjectWidget->exportCSV(name) : generalWidget->exportCSV(name);
    // The page has already said why a failed export failed.
    if (!exported)
        return;
    const auto answer = QMessageBox::information(this, "Esportazione completata!",
                                                 "Esportazione in formato CSV completata! Vuoi aprire il file appena creato?",
                                                 QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::toNativeSeparators(name)));
}

void MainWindow::on_actionHelp_triggered()
{
    QDesktopServices::openUrl(QUrl(appinfo::helpURL));
}

void MainWindow::on_helpButton_clicked()
{
    on_actionHelp_triggered();
}

void MainWindow::on_actionInfo_triggered()
{
    runAboutDialog();
}

void MainWindow::on_infoButton_clicked()
{
    on_actionInfo_triggered();
}

void MainWindow::on_actionFileSettings_triggered()
{
    if (!document)
        return;
    // isChanged() is also true because of earlier edits; the refresh then just repeats what is
    // already shown.
    if (runFileInfoDialog() && document->isChanged()) {
        renameTermItems();
        updateView();
    }
}

void MainWindow::on_actionSubjectSettings_triggered()
{
    subjectWidget->showSubjectSettingsDialog();
}

void MainWindow::on_actionUpdateCheck_triggered()
{
    Ui::MainWindow::statusBar->showMessage("Ricerca aggiornamenti in corso...", 3000);
    // From now on results and errors are shown in message boxes. It is never set back, so this
    // holds until the window is gone.
    silentUpdates = false;
    connectUpdateSignals();
    updatesChecker->checkForUpdates();
}

void MainWindow::on_updatesButton_clicked()
{
    on_actionUpdateCheck_triggered();
}

void MainWindow::connectUpdateSignals()
{
    // One connection each, however many checks are asked for before the answer.
    disconnectUpdateSignals();
    connect(updatesChecker, SIGNAL(errorMsg( QString )), this, SLOT(updatesError( QString )));
    connect(updatesChecker, SIGNAL(resultMsg( bool, QString )), this, SLOT(updatesAvailability( bool, QString )));
}

void MainWindow::disconnectUpdateSignals()
{
    // Null arguments drop all connections from the checker's signals, not just the two made above,
    // so a lasting connection to it cannot be kept elsewhere.
    disconnect(updatesChecker, nullptr, nullptr, nullptr);
}

void MainWindow::updatesAvailability(bool isUpdated, const QString& msg)
{
    if (isUpdated) {
        Ui::MainWindow::statusBar->showMessage("Nessun aggiornamento disponibile!", 2000);
        if (!silentUpdates) {
            QMessageBox box(QMessageBox::Information, QString(), msg, QMessageBox::NoButton, nullptr,
                            Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
            box.setIconPixmap(QPixmap(":/icons/default/48x48/system-software-update.png"));
            box.setWindowIcon(QIcon(":/icons/default/48x48/system-software-update.png"));
            box.exec();
        }
    } else {
        // The label keeps this link after a silent check too, and opens it by itself because
        // initUI() enabled external links.
        statusLabel->setText("Nuovo aggiornamento diponibile! <a href=\"" + updates::downloadURL +
                             "\">Clicca qui</a> per scaricarlo!");
        if (!silentUpdates) {
            QMessageBox box(QMessageBox::Information, "Aggiornamento Disponibile", msg, QMessageBox::NoButton,
                            nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
            box.setIconPixmap(QPixmap(":/icons/default/48x48/software-update-available.png"));
            box.setWindowIcon(QIcon(":/icons/default/48x48/software-update-available.png"));
            box.exec();
        }
    }
    disconnectUpdateSignals();
}

void MainWindow::updatesError(const QString& msg)
{
    // At start-up a failed check, for instance without a network, passes without a word.
    if (!silentUpdates)
        QMessageBox::warning(this, "Errore nella ricerca di aggiornamenti", msg, QMessageBox::Ok);
    disconnectUpdateSignals();
}

// ---- dialogs ----

bool MainWindow::runNewFileDialog(RegxDocument* newDocument)
{
    // The wizard works on the caller's document and does not own it: on false the caller has to
    // delete it.
    NewFileDialog wizard(newDocument, this);
    return wizard.exec() == QDialog::Accepted;
}

void MainWindow::runOptionsDialog()
{
    OptionsDialog dialog(this);
    // Connected before exec(), which returns only after accepted has been emitted, so the new
    // options are applied by the time this method ends.
    connect(&dialog, &QDialog::accepted, this, &MainWindow::optionsAccepted);
    dialog.exec();
}

bool MainWindow::runFileInfoDialog()
{
    FileInfoDialog dialog(this);
    dialog.setDoc(document);
    return dialog.exec() == QDialog::Accepted;
}

void MainWindow::runAboutDialog()
{
    AboutDialog dialog(nullptr);
    dialog.exec();
}
