/*
 * Runs the options dialog with real widgets and checks what it shows, what it writes to the global
 * settings:: variables and what reaches the settings file and the template folder. A typical test
 * sets some settings or template files first, builds the dialog, which reads them, then finds
 * widgets by object name, works them, and compares the globals, labels or table afterwards. Clicks
 * that open a modal dialog block until it is closed, so the answers are queued on a ModalAnswerer
 * before the click. The globals, the settings file and the template folder are shared by the whole
 * process, so init() puts them back before each run.
 */
#include "dialogtestsupport.h"
#include "optionsdialog.h"
#include "plot.h"
#include "settingsmanager.h"
#include "templatedialog.h"
#include "templatesmanager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QToolButton>

#include <cerrno>
#include <cstring>

namespace {

// Builds the expected text from the running system's own strerror(), so the tests that quote an
// error hold in whatever language the C library answers. That text comes in the locale's 8-bit
// encoding, hence fromLocal8Bit.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QDoubleSpinBox* spin(QWidget* dialog, const QString& name)
{
    // The temporary byte array lives until the end of this full expression, so the pointer is
    // valid for the lookup but must not be kept in a variable.
    return child<QDoubleSpinBox>(dialog, name.toLatin1().constData());
}

QLabel* label(QWidget* dialog, const char* name)
{
    return child<QLabel>(dialog, name);
}

QPushButton* button(QWidget* dialog, const char* name)
{
    return child<QPushButton>(dialog, name);
}

// Returns the names in the order shown, top to bottom, so comparing the list also checks the
// sorting. Each row must have an item in column 0, because item() returns null for an empty cell.
QStringList table_names(QWidget* dialog)
{
    auto* table = child<QTableWidget>(dialog, "tableWidget");
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, 0)->text();
    return names;
}

// Replaces the current selection instead of adding to it, so a test can call it again with another
// set. A name that is not in the table is passed over silently; a mistyped one shows up only in
// the checks that follow.
void select_templates(QWidget* dialog, const QStringList& names)
{
    auto* table = child<QTableWidget>(dialog, "tableWidget");
    table->clearSelection();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (names.contains(table->item(row, 0)->text()))
            table->item(row, 0)->setSelected(true);
    }
}

