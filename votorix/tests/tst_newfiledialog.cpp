/*
 * Drives the dialog that sets up a new document through its real child widgets, from the choice of
 * template, class year and terms on the first page to the owner and password on the second.
 * Choices stay in the widgets until the create button is clicked; then they go into the
 * RegxDocument handed to the dialog, and a refusal or a cancel leaves that document as it was.
 * Tests that need templates write them with make_template() before they build a Wizard, which
 * finds the widgets by object name. Template files and the static template map outlive a single
 * test, so init() empties both. Modal boxes and dialogs block the call that opens them, so their
 * answers are queued beforehand.
 */
#include "dialogtestsupport.h"
#include "newfiledialog.h"
#include "regxdocument.h"
#include "settingsmanager.h"
#include "templatedialog.h"
#include "templatesmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// A separator counts as a row of the combo box and shows up here as an empty string.
QStringList entries(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

bool is_separator(const QComboBox* combo, int index)
{
    // QComboBox has no public query for separators; it marks such an item with this text under the
    // accessible description role.
    return combo->itemData(index, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

// A user template file with these lines, listed in the template map.
void make_template(const QString& name, const QByteArray& content = QByteArray())
{
    const QString path = SettingsManager::localTemplateDir() + name + QStringLiteral(".regm");
    // init() has removed the directory, so it has to exist again before the file can be opened.
    QDir().mkpath(SettingsManager::localTemplateDir());
    QFile file(path);
    // A failing QVERIFY returns from this helper only; the calling test goes on, already marked as
    // failed.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    TemplatesManager::addTemplate(name, false);
}

const QStringList all_years{ "1°", "2°", "3°", "4°", "5°" };

// Holds a document and the dialog that fills it. doc must stay declared before dialog: members are
// built in this order and destroyed in reverse, so the document exists for as long as the dialog
// points to it.
struct Wizard
{
    RegxDocument doc;
    NewFileDialog dialog{ &doc };

    QComboBox* templates() { return child<QComboBox>(&dialog, "comboBox"); }
    // The numbers in the object names do not follow the meaning or the order of the fields:
    // comboBox_3 holds the class years and comboBox_2 the term types. Renaming a widget in the
    // form breaks the lookup here.
    QComboBox* years() { return child<QComboBox>(&dialog, "comboBox_3"); }
    QComboBox* terms() { return child<QComboBox>(&dialog, "comboBox_2"); }
    QDateEdit* date() { return child<QDateEdit>(&dialog, "dateEdit"); }
    QLabel* dateLabel() { return child<QLabel>(&dialog, "label_7"); }
    QCheckBox* noReligion() { return child<QCheckBox>(&dialog, "checkBox"); }
    QCheckBox* noSports() { return child<QCheckBox>(&dialog, "checkBox_2"); }
    QCheckBox* protection() { return child<QCheckBox>(&dialog, "checkBox_3"); }
    QLineEdit* firstName() { return child<QLineEdit>(&dialog, "lineEdit"); }
    QLineEdit* surname() { return child<QLineEdit>(&dialog, "lineEdit_2"); }
    QLineEdit* password() { return child<QLineEdit>(&dialog, "lineEdit_3"); }
    QLineEdit* repeat() { return child<QLineEdit>(&dialog, "lineEdit_4"); }
    QPushButton* back() { return child<QPushButton>(&dialog, "pushButton_3"); }
    QPushButton* next() { return child<QPushButton>(&dialog, "pushButton_4"); }
    QPushButton* create() { return child<QPushButton>(&dialog, "pushButton"); }
    QPushButton* cancel() { return child<QPushButton>(&dialog, "pushButton_2"); }

    // An unknown name gives index -1 and so clears the selection without an error. Selecting the
    // entry that is already current emits no index change, so the dialog does not react.
    void selectTemplate(const QString& name) { templates()->setCurrentIndex(templates()->findText(name)); }
};

} // namespace

class TestNewFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void withoutTemplates();
    void templatesListedDescending();
    void classYearsFollowTemplate_data();
    void classYearsFollowTemplate();
    void yearIsTheShownNumber_data();
    void yearIsTheShownNumber();
    void termEndDates();
    void termEndFollowsTheSchoolYear_data();
    void termEndFollowsTheSchoolYear();
    void createFromTemplate();
    void fixedEntriesAddNothing_data();
    void fixedEntriesAddNothing();
    void navigation();
    void passwordEnabling();
    void protectedDocument();
    void passwordRefusals_data();
    void passwordRefusals();
    void protectionUncheckedAfterTyping();
    void protectionToggleFollowsThePassword_data();
    void protectionToggleFollowsThePassword();
    void newTemplateFromTheCombo();
    void newTemplateRejected();
    void cancelLeavesDocumentUntouched();
    void labelsShownWhole();
};

void TestNewFileDialog::init()
{
    // Both stores are emptied, the files on disk and the static list, since a template left by one
    // test would change the combo box and the preselected entry in the next.
    QDir(SettingsManager::localTemplateDir()).removeRecursively();
    TemplatesManager::reset();
    TemplatesManager::loadTemplatesList();
    // Only the templates that a test makes are listed, whatever lies next to the program.
    TemplatesManager::templateMap.clear();
}

void TestNewFileDialog::withoutTemplates()
{
    Wizard w;
    // With no templates the fixed entries stand alone, without a separator, and the empty template
    // is preselected although it comes second.
    QCOMPARE(entries(w.templates()), (QStringList{ "Crea un nuovo modello...", "Modello Vuoto" }));
    QCOMPARE(w.templates()->currentText(), QStringLiteral("Modello Vuoto"));
    QCOMPARE(entries(w.years()), all_years);
    // The two exclusions act on a template's subjects, so they are off while there is no template
    // to take subjects from.
    QVERIFY(!w.noReligion()->isEnabled());
    QVERIFY(!w.noSports()->isEnabled());
    // The term type is stored as item data, so the code that reads it need not rely on the order
    // of the entries.
    QCOMPARE(w.terms()->itemData(0, Qt::UserRole).toInt(), int(TrimesterPentamester));
    QCOMPARE(w.terms()->itemData(1, Qt::UserRole).toInt(), int(TwoQuadrimesters));
}

void TestNewFileDialog::templatesListedDescending()
{
    make_template("A");
    make_template("B");
    make_template("a");
    Wizard w;
    // The order is descending by character code and respects case: "a" comes before "B", and "B"
    // before "A".
    QCOMPARE(entries(w.templates()), (QStringList{ "a", "B", "A", "", "Crea un nuovo modello...", "Modello Vuoto" }));
    QVERIFY(is_separator(w.templates(), 3));
    // As soon as there are templates, the first one is preselected instead of the empty one.
    QCOMPARE(w.templates()->currentIndex(), 0);
    QVERIFY(w.noReligion()->isEnabled());
    QVERIFY(w.noSports()->isEnabled());
}

void TestNewFileDialog::classYearsFollowTemplate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("years");
    // The class years come from a word in the template's name, found in any case: "biennio" gives
    // the first two years, "triennio" the last three, and neither gives all five.
    QTest::newRow("biennio in small letters") << "Liceo - biennio" << QStringList{ "1°", "2°" };
    QTest::newRow("triennio in capitals") << "ITIS TRIENNIO" << QStringList{ "3°", "4°", "5°" };
    QTest::newRow("both: biennio wins") << "Triennio e Biennio" << QStringList{ "1°", "2°" };
    QTest::newRow("neither") << "Istituto d'Arte" << all_years;
}

