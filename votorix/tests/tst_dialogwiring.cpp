// The main window's commands open the dialogs and take their results.

#include "aboutdialog.h"
#include "dialogtestsupport.h"
#include "fileinfodialog.h"
#include "mainwindow.h"
#include "newfiledialog.h"
#include "optionsdialog.h"
#include "profdialog.h"
#include "regxdocument.h"
#include "settingsmanager.h"
#include "subjectwidget.h"
#include "templatesmanager.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

namespace {

// Finds the button by its Qt object name anywhere below the dialog. A failed QVERIFY2 records the
// failure and returns from this helper only, so the calling lambda carries on with its next step.
void click(QWidget* dialog, const char* name)
{
    auto* button = dialog->findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(button, name);
    button->click();
}

// Writes one template file that a later addTemplate() call can pick up by the same name. The
// directory is created first because init() removes it, and the name is appended without a
// separator, so localTemplateDir() has to end with one. The file is closed when the function
// returns.
void make_template(const QString& name, const QByteArray& content)
{
    QDir().mkpath(SettingsManager::localTemplateDir());
    QFile file(SettingsManager::localTemplateDir() + name + QStringLiteral(".regm"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

// Qt Test runs init() and cleanup() around every test slot, so each test starts with default
// settings, no local templates and a new main window.
class TestDialogWiring : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createRunsTheWizard();
    void rejectedWizardKeepsNoDocument();
    void fileSettingsEditOwnerAndPassword();
    void optionsAreSavedOnClose();
    void aboutBoxOpens();
    void subjectSettingsChangeTheTeacherType();

private:
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ModalAnswerer> answers;
};

void TestDialogWiring::init()
{
    // The defaults are saved with update checks off before the window is built, so the stored
    // settings and the ones in memory agree by then.
    SettingsManager::restoreDefaults();
    settings::checkupdates = false;
    SettingsManager::saveSettings();
    QDir(SettingsManager::localTemplateDir()).removeRecursively();
    TemplatesManager::reset();
    // The answerer exists before the window and is released after it, so it is in place for the
    // window's whole life.
    answers = std::make_unique<ModalAnswerer>();
    window = std::make_unique<MainWindow>();
    // Only the templates that a test makes are listed, whatever lies next to the program.
    TemplatesManager::loadTemplatesList();
    TemplatesManager::templateMap.clear();
}

void TestDialogWiring::cleanup()
{
    // Tests leave modified documents behind. Marking the document Saved means the window is not
    // destroyed with unsaved changes in it.
    if (window && window->currentDocument())
        window->currentDocument()->setStatus(Saved);
    window.reset();
    // Checked only after the window is gone, so that dialogs raised while it closes are covered
    // too.
    QVERIFY(answers->unexpected.isEmpty());
    answers.reset();
}

void TestDialogWiring::createRunsTheWizard()
{
    make_template("Liceo Biennio", "<sub name=\"Latino\"/>\n<sub name=\"Greco\"/>\n");
    TemplatesManager::addTemplate("Liceo Biennio", false);
    // The answer is queued before the action is triggered, because the wizard has to be handled
    // while trigger() is still running.
    answers->dialog<NewFileDialog>([](NewFileDialog* wizard) {
        // The wizard preselects the template: init() emptied the map, so this is the only entry.
        QCOMPARE(wizard->findChild<QComboBox*>("comboBox")->currentText(), QStringLiteral("Liceo Biennio"));
        click(wizard, "pushButton_4");
        wizard->findChild<QLineEdit*>("lineEdit")->setText(QStringLiteral("Giulia"));
        click(wizard, "pushButton");
    });
    window->actionCreateFile->trigger();
    QVERIFY(answers->done());
    RegxDocument* doc = window->currentDocument();
    QVERIFY(doc);
    QCOMPARE(doc->docOwner()->name(), QStringLiteral("Giulia"));
    // The template's name becomes the owner's school.
    QCOMPARE(doc->docOwner()->school(), QStringLiteral("Liceo Biennio"));
    QCOMPARE(doc->subjectsCount(), 2);
    // Two subjects give three tabs, because one tab does not belong to a subject.
    QCOMPARE(window->tabWidget->count(), 3);
}

void TestDialogWiring::rejectedWizardKeepsNoDocument()
{
    answers->dialog<NewFileDialog>([](NewFileDialog* wizard) { click(wizard, "pushButton_2"); });
    window->actionCreateFile->trigger();
    QVERIFY(answers->done());
    QVERIFY(!window->currentDocument());
    QCOMPARE(window->stackedWidget->currentIndex(), 0);
}

void TestDialogWiring::fileSettingsEditOwnerAndPassword()
{
    // No template exists here, and the wizard still has to deliver a document.
    answers->dialog<NewFileDialog>([](NewFileDialog* wizard) {
        click(wizard, "pushButton_4");
        click(wizard, "pushButton");
    });
    window->actionCreateFile->trigger();
    RegxDocument* doc = window->currentDocument();
    QVERIFY(doc);

    // The new document has no protection, so no old password is typed. Index 1 of termBox stands
    // for TwoQuadrimesters.
    answers->dialog<FileInfoDialog>([](FileInfoDialog* dialog) {
        dialog->findChild<QLineEdit*>("newPasswordField")->setText(QStringLiteral("segreto"));
        dialog->findChild<QLineEdit*>("repeatPasswordField")->setText(QStringLiteral("segreto"));
        click(dialog, "changePasswordBtn");
        dialog->findChild<QComboBox*>("termBox")->setCurrentIndex(1);
        click(dialog, "pushButton");
    });
    window->actionFileSettings->trigger();
    QVERIFY(answers->done());
    QVERIFY(doc->hasProtection());
    QVERIFY(doc->checkPassword(QStringLiteral("segreto")));
    QCOMPARE(doc->docOwner()->termType(), TwoQuadrimesters);
    QVERIFY(doc->isChanged());
    QVERIFY(window->isWindowModified());
}

void TestDialogWiring::optionsAreSavedOnClose()
{
    answers->dialog<OptionsDialog>([](OptionsDialog* dialog) {
        // The spin box takes the size of the deduction and the setting holds it negated: 0.7
        // becomes -0.7.
        dialog->findChild<QDoubleSpinBox*>("doubleSpinBox_4")->setValue(0.7);
        dialog->findChild<QComboBox*>("toolbarChooser")->setCurrentIndex(2);
        click(dialog, "pushButton_3");
    });
    window->actionSettings->trigger();
    QVERIFY(answers->done());
    QCOMPARE(settings::twominus, -0.7);
    QCOMPARE(window->mainToolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // A separate QSettings object reads the values back. The toolbar entry holds the Qt button
    // style, where icon only is 0, and not the chooser's index 2.
    QSettings store(QSettings::IniFormat, QSettings::UserScope, "Votorix", "Votorix");
    QCOMPARE(store.value("minusminus").toDouble(), -0.7);
    QCOMPARE(store.value("toolbar").toInt(), 0);
}

void TestDialogWiring::aboutBoxOpens()
{
    answers->dialog<AboutDialog>([](AboutDialog* dialog) {
        QVERIFY(!dialog->parentWidget());
        dialog->close();
    });
    window->actionInfo->trigger();
    QVERIFY(answers->done());
    QCOMPARE(answers->titles, QStringList{ "Informazioni" });
}

void TestDialogWiring::subjectSettingsChangeTheTeacherType()
{
    make_template("Scuola", "<sub name=\"Latino\"/>\n");
    TemplatesManager::addTemplate("Scuola", false);
    answers->dialog<NewFileDialog>([](NewFileDialog* wizard) {
        click(wizard, "pushButton_4");
        click(wizard, "pushButton");
    });
    window->actionCreateFile->trigger();
    RegxDocument* doc = window->currentDocument();
    QVERIFY(doc && doc->subjectsCount() == 1);
    // Tab 1 shows subjectAt(0), so the action below works on that subject.
    window->tabWidget->setCurrentIndex(1);
    QVERIFY(window->actionSubjectSettings->isEnabled());

    answers->dialog<ProfDialog>([](ProfDialog* dialog) {
        QCOMPARE(dialog->prof, int(GoodProf));
        dialog->findChild<QComboBox*>("comboBox_2")->setCurrentIndex(1);
        click(dialog, "pushButton");
    });
    window->actionSubjectSettings->trigger();
    QVERIFY(answers->done());
    QCOMPARE(doc->subjectAt(0)->profType(), StrictProf);

    // The second round opens with the type stored by the first, picks the other one and leaves
    // through pushButton_2, which must discard the choice.
    answers->dialog<ProfDialog>([](ProfDialog* dialog) {
        QCOMPARE(dialog->prof, int(StrictProf));
        dialog->findChild<QComboBox*>("comboBox_2")->setCurrentIndex(0);
        click(dialog, "pushButton_2");
    });
    window->actionSubjectSettings->trigger();
    QVERIFY(answers->done());
    QCOMPARE(doc->subjectAt(0)->profType(), StrictProf);
}

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
DIALOG_TEST_MAIN(TestDialogWiring)
#include "tst_dialogwiring.moc"