// Writes a one-subject template and then registers its name, so file and list agree. Tests that
// need an entry without a file call addTemplate() directly instead. A failed QVERIFY here leaves
// only this helper: the failure is recorded and the name is not registered, but the calling test
// runs on.
void make_template(const QString& name)
{
    QDir().mkpath(SettingsManager::localTemplateDir());
    // The name is appended with no separator, so localTemplateDir() has to end in one.
    QFile file(SettingsManager::localTemplateDir() + name + QStringLiteral(".regm"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<sub name=\"Latino\"/>\n");
    TemplatesManager::addTemplate(name, false);
}

bool local_exists(const QString& name)
{
    return QFile::exists(SettingsManager::localTemplateDir() + name + QStringLiteral(".regm"));
}

// Picks a colour in the next colour dialog (or cancels it with an invalid colour).
void pick_colour(ModalAnswerer& answers, const QColor& colour)
{
    // The colour is captured by value because the lambda runs when the dialog opens, after this
    // function has returned.
    answers.dialog<QColorDialog>([colour](QColorDialog* dialog) {
        if (!colour.isValid()) {
            dialog->reject();
            return;
        }
        dialog->setCurrentColor(colour);
        dialog->accept();
    });
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table, and
// the slot of the same name without the suffix then runs once per row. init() is called before
// each of those runs, so rows do not affect one another.
class TestOptionsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void categoriesShownWhole();
    void defaultsShownAndKept();
    void signValues_data();
    void signValues();
    void outOfRangeValueIsClamped();
    void toolbarStyle_data();
    void toolbarStyle();
    void startFile();
    void escapeDropsEveryChange();
    void previewsShowTheStoredValues_data();
    void previewsShowTheStoredValues();
    void closedOptionsReachTheStore();
    void markColours_data();
    void markColours();
    void chartColourAndArea();
    void templateListInReverseOrder();
    void renameTemplate();
    void renameRefusals_data();
    void renameRefusals();
    void renameFailureGivesTheSystemsReason_data();
    void renameFailureGivesTheSystemsReason();
    void deleteReportsEachFailure();
    void createTemplate();
};

void TestOptionsDialog::init()
{
    SettingsManager::restoreDefaults();
    // The temporary QSettings serves only to work out the file's path.
    // closedOptionsReachTheStore() opens the store with the same four arguments, and the two must
    // stay alike or that test could read values left by an earlier run.
    QFile::remove(QSettings(QSettings::IniFormat, QSettings::UserScope, "Votorix", "Votorix").fileName());
    QDir(SettingsManager::localTemplateDir()).removeRecursively();
    TemplatesManager::reset();
    TemplatesManager::loadTemplatesList();
    // Emptied after the load, so that the table holds only what a test adds itself. Tests compare
    // the whole list of names and would fail on an extra entry.
    TemplatesManager::templateMap.clear();
}

// Checks the untouched dialog, then accepts it and checks that nothing has drifted. The minus
// values change sign on the way: -0.5 in settings::twominus is shown as 0.5 behind a "-" prefix,
// and has to come back as -0.5.
void TestOptionsDialog::defaultsShownAndKept()
{
    OptionsDialog dialog;
    QCOMPARE(spin(&dialog, "doubleSpinBox")->value(), 0.5);
    QCOMPARE(spin(&dialog, "doubleSpinBox_2")->value(), 0.25);
    QCOMPARE(spin(&dialog, "doubleSpinBox_3")->value(), 0.25);
    QCOMPARE(spin(&dialog, "doubleSpinBox_4")->value(), 0.5);
    QCOMPARE(spin(&dialog, "doubleSpinBox_5")->value(), 0.6);
    QCOMPARE(spin(&dialog, "doubleSpinBox_4")->prefix(), QStringLiteral("-"));
    QCOMPARE(label(&dialog, "label_11")->text(), QStringLiteral("7+   = 7,25"));
    QVERIFY(child<QCheckBox>(&dialog, "checkBox_3")->isChecked());
    // These three restore a default colour, so they stay disabled while the colour is the default
    // one.
    QVERIFY(!button(&dialog, "pushButton_7")->isEnabled());
    QVERIFY(!button(&dialog, "pushButton_12")->isEnabled());
    QVERIFY(!button(&dialog, "pushButton_13")->isEnabled());
    QCOMPARE(label(&dialog, "label_4")->styleSheet(), QStringLiteral("color: #ff0000;"));
    QCOMPARE(label(&dialog, "label_15")->styleSheet(), QStringLiteral("color: #00aa00;"));

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    button(&dialog, "pushButton_3")->click();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(settings::twoplus, 0.5);
    QCOMPARE(settings::oneplus, 0.25);
    QCOMPARE(settings::oneminus, -0.25);
    QCOMPARE(settings::twominus, -0.5);
    QCOMPARE(settings::slash, 0.6);
    QCOMPARE(settings::toolbar, 3);
    QVERIFY(settings::checkupdates);
}

// Each preview is the example mark with the value applied: 5 + 0.9 gives 5,9 and 8 - 0.1 gives
// 7,9. The label numbers do not follow the box numbers: doubleSpinBox_3 goes with label_13 and
// doubleSpinBox_4 with label_12.
void TestOptionsDialog::signValues_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("previewLabel");
    QTest::addColumn<QString>("preview");
    QTest::newRow("++") << "doubleSpinBox" << 0.9 << "label_10" << "5++  = 5,9";
    QTest::newRow("+") << "doubleSpinBox_2" << 0.5 << "label_11" << "7+   = 7,5";
    QTest::newRow("-") << "doubleSpinBox_3" << 0.1 << "label_13" << "8-   = 7,9";
    QTest::newRow("- -") << "doubleSpinBox_4" << 0.6 << "label_12" << "4--  = 3,4";
    QTest::newRow("/") << "doubleSpinBox_5" << 0.75 << "label_14" << "6/7  = 6,75";
}