void TestNewFileDialog::classYearsFollowTemplate()
{
    QFETCH(QString, name);
    QFETCH(QStringList, years);
    make_template(name);
    make_template("Altro");
    Wizard w;
    // In each row the template under test sorts before "Altro" and is already selected. Moving
    // away first makes the next selection a real change, which the dialog then handles.
    w.selectTemplate("Altro");
    w.selectTemplate(name);
    QCOMPARE(entries(w.years()), years);
    QCOMPARE(w.years()->currentIndex(), 0);
    w.selectTemplate("Modello Vuoto");
    QCOMPARE(entries(w.years()), all_years);
    QVERIFY(!w.noReligion()->isEnabled());
}

void TestNewFileDialog::yearIsTheShownNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("year");
    // The year is the number shown, not the index plus one: with a three-year list index 0 means
    // 3, where counting from the index would give 1.
    QTest::newRow("three-year 3°") << "Liceo Triennio" << 0 << 3;
    QTest::newRow("three-year 4°") << "Liceo Triennio" << 1 << 4;
    QTest::newRow("two-year 2°") << "Liceo Biennio" << 1 << 2;
    QTest::newRow("full 5°") << "Modello Vuoto" << 4 << 5;
}

void TestNewFileDialog::yearIsTheShownNumber()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(int, year);
    make_template("Liceo Triennio");
    make_template("Liceo Biennio");
    Wizard w;
    w.selectTemplate(name);
    w.years()->setCurrentIndex(index);
    // The create button is disabled until the second page has been opened, and click() does
    // nothing on a disabled button. The tests therefore go through this step before they create.
    w.next()->click();
    w.create()->click();
    QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(w.doc.docOwner()->year(), year);
}

