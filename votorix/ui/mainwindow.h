#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "ui_mainwindow.h"

#include <QMainWindow>

class QComboBox;
class QLabel;
class QTimer;
class RegxDocument;
class UpdatesChecker;

// The grade book's one window: the start page or the open document's pages, and the
// document's lifecycle (create, open, save, close, recovery of a left-over working copy).
class MainWindow : public QMainWindow, public Ui::MainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens a .regx file in place of the current document; false when it failed.
    bool open(const QString& path);
    // Both return whether the document is written (or needed no writing).
    bool save();
    bool saveAs();
    int closeFile();
    QString getPassword();
    void recoverCrash();
    // Shows the start page or the document's pages with their tabs and enabled actions.
    void updateUI();

    RegxDocument* currentDocument() const;
    QComboBox* termFilterBox() const;
    QLabel* statusTextLabel() const;

public slots:
    // Before the program is ended from outside: unsaved edits go to the working copy, which
    // the next start offers to recover; a document with nothing to recover leaves nothing
    // behind. A left-over copy whose recovery is still being asked about stays as it is.
    void keepForRecovery();
    void documentChanged();
    void documentSaved();
    void updateView();
    void updatesAvailability(bool isUpdated, const QString& msg);
    void updatesError(const QString& msg);

    void on_actionOpen_triggered();
    void on_openButton_clicked();
    void on_actionCreateFile_triggered();
    void on_createButton_clicked();
    void on_actionSave_triggered();
    void on_actionSaveAs_triggered();
    void on_actionCloseFile_triggered();
    void on_actionExit_triggered();

    void on_tabWidget_currentChanged(int index);
    void on_mainToolBar_sizeChanged(QSize size);
    void on_generalWidget_subjectAdded(QString name);
    void on_generalWidget_subjectEdited(unsigned int index, QString name);
    void on_generalWidget_subjectDeleted(unsigned int index);
    void on_generalWidget_deletedAllSubjects();
    void on_subjectWidget_subjectChanged();

    void on_actionSettings_triggered();
    void on_settingsButton_clicked();
    void on_actionPrint_triggered();
    void on_actionPrintPreview_triggered();
    void on_actionAdobePDF_triggered();
    void on_actionCSV_triggered();
    void on_actionHelp_triggered();
    void on_helpButton_clicked();
    void on_actionInfo_triggered();
    void on_infoButton_clicked();
    void on_actionFileSettings_triggered();
    void on_actionSubjectSettings_triggered();
    void on_actionUpdateCheck_triggered();
    void on_updatesButton_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void optionsAccepted();
    // Unsaved edits go to the working copy shortly after they were made, so that the
    // recovery after a crash finds them.
    void followEdits();
    void writeEditsToWorkingCopy();

private:
    void initUI();
    void applySettings(bool recovered);
    bool offerLeftoverCopies();
    void setAsideUnreadableCopy();
    void setDocument(RegxDocument* newDocument);
    void askPasswordOfRecoveredDocument();
    void connectDocument();
    void deleteDocument();
    void renameTermItems();
    void addSubjectTab(const QString& name);
    void removeSubjectTab(int index);
    void removeSubjectTabs();
    void connectUpdateSignals();
    void disconnectUpdateSignals();
    bool onSubjectTab() const;
    enum class PrintKind { Print, Preview, Pdf };
    void printCurrentPage(PrintKind kind);

    // The dialogs are hooked in here, one method each.
    bool runNewFileDialog(RegxDocument* newDocument);
    void runOptionsDialog();
    bool runFileInfoDialog();
    void runAboutDialog();

    QComboBox* termBox;
    QLabel* statusLabel;
    UpdatesChecker* updatesChecker;
    bool silentUpdates;
    RegxDocument* document;
    QTimer* workingCopyTimer;
};

#endif // MAINWINDOW_H