void TestOptionsDialog::signValues()
{
    QFETCH(QString, box);
    QFETCH(double, value);
    QFETCH(QString, previewLabel);
    QFETCH(QString, preview);
    OptionsDialog dialog;
    spin(&dialog, box)->setValue(value);
    QCOMPARE(label(&dialog, previewLabel.toLatin1().constData())->text(), preview);
    button(&dialog, "pushButton_3")->click();

    // Keyed by box name, with the minus values negated back to what the box shows. All five are
    // compared, so a value written to the wrong setting is caught as well as one that is lost.
    const QMap<QString, double> stored{ { "doubleSpinBox", settings::twoplus },
                                        { "doubleSpinBox_2", settings::oneplus },
                                        { "doubleSpinBox_3", -settings::oneminus },
                                        { "doubleSpinBox_4", -settings::twominus },
                                        { "doubleSpinBox_5", settings::slash } };
    const QMap<QString, double> defaults{ { "doubleSpinBox", 0.5 },
                                          { "doubleSpinBox_2", 0.25 },
                                          { "doubleSpinBox_3", 0.25 },
                                          { "doubleSpinBox_4", 0.5 },
                                          { "doubleSpinBox_5", 0.6 } };
    for (const QString& name : defaults.keys())
        QCOMPARE(stored.value(name), name == box ? value : defaults.value(name));
    QVERIFY(settings::oneminus < 0);
    QVERIFY(settings::twominus < 0);
}

// The boxes limit what they are given: 2.0 becomes the maximum 0.9, and -0.1, shown as 0.1,
// becomes the minimum 0.4. Accepting writes the limited values back, so the stored settings change
// although nobody touched a box.
void TestOptionsDialog::outOfRangeValueIsClamped()
{
    settings::twoplus = 2.0;
    settings::twominus = -0.1;
    OptionsDialog dialog;
    QCOMPARE(spin(&dialog, "doubleSpinBox")->value(), 0.9);
    QCOMPARE(spin(&dialog, "doubleSpinBox_4")->value(), 0.4);
    button(&dialog, "pushButton_3")->click();
    QCOMPARE(settings::twoplus, 0.9);
    QCOMPARE(settings::twominus, -0.4);
}

// The stored numbers are Qt::ToolButtonStyle values, and the chooser lists three of them in its
// own order: 3, 2, 0. The styles 1 and 4 have no entry, so the index is -1 and accepting stores 0,
// icon only.
void TestOptionsDialog::toolbarStyle_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("closingValue");
    QTest::newRow("text under") << 3 << 0 << 3;
    QTest::newRow("text beside") << 2 << 1 << 2;
    QTest::newRow("icon only") << 0 << 2 << 0;
    QTest::newRow("text only: no entry") << 1 << -1 << 0;
    QTest::newRow("follow style: no entry") << 4 << -1 << 0;
}

void TestOptionsDialog::toolbarStyle()
{
    QFETCH(int, stored);
    QFETCH(int, index);
    QFETCH(int, closingValue);
    settings::toolbar = stored;
    OptionsDialog dialog;
    QCOMPARE(child<QComboBox>(&dialog, "toolbarChooser")->currentIndex(), index);
    // With index -1 all three comparisons expect false, so no sample button is enabled.
    QCOMPARE(child<QToolButton>(&dialog, "textUnderButton")->isEnabled(), index == 0);
    QCOMPARE(child<QToolButton>(&dialog, "textBesideButton")->isEnabled(), index == 1);
    QCOMPARE(child<QToolButton>(&dialog, "onlyIconButton")->isEnabled(), index == 2);
    button(&dialog, "pushButton_3")->click();
    QCOMPARE(settings::toolbar, closingValue);
}