void TestNewFileDialog::termEndDates()
{
    // 20 December and 31 January of the school year under way, or of the one beginning from July on.
    const QDate today = QDate::currentDate();
    // The school year changes in July: on 10 March 2025 it began in 2024, so the dates are 20
    // December 2024 and 31 January 2025.
    const int schoolYearStart = today.month() >= 7 ? today.year() : today.year() - 1;
    const QDate trimester(schoolYearStart, 12, 20);
    const QDate quadrimester(schoolYearStart + 1, 1, 31);
    Wizard w;
    QCOMPARE(w.date()->date(), trimester);
    QCOMPARE(w.date()->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    w.terms()->setCurrentIndex(1);
    QCOMPARE(w.dateLabel()->text(), QStringLiteral("Fine del 1° Quadrim.:"));
    QCOMPARE(w.date()->date(), quadrimester);
    // A date set by hand does not survive a change of term type: going back to the first type puts
    // its default date in again.
    w.date()->setDate(QDate(2020, 2, 2));
    w.terms()->setCurrentIndex(0);
    QCOMPARE(w.dateLabel()->text(), QStringLiteral("Fine del Trimestre:"));
    QCOMPARE(w.date()->date(), trimester);

    w.terms()->setCurrentIndex(1);
    w.next()->click();
    w.create()->click();
    QCOMPARE(w.doc.docOwner()->termType(), TwoQuadrimesters);
    QCOMPARE(w.doc.docOwner()->firstTermEnd(), quadrimester);
}

void TestNewFileDialog::termEndFollowsTheSchoolYear_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("trimester");
    QTest::addColumn<QDate>("quadrimester");
    // In January the trimester end lies in the previous calendar year, although the quadrimester
    // end is still to come in this one.
    QTest::newRow("1 January") << QDate(2027, 1, 1) << QDate(2026, 12, 20) << QDate(2027, 1, 31);
    QTest::newRow("15 February") << QDate(2027, 2, 15) << QDate(2026, 12, 20) << QDate(2027, 1, 31);
    QTest::newRow("10 March") << QDate(2025, 3, 10) << QDate(2024, 12, 20) << QDate(2025, 1, 31);
    // This row and the next sit on either side of the change: one day later both dates move on by
    // a full year.
    QTest::newRow("30 June") << QDate(2027, 6, 30) << QDate(2026, 12, 20) << QDate(2027, 1, 31);
    QTest::newRow("1 July") << QDate(2027, 7, 1) << QDate(2027, 12, 20) << QDate(2028, 1, 31);
    QTest::newRow("15 September") << QDate(2025, 9, 15) << QDate(2025, 12, 20) << QDate(2026, 1, 31);
    // The trimester end passed eleven days ago, but the school year is the same, so the date does
    // not jump ahead to the next December.
    QTest::newRow("31 December") << QDate(2026, 12, 31) << QDate(2026, 12, 20) << QDate(2027, 1, 31);
}