void TestOptionsDialog::startFile()
{
    settings::startfile = QStringLiteral("/home/pupil/voti.regx");
    {
        OptionsDialog dialog;
        auto* box = child<QCheckBox>(&dialog, "checkBox");
        auto* path = child<QLineEdit>(&dialog, "lineEdit");
        QVERIFY(box->isChecked());
        QVERIFY(path->isEnabled());
        QCOMPARE(path->text(), settings::startfile);
        path->setText(QStringLiteral("/altro.regx"));
        box->setChecked(false);
        QVERIFY(!path->isEnabled());
        QVERIFY(!button(&dialog, "pushButton")->isEnabled());
        // Ticking the box again brings back the stored path, not the text typed before it was
        // cleared: "/altro.regx" is gone.
        box->setChecked(true);
        QCOMPARE(path->text(), QStringLiteral("/home/pupil/voti.regx"));
        // Accepting with the box clear empties settings::startfile. The scope then ends, so the
        // second dialog is built from the emptied setting.
        box->setChecked(false);
        button(&dialog, "pushButton_3")->click();
    }
    QVERIFY(settings::startfile.isEmpty());
    OptionsDialog reopened;
    QVERIFY(!child<QCheckBox>(&reopened, "checkBox")->isChecked());
    QVERIFY(!child<QLineEdit>(&reopened, "lineEdit")->isEnabled());
}

void TestOptionsDialog::escapeDropsEveryChange()
{
    // Both colours differ from the defaults on purpose. Otherwise the two restore buttons clicked
    // below would be disabled, and click() does nothing on a disabled button.
    const QColor chart("#336699");
    const QColor passing("#117711");
    settings::chartcolor = chart;
    settings::suffcolor = passing;
    OptionsDialog dialog;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    spin(&dialog, "doubleSpinBox_4")->setValue(0.8);
    child<QCheckBox>(&dialog, "checkBox_3")->setChecked(false);
    child<QCheckBox>(&dialog, "checkBox_5")->setChecked(false);
    button(&dialog, "pushButton_7")->click();
    button(&dialog, "pushButton_13")->click();
    ModalAnswerer answers;
    pick_colour(answers, QColor("#aa00aa"));
    button(&dialog, "pushButton_10")->click();
    QVERIFY(answers.done());
    // The colour has already changed in the settings while the dialog is still open, so Escape has
    // something to take back. The spin box and the update check are different: they are expected
    // to reach the settings only on accepting.
    QCOMPARE(settings::chartcolor, settings::default_chartcolor);

    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(settings::twominus, -0.5);
    QVERIFY(settings::checkupdates);
    // Colours and the chart area are shown at once, and taken back with the rest.
    QVERIFY(settings::showarea);
    QCOMPARE(settings::chartcolor, chart);
    QCOMPARE(settings::suffcolor, passing);
    QCOMPARE(settings::insuffcolor, settings::default_insuffcolor);
}

void TestOptionsDialog::previewsShowTheStoredValues_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("previews");
    QTest::newRow("defaults") << QList<double>{ 0.5, 0.25, -0.25, -0.5, 0.6 }
                              << QStringList{ "5++  = 5,5", "7+   = 7,25", "4--  = 3,5", "8-   = 7,75", "6/7  = 6,6" };
    QTest::newRow("stored") << QList<double>{ 0.75, 0.3, -0.2, -0.7, 0.8 }
                            << QStringList{ "5++  = 5,75", "7+   = 7,3", "4--  = 3,3", "8-   = 7,8", "6/7  = 6,8" };
}

void TestOptionsDialog::previewsShowTheStoredValues()
{
    QFETCH(QList<double>, values);
    QFETCH(QStringList, previews);
    settings::twoplus = values.at(0);
    settings::oneplus = values.at(1);
    settings::oneminus = values.at(2);
    settings::twominus = values.at(3);
    settings::slash = values.at(4);
    OptionsDialog dialog;
    QStringList shown;
    for (const char* name : { "label_10", "label_11", "label_12", "label_13", "label_14" })
        shown << label(&dialog, name)->text();
    QCOMPARE(shown, previews);
}

// Closing the window counts as accepting, unlike Escape. The lambda on accepted() is the one place
// here that saves, so the values can be in the file only if close() led to that signal.
void TestOptionsDialog::closedOptionsReachTheStore()
{
    settings::startfile = QStringLiteral("/scuola/primo.regx");
    {
        OptionsDialog dialog;
        spin(&dialog, "doubleSpinBox_4")->setValue(0.6);
        spin(&dialog, "doubleSpinBox_5")->setValue(0.75);
        child<QComboBox>(&dialog, "toolbarChooser")->setCurrentIndex(2);
        child<QCheckBox>(&dialog, "checkBox_3")->setChecked(false);
        // The main window saves on accepted(); do as it does.
        QObject::connect(&dialog, &QDialog::accepted, [] { SettingsManager::saveSettings(); });
        dialog.close();
    }
    QSettings store(QSettings::IniFormat, QSettings::UserScope, "Votorix", "Votorix");
    QCOMPARE(store.value("minusminus").toDouble(), -0.6);
    QCOMPARE(store.value("slash").toDouble(), 0.75);
    QCOMPARE(store.value("toolbar").toInt(), 0);
    QCOMPARE(store.value("checkupdates").toBool(), false);
    QCOMPARE(store.value("startfile").toString(), QStringLiteral("/scuola/primo.regx"));

    // The globals still hold the new values at this point. Going back to the defaults first makes
    // the checks below prove that loadSettings() read them from the store.
    SettingsManager::restoreDefaults();
    SettingsManager::loadSettings();
    QCOMPARE(settings::twominus, -0.6);
    QCOMPARE(settings::slash, 0.75);
    QCOMPARE(settings::toolbar, 0);
    QVERIFY(!settings::checkupdates);
}

void TestOptionsDialog::markColours_data()
{
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QString>("reset");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<bool>("passing");
    QTest::newRow("failing marks") << "pushButton_10" << "pushButton_12" << "label_4" << false;
    QTest::newRow("passing marks") << "pushButton_11" << "pushButton_13" << "label_15" << true;
}

void TestOptionsDialog::markColours()
{
    QFETCH(QString, chooser);
    QFETCH(QString, reset);
    QFETCH(QString, sample);
    QFETCH(bool, passing);
    // A reference, so each comparison below sees the setting as it is after the latest click. The
    // fallback is a copy and stays fixed.
    QColor& colour = passing ? settings::suffcolor : settings::insuffcolor;
    const QColor fallback = passing ? settings::default_suffcolor : settings::default_insuffcolor;
    OptionsDialog dialog;
    QPushButton* choose = button(&dialog, chooser.toLatin1().constData());
    QPushButton* restore = button(&dialog, reset.toLatin1().constData());
    QLabel* text = label(&dialog, sample.toLatin1().constData());

    ModalAnswerer answers;
    pick_colour(answers, fallback);          // the current colour: nothing changes
    pick_colour(answers, QColor());          // cancelled
    // 18, 52 and 86 are 12, 34 and 56 in hexadecimal, which gives #123456. The alpha of 100 must
    // be dropped: the stored colour is expected to be opaque, with alpha 255.
    pick_colour(answers, QColor(18, 52, 86, 100));
    choose->click();
    // Choosing the colour already in use must not count as a change, so there is still nothing to
    // restore.
    QVERIFY(!restore->isEnabled());
    choose->click();
    QCOMPARE(colour, fallback);
    choose->click();
    QVERIFY(answers.done());
    QVERIFY(answers.unexpected.isEmpty());
    QCOMPARE(colour, QColor("#123456"));
    QCOMPARE(colour.alpha(), 255);
    QCOMPARE(text->styleSheet(), QStringLiteral("color: #123456;"));
    QVERIFY(restore->isEnabled());

    restore->click();
    QCOMPARE(colour, fallback);
    QCOMPARE(text->styleSheet(), QStringLiteral("color: ") + fallback.name() + QStringLiteral(";"));
    QVERIFY(!restore->isEnabled());
}