void TestNewFileDialog::termEndFollowsTheSchoolYear()
{
    QFETCH(QDate, today);
    QFETCH(QDate, trimester);
    QFETCH(QDate, quadrimester);
    // The day is passed in, so these rows do not depend on the clock, unlike termEndDates().
    QCOMPARE(NewFileDialog::defaultFirstTermEnd(TrimesterPentamester, today), trimester);
    QCOMPARE(NewFileDialog::defaultFirstTermEnd(TwoQuadrimesters, today), quadrimester);
}

void TestNewFileDialog::createFromTemplate()
{
    // The content mixes the awkward cases: two spellings of one subject, an empty line, a Windows
    // line end, a bare ampersand that strict XML would refuse, surrounding blanks, a blank name
    // and one that is too long.
    make_template("Liceo Classico - Biennio",
                  "<sub name=\"Religione\"/>\n<sub name=\"religione\"/>\n<sub name=\"Ed. Fisica\"/>\n\n"
                  "<sub name=\"Matematica\"/>\r\n<sub name=\"Storia & Geografia\"/>\n<sub name=\"Filosofia  \"/>\n"
                  "<sub name=\"  \"/>\n<sub name=\"Laboratorio di Scienze e Tecnologie Chimiche e Microbiologiche\"/>\n");
    Wizard w;
    QCOMPARE(w.templates()->currentText(), QStringLiteral("Liceo Classico - Biennio"));
    // Leaves out "Religione" in exactly this spelling; the lower-case "religione" stays in the
    // result. The other box is not ticked, so "Ed. Fisica" stays too.
    w.noReligion()->setChecked(true);
    w.years()->setCurrentIndex(1);
    w.next()->click();
    w.firstName()->setText(QStringLiteral(" Mario  "));
    w.surname()->setText(QStringLiteral("Rossi"));
    // The spy starts just before the creation and must see one signal although six subjects are
    // added, because only the first change moves the document from Created to New.
    QSignalSpy changed(&w.doc, &RegxDocument::documentChanged);
    w.create()->click();

    QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
    const Owner* owner = w.doc.docOwner();
    // The owner's name keeps its blanks, unlike the subject names checked below.
    QCOMPARE(owner->name(), QStringLiteral(" Mario  "));
    QCOMPARE(owner->surname(), QStringLiteral("Rossi"));
    // The template's name becomes the school's name; with the empty template the school stays
    // blank.
    QCOMPARE(owner->school(), QStringLiteral("Liceo Classico - Biennio"));
    QCOMPARE(owner->year(), 2);
    QCOMPARE(owner->termType(), TrimesterPentamester);
    QStringList names;
    for (int i = 0; i < w.doc.subjectsCount(); ++i) {
        names << w.doc.subjectAt(i)->name();
        QCOMPARE(w.doc.subjectAt(i)->profType(), GoodProf);
    }
    // Names pass the checks of typed ones: trimmed, none blank, at most 36 characters.
    QCOMPARE(names, (QStringList{ "religione", "Ed. Fisica", "Matematica", "Storia & Geografia", "Filosofia",
                                  "Laboratorio di Scienze e Tecnologie" }));
    QVERIFY(w.doc.isNew());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!w.doc.hasProtection());
}

void TestNewFileDialog::fixedEntriesAddNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("userTemplateWithSameName");
    QTest::newRow("Modello Vuoto") << "Modello Vuoto" << false;
    // A user template with the same name as the fixed entry must not bring its "Latino" into the
    // document: the name stands for the empty template either way.
    QTest::newRow("user template named Modello Vuoto") << "Modello Vuoto" << true;
}