void TestOptionsDialog::chartColourAndArea()
{
    OptionsDialog dialog;
    auto* plot = child<Plot>(&dialog, "optionsPlot");
    QCOMPARE(plot->graphCount(), 1);
    QCOMPARE(plot->graph(0)->data()->size(), 7);
    QCOMPARE(plot->getTitle(), QStringLiteral("Grafico di Esempio"));

    ModalAnswerer answers;
    pick_colour(answers, QColor("#336699"));
    button(&dialog, "pushButton_5")->click();
    QCOMPARE(answers.titles, QStringList{ "Seleziona un colore per i grafici:" });
    QCOMPARE(settings::chartcolor, QColor("#336699"));
    QCOMPARE(plot->graph(0)->pen().color(), QColor("#336699"));
    QVERIFY(button(&dialog, "pushButton_7")->isEnabled());

    // The setting and the example chart follow the box at once, without the dialog being accepted.
    child<QCheckBox>(&dialog, "checkBox_5")->setChecked(false);
    QVERIFY(!settings::showarea);
    QCOMPARE(plot->graph(0)->brush().style(), Qt::NoBrush);

    button(&dialog, "pushButton_7")->click();
    QCOMPARE(settings::chartcolor, settings::default_chartcolor);
    QCOMPARE(plot->graph(0)->pen().color(), settings::default_chartcolor);
    QVERIFY(!button(&dialog, "pushButton_7")->isEnabled());
}

void TestOptionsDialog::templateListInReverseOrder()
{
    make_template("Alfa");
    make_template("beta");
    make_template("Gamma");
    OptionsDialog dialog;
    // The order is descending and case-sensitive. Capitals sort before small letters, so ascending
    // is Alfa, Gamma, beta; ignoring case would have put Gamma first here.
    QCOMPARE(table_names(&dialog), (QStringList{ "beta", "Gamma", "Alfa" }));
    QVERIFY(button(&dialog, "pushButton_4")->isEnabled());
    QVERIFY(!button(&dialog, "pushButton_6")->isEnabled());
    select_templates(&dialog, { "Alfa" });
    QVERIFY(button(&dialog, "pushButton_6")->isEnabled());
    QVERIFY(button(&dialog, "pushButton_8")->isEnabled());
    QVERIFY(button(&dialog, "pushButton_9")->isEnabled());
    // Deleting works on several templates at once, but editing and renaming need exactly one, so
    // their buttons go off with a second row selected.
    select_templates(&dialog, { "Alfa", "beta" });
    QVERIFY(button(&dialog, "pushButton_6")->isEnabled());
    QVERIFY(!button(&dialog, "pushButton_8")->isEnabled());
    QVERIFY(!button(&dialog, "pushButton_9")->isEnabled());
}

void TestOptionsDialog::renameTemplate()
{
    make_template("Vecchio");
    OptionsDialog dialog;
    select_templates(&dialog, { "Vecchio" });
    ModalAnswerer answers;
    QString label;
    // Capturing the local by reference is fine because click() returns only once the input dialog
    // has closed. The variable hides the label() helper for the rest of this function.
    answers.dialog<QInputDialog>([&label](QInputDialog* input) {
        label = input->labelText();
        QCOMPARE(input->textValue(), QStringLiteral("Vecchio"));
        input->setTextValue(QStringLiteral("Nuovo"));
        input->accept();
    });
    button(&dialog, "pushButton_9")->click();
    QCOMPARE(answers.titles, QStringList{ "Rinomina Vecchio" });
    QCOMPARE(label, QStringLiteral("Inserisci il nuovo nome per il modello 'Vecchio'"));
    QCOMPARE(table_names(&dialog), QStringList{ "Nuovo" });
    QVERIFY(local_exists("Nuovo"));
    QVERIFY(!local_exists("Vecchio"));
}

// Names are compared without regard to case, so "VECCHIO" clashes even with the template being
// renamed, and "altro" with "Altro". An empty message means that no message box may appear.
void TestOptionsDialog::renameRefusals_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("same name in another case") << "VECCHIO" << "Il modelllo VECCHIO esiste già!";
    QTest::newRow("other template") << "altro" << "Il modelllo altro esiste già!";
    QTest::newRow("leaves the directory") << "../Fuori" << TemplateDialog::invalidNameText();
    QTest::newRow("absolute") << "/tmp/Fuori" << TemplateDialog::invalidNameText();
    QTest::newRow("empty template entry") << "Modello Vuoto" << "Il modello non può avere questo nome!!";
    QTest::newRow("new template entry") << "Crea un nuovo modello..." << "Il modello non può avere questo nome!!";
    QTest::newRow("cancelled or empty") << "" << "";
}

void TestOptionsDialog::renameRefusals()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    make_template("Vecchio");
    make_template("Altro");
    OptionsDialog dialog;
    select_templates(&dialog, { "Vecchio" });
    ModalAnswerer answers;
    answers.dialog<QInputDialog>([answer](QInputDialog* input) {
        input->setTextValue(answer);
        input->accept();
    });
    // Queued only when a message is due, since done() below also has to hold for the row where
    // none is shown.
    if (!message.isEmpty())
        answers.box();
    button(&dialog, "pushButton_9")->click();
    QVERIFY(answers.done());
    QCOMPARE(answers.texts, message.isEmpty() ? QStringList() : QStringList{ message });
    QCOMPARE(table_names(&dialog), (QStringList{ "Vecchio", "Altro" }));
    QVERIFY(local_exists("Vecchio"));
    // Still two files means that nothing was added and nothing left the folder: a rename to
    // "../Fuori" that went through would leave one.
    QCOMPARE(QDir(SettingsManager::localTemplateDir()).entryList(QDir::Files).size(), 2);
}

// Each row makes the rename itself fail after the name has been accepted. The first renames an
// entry that was registered without a file, the second aims at a path already taken.
void TestOptionsDialog::renameFailureGivesTheSystemsReason_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<int>("error");
    QTest::newRow("its file gone") << "Senza file" << ENOENT;
    // By a folder of that name, which the list does not show.
    QTest::newRow("new name taken on disk") << "Vecchio" << EEXIST;
}

void TestOptionsDialog::renameFailureGivesTheSystemsReason()
{
    QFETCH(QString, oldName);
    QFETCH(int, error);
    make_template("Vecchio");
    TemplatesManager::addTemplate("Senza file", false);
    if (error == EEXIST)
        QVERIFY(QDir().mkpath(SettingsManager::localTemplateDir() + QStringLiteral("Nuovo.regm")));
    OptionsDialog dialog;
    select_templates(&dialog, { oldName });
    ModalAnswerer answers;
    answers.dialog<QInputDialog>([](QInputDialog* input) {
        input->setTextValue(QStringLiteral("Nuovo"));
        input->accept();
    });
    answers.box();
    button(&dialog, "pushButton_9")->click();
    QVERIFY(answers.done());
    QCOMPARE(answers.texts, QStringList{ "Impossibile rinominare il modello \"" + oldName + "\".\n" + reason(error) });
    // After a failure the list must still show the old name, in step with the disk.
    QCOMPARE(table_names(&dialog), (QStringList{ "Vecchio", "Senza file" }));
    QVERIFY(local_exists("Vecchio"));
}