void TestNewFileDialog::fixedEntriesAddNothing()
{
    QFETCH(QString, entry);
    QFETCH(bool, userTemplateWithSameName);
    if (userTemplateWithSameName)
        make_template(entry, "<sub name=\"Latino\"/>\n");
    Wizard w;
    QCOMPARE(w.templates()->currentText(), entry);
    w.next()->click();
    w.create()->click();
    QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(w.doc.subjectsCount(), 0);
    QVERIFY(w.doc.docOwner()->school().isEmpty());
    // Filling in the owner does not touch the status, and no subject was added, so the document
    // still counts as unchanged.
    QVERIFY(w.doc.isCreated());
}

void TestNewFileDialog::navigation()
{
    Wizard w;
    QVERIFY(!w.back()->isEnabled());
    QVERIFY(w.next()->isEnabled());
    // Creating is blocked at first so that the user sees the second page. Once it has been opened
    // the button stays enabled, even after going back, as the last check shows.
    QVERIFY(!w.create()->isEnabled());
    w.next()->click();
    QCOMPARE(child<QStackedWidget>(&w.dialog, "stackedWidget")->currentIndex(), 1);
    QVERIFY(w.back()->isEnabled());
    QVERIFY(!w.next()->isEnabled());
    QVERIFY(w.create()->isEnabled());
    w.back()->click();
    QCOMPARE(child<QStackedWidget>(&w.dialog, "stackedWidget")->currentIndex(), 0);
    QVERIFY(!w.back()->isEnabled());
    QVERIFY(w.next()->isEnabled());
    QVERIFY(w.create()->isEnabled());
}

void TestNewFileDialog::passwordEnabling()
{
    Wizard w;
    w.next()->click();
    QVERIFY(!w.password()->isEnabled());
    w.protection()->setChecked(true);
    QVERIFY(w.password()->isEnabled());
    QVERIFY(!w.repeat()->isEnabled());
    // Five characters are one too few. The sixth enables the repeat field, and the create button
    // then waits until both texts are equal.
    w.password()->setText(QStringLiteral("abcde"));
    QVERIFY(!w.repeat()->isEnabled());
    QVERIFY(!w.create()->isEnabled());
    w.password()->setText(QStringLiteral("abcdef"));
    QVERIFY(w.repeat()->isEnabled());
    QVERIFY(!w.create()->isEnabled());
    w.repeat()->setText(QStringLiteral("abcde"));
    QVERIFY(!w.create()->isEnabled());
    w.repeat()->setText(QStringLiteral("abcdef"));
    QVERIFY(w.create()->isEnabled());
}

void TestNewFileDialog::protectedDocument()
{
    Wizard w;
    w.next()->click();
    w.protection()->setChecked(true);
    w.password()->setText(QStringLiteral("segreta1"));
    w.repeat()->setText(QStringLiteral("segreta1"));
    w.create()->click();
    QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
    QVERIFY(w.doc.hasProtection());
    QVERIFY(w.doc.checkPassword(QStringLiteral("segreta1")));
    QVERIFY(!w.doc.checkPassword(QStringLiteral("segreta2")));
    // The password is the only thing set here, and it is enough to turn the document from Created
    // into New.
    QVERIFY(w.doc.isNew());
}

void TestNewFileDialog::passwordRefusals_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing typed") << "" << "" << "Non è stata inserita alcuna password!";
    QTest::newRow("different repetition") << "abcdefg" << "abcdefh" << "Le password inserite non coincidono!";
    QTest::newRow("line break") << "abc\ndefg" << "abc\ndefg" << "La password non può contenere un ritorno a capo!";
}