// One failure must not stop the rest. "Uno" and "Senza file" are deleted together; only the second
// has no file, so exactly one box appears, "Uno" is gone and the entry that failed stays in the
// list.
void TestOptionsDialog::deleteReportsEachFailure()
{
    make_template("Uno");
    make_template("Due");
    TemplatesManager::addTemplate("Senza file", false);
    OptionsDialog dialog;
    select_templates(&dialog, { "Uno", "Senza file" });
    ModalAnswerer answers;
    answers.box();
    button(&dialog, "pushButton_6")->click();
    QVERIFY(answers.done());
    QCOMPARE(answers.titles, QStringList{ "Errore" });
    QCOMPARE(answers.texts, QStringList{ "Impossibile eliminare il template \"Senza file\".\n" + reason(ENOENT) });
    QCOMPARE(table_names(&dialog), (QStringList{ "Senza file", "Due" }));
    QVERIFY(!local_exists("Uno"));
    QVERIFY(local_exists("Due"));
}

// Creates a template through the editor and then edits it, using one ModalAnswerer for both. In
// the editor, lineEdit holds the name, lineEdit_2 a subject, pushButton adds that subject and
// pushButton_4 finishes.
void TestOptionsDialog::createTemplate()
{
    OptionsDialog dialog;
    ModalAnswerer answers;
    answers.dialog<TemplateDialog>([](TemplateDialog* editor) {
        editor->findChild<QLineEdit*>("lineEdit")->setText(QStringLiteral("Mio"));
        editor->findChild<QLineEdit*>("lineEdit_2")->setText(QStringLiteral("Latino"));
        editor->findChild<QPushButton*>("pushButton")->click();
        editor->findChild<QPushButton*>("pushButton_4")->click();
    });
    button(&dialog, "pushButton_4")->click();
    QVERIFY(answers.done());
    QCOMPARE(table_names(&dialog), QStringList{ "Mio" });

    select_templates(&dialog, { "Mio" });
    answers.dialog<TemplateDialog>([](TemplateDialog* editor) {
        // The name is fixed while editing; changing it is left to the rename button.
        QVERIFY(!editor->findChild<QLineEdit*>("lineEdit")->isEnabled());
        QCOMPARE(editor->subjects(), QStringList{ "Latino" });
        editor->findChild<QLineEdit*>("lineEdit_2")->setText(QStringLiteral("Greco"));
        editor->findChild<QPushButton*>("pushButton")->click();
        editor->findChild<QPushButton*>("pushButton_4")->click();
    });
    button(&dialog, "pushButton_8")->click();
    QVERIFY(answers.done());
    // The titles pile up over both dialogs, so index 1 is the edit. value() gives an empty string
    // if there was no second dialog, which fails the comparison instead of aborting as at() could.
    QCOMPARE(answers.titles.value(1), QStringLiteral("Mio"));
    // Read back from the file, so the edit must have been saved, with the new subject after the
    // old one.
    QCOMPARE(TemplatesManager::readSubjects(TemplatesManager::templateFile("Mio")), (QStringList{ "Latino", "Greco" }));
}

// The category list shows every name whole, with no scrolling sideways.
void TestOptionsDialog::categoriesShownWhole()
{
    OptionsDialog dialog;
    // The list gets its final geometry only once it is shown and pending events are handled. A
    // scroll bar in a hidden window also reports itself as not visible, so without this the last
    // check would prove nothing.
    dialog.show();
    QApplication::processEvents();
    auto* list = dialog.findChild<QListWidget*>("listWidget");
    QVERIFY(list);
    for (int row = 0; row < list->count(); ++row) {
        const QRect item = list->visualItemRect(list->item(row));
        // Item and viewport rectangles share the viewport's coordinates. contains() looks at
        // height as well as width, so a row cut off at the bottom fails too, although the message
        // gives only the width.
        QVERIFY2(list->viewport()->rect().contains(item),
                 qPrintable(QString("\"%1\" needs %2 of %3 pixels")
                                .arg(list->item(row)->text()).arg(item.right()).arg(list->viewport()->width())));
    }
    QVERIFY(!list->horizontalScrollBar()->isVisible());
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included here, after the declaration, for the program to link.
DIALOG_TEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