void TestNewFileDialog::passwordRefusals()
{
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(QString, message);
    make_template("Scuola", "<sub name=\"Latino\"/>\n");
    Wizard w;
    // The fields are filled before the second page opens, because opening it enables the create
    // button whatever they hold. The click then reaches the checks made at creation, which the
    // live check would otherwise keep out of reach.
    w.protection()->setChecked(true);
    w.password()->setText(password);
    w.repeat()->setText(repeated);
    w.firstName()->setText(QStringLiteral("Anna"));
    w.next()->click();
    QVERIFY(w.create()->isEnabled());
    // The error box runs its own event loop inside click(), so the answer has to be queued before
    // the click or the test would hang there.
    ModalAnswerer answers;
    answers.box();
    w.create()->click();

    QCOMPARE(answers.titles, QStringList{ "Errore!" });
    QCOMPARE(answers.texts, QStringList{ message });
    QCOMPARE(answers.icons, QList<QMessageBox::Icon>{ QMessageBox::Critical });
    QVERIFY(w.dialog.result() != QDialog::Accepted);
    // The password is checked before anything is written: neither the owner, nor the subjects, nor
    // the status has changed, and the dialog keeps what was typed so that it can be corrected.
    QVERIFY(!w.doc.hasProtection());
    QVERIFY(w.doc.isCreated());
    QCOMPARE(w.doc.subjectsCount(), 0);
    QVERIFY(w.doc.docOwner()->name().isEmpty());
    QCOMPARE(w.firstName()->text(), QStringLiteral("Anna"));
}

void TestNewFileDialog::protectionUncheckedAfterTyping()
{
    Wizard w;
    w.next()->click();
    w.protection()->setChecked(true);
    w.password()->setText(QStringLiteral("abcdefgh"));
    QVERIFY(!w.create()->isEnabled());
    // The password is left in its field with no repetition. Once the box is unticked it must
    // neither block the creation nor protect the document.
    w.protection()->setChecked(false);
    w.back()->click();
    w.next()->click();
    w.create()->click();
    QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
    QVERIFY(!w.doc.hasProtection());
}

void TestNewFileDialog::protectionToggleFollowsThePassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<bool>("valid");
    QTest::newRow("short") << "abc" << "" << false;
    QTest::newRow("not repeated") << "abcdefgh" << "" << false;
    // Both texts are long enough but differ in the last letter, so length alone does not enable
    // the button.
    QTest::newRow("different repetition") << "abcdefgh" << "abcdefgx" << false;
    QTest::newRow("repeated") << "abcdefgh" << "abcdefgh" << true;
}

void TestNewFileDialog::protectionToggleFollowsThePassword()
{
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(bool, valid);
    Wizard w;
    w.next()->click();
    w.protection()->setChecked(true);
    w.password()->setText(password);
    w.repeat()->setText(repeated);
    QCOMPARE(w.create()->isEnabled(), valid);

    // Without protection no password is asked, so nothing holds "Crea" back.
    w.protection()->setChecked(false);
    QVERIFY(w.create()->isEnabled());
    // Ticking the box again has to judge the texts still in the fields. If the button simply
    // stayed enabled, the three invalid rows would fail here.
    w.protection()->setChecked(true);
    QCOMPARE(w.create()->isEnabled(), valid);
    w.protection()->setChecked(false);
    w.create()->click();
    QCOMPARE(w.dialog.result(), int(QDialog::Accepted));
    QVERIFY(!w.doc.hasProtection());
}

void TestNewFileDialog::newTemplateFromTheCombo()
{
    make_template("Zeta");
    Wizard w;
    ModalAnswerer answers;
    // Selecting the entry opens the template editor modally from within setCurrentIndex(), so
    // these steps are queued first and run while that call is still waiting.
    answers.dialog<TemplateDialog>([](TemplateDialog* editor) {
        editor->findChild<QLineEdit*>("lineEdit")->setText(QStringLiteral("Alfa Triennio"));
        editor->findChild<QLineEdit*>("lineEdit_2")->setText(QStringLiteral("Fisica"));
        editor->findChild<QPushButton*>("pushButton")->click();
        editor->findChild<QPushButton*>("pushButton_4")->click();
    });
    w.selectTemplate("Crea un nuovo modello...");
    QVERIFY(answers.done());
    QVERIFY(answers.unexpected.isEmpty());
    QCOMPARE(entries(w.templates()), (QStringList{ "Zeta", "Alfa Triennio", "", "Crea un nuovo modello...", "Modello Vuoto" }));
    // The new template is listed but not selected: the choice goes back to the one that was
    // current before.
    QCOMPARE(w.templates()->currentText(), QStringLiteral("Zeta"));

    // The new entry works like a template from disk: its name sets the class years and its one
    // subject reaches the document.
    w.selectTemplate("Alfa Triennio");
    QCOMPARE(entries(w.years()), (QStringList{ "3°", "4°", "5°" }));
    w.next()->click();
    w.create()->click();
    QCOMPARE(w.doc.subjectsCount(), 1);
    QCOMPARE(w.doc.subjectAt(0)->name(), QStringLiteral("Fisica"));
}

void TestNewFileDialog::newTemplateRejected()
{
    make_template("Liceo Biennio");
    Wizard w;
    QCOMPARE(entries(w.years()), (QStringList{ "1°", "2°" }));
    ModalAnswerer answers;
    answers.dialog<TemplateDialog>([](TemplateDialog* editor) { editor->reject(); });
    w.selectTemplate("Crea un nuovo modello...");
    QVERIFY(answers.done());
    // After a rejection the selection stays on this entry and the class years remain those of the
    // former template, but the exclusions are off. Creating from here works as with the empty
    // template.
    QCOMPARE(w.templates()->currentText(), QStringLiteral("Crea un nuovo modello..."));
    QCOMPARE(entries(w.years()), (QStringList{ "1°", "2°" }));
    QVERIFY(!w.noReligion()->isEnabled());
    w.next()->click();
    w.create()->click();
    QCOMPARE(w.doc.subjectsCount(), 0);
    QVERIFY(w.doc.docOwner()->school().isEmpty());
}

void TestNewFileDialog::cancelLeavesDocumentUntouched()
{
    make_template("Scuola", "<sub name=\"Latino\"/>\n");
    Wizard w;
    w.next()->click();
    // Both pages are filled with valid input, password included, so that only the cancel can be
    // the reason why nothing reaches the document.
    w.firstName()->setText(QStringLiteral("Luca"));
    w.protection()->setChecked(true);
    w.password()->setText(QStringLiteral("abcdefgh"));
    w.repeat()->setText(QStringLiteral("abcdefgh"));
    w.cancel()->click();
    QCOMPARE(w.dialog.result(), int(QDialog::Rejected));
    QVERIFY(w.doc.isCreated());
    QVERIFY(!w.doc.hasProtection());
    QCOMPARE(w.doc.subjectsCount(), 0);
    QVERIFY(w.doc.docOwner()->name().isEmpty());
}

// Every label of both pages has room for its whole text in the dialog's font.
void TestNewFileDialog::labelsShownWhole()
{
    Wizard w;
    // Widths are set by the layout when the dialog is shown; before that, the labels would have no
    // meaningful size to compare.
    w.dialog.show();
    auto* pages = child<QStackedWidget>(&w.dialog, "stackedWidget");
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        // Lets the layout of the page just selected take effect before its labels are measured.
        QApplication::processEvents();
        for (const QLabel* label : pages->currentWidget()->findChildren<QLabel*>()) {
            // Visibility is asked relative to the dialog, so labels hidden on purpose are skipped
            // along with empty ones.
            if (label->text().isEmpty() || !label->isVisibleTo(&w.dialog))
                continue;
            // The size hint is the room that the text needs in the current font. The message names
            // the label and both widths, because the test stops at the first label that is too
            // narrow.
            QVERIFY2(label->width() >= label->sizeHint().width(),
                     qPrintable(QString("\"%1\" has %2 of %3 pixels")
                                    .arg(label->text()).arg(label->width()).arg(label->sizeHint().width())));
        }
    }
}

DIALOG_TEST_MAIN(TestNewFileDialog)
#include "tst_newfiledialog.moc"
