// The mark editor: the shorthand values, the live check and the add, save and cancel flows.

#include "markwidget.h"
#include "settingsmanager.h"
#include "viewtestsupport.h"

#include <QSignalSpy>
#include <QtTest>

// The tests work on the editor's child widgets without showing it and check state: text, style
// sheet, enabled buttons and signals. Each editor test builds its own MarkWidget; the static
// settings are shared and are put back by init().
class TestMarkWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void markValue_data();
    void markValue();
    void markValueFollowsOptions_data();
    void markValueFollowsOptions();

    void liveCheck_data();
    void liveCheck();

    void addEmitsMarkAndResets();
    void saveWritesIntoTheMark();
    void saveOfOutOfRangeTextIsRefused();
    void cancelLeavesTheMark();

private:
    std::unique_ptr<ViewTestEnvironment> environment;
};

void TestMarkWidget::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
}

void TestMarkWidget::init()
{
    // Qt Test calls init() before each test function and each data row. markValueFollowsOptions()
    // overwrites the static options, and without this reset a later "8+" would save as 8.1 instead
    // of 8.25.
    SettingsManager::restoreDefaults();
}

void TestMarkWidget::markValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "7" << 7.0;
    QTest::newRow("plus") << "7+" << 7.25;
    QTest::newRow("two plus") << "7++" << 7.5;
    QTest::newRow("minus") << "7-" << 6.75;
    QTest::newRow("two minus") << "7--" << 6.5;
    // These values rest on the default options: a split adds 0.6 to its lower number, so 6/7 is
    // 6.6, while one sign moves the mark by 0.25 and a doubled one by 0.5.
    QTest::newRow("split") << "6/7" << 6.6;
    QTest::newRow("split at the top") << "9/10" << 9.6;
    QTest::newRow("decimal") << "6.5" << 6.5;
    QTest::newRow("low two minus") << "1--" << 0.5;
    QTest::newRow("mixed signs") << "6+-" << 6.0;
    QTest::newRow("mixed signs reversed") << "6-+" << 6.0;
    // Valid texts may reach past 10; a mark never does.
    QTest::newRow("ten plus is ten") << "10+" << 10.0;
    // 10 + 0.5 would be 10.5 and is cut to 10, whereas 10- stays below the limit and keeps its
    // 9.75.
    QTest::newRow("ten two plus is ten") << "10++" << 10.0;
    QTest::newRow("ten minus") << "10-" << 9.75;
}

void TestMarkWidget::markValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(MarkWidget::markValue(text), value);
}

void TestMarkWidget::markValueFollowsOptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("two plus") << "5++" << 5.75;
    QTest::newRow("plus") << "7+" << 7.1;
    QTest::newRow("two minus") << "4--" << 3.2;
    QTest::newRow("minus") << "8-" << 7.6;
    QTest::newRow("split") << "6/7" << 6.3;
}

void TestMarkWidget::markValueFollowsOptions()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // Values unlike the defaults prove that the options are read at the time of the call. The
    // minus options carry their own sign and are added: 4-- gives 4 + (-0.8) = 3.2.
    settings::twoplus = 0.75;
    settings::oneplus = 0.1;
    settings::twominus = -0.8;
    settings::oneminus = -0.4;
    settings::slash = 0.3;
    QVERIFY(qFuzzyCompare(MarkWidget::markValue(text), value));
}

void TestMarkWidget::liveCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "7" << true;
    QTest::newRow("split") << "6/7" << true;
    // Validity concerns the text alone: 10++ passes even though its value is capped at 10.
    QTest::newRow("two plus at ten") << "10++" << true;
    QTest::newRow("above ten") << "11" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("wrong split") << "6/8" << false;
    QTest::newRow("two digits before the point") << "10.5" << false;
}

void TestMarkWidget::liveCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    MarkWidget editor;
    editor.markEdit->setText(text);
    QCOMPARE(editor.markEdit->styleSheet(), valid ? QString("color: rgb(0,170,0);") : QString("color: rgb(255,0,0);"));
    QCOMPARE(editor.addEditButton->isEnabled(), valid);
    // Cancel depends on there being text, not on its being valid, so a wrong entry can still be
    // dropped. Emptying the field turns both buttons off.
    QVERIFY(editor.cancelButton->isEnabled());

    editor.markEdit->clear();
    QVERIFY(!editor.addEditButton->isEnabled());
    QVERIFY(!editor.cancelButton->isEnabled());
}

void TestMarkWidget::addEmitsMarkAndResets()
{
    MarkWidget editor;
    QList<Mark> created;
    connect(&editor, &MarkWidget::markCreated, this, [&created](Mark mark) { created << mark; });
    QSignalSpy edited(&editor, &MarkWidget::markEdited);
    editor.markEdit->setText("6--");
    // The box index selects the type: 2 gives Practical here, and 1 gives Oral in the save test.
    editor.markTypeBox->setCurrentIndex(2);
    editor.dateEdit->setDate(QDate(2024, 10, 3));
    editor.descEdit->setText("Laboratorio");
    editor.addEditButton->click();

    QCOMPARE(created.count(), 1);
    QCOMPARE(edited.count(), 0);
    const Mark mark = created.at(0);
    QCOMPARE(mark.value(), 5.5);
    QCOMPARE(mark.type(), Practical);
    QCOMPARE(mark.date(), QDate(2024, 10, 3));
    QCOMPARE(mark.description(), QString("Laboratorio"));

    // After an add the form is back at its starting state: first type, today's date, and no text,
    // hence no colour and no enabled button.
    QVERIFY(editor.markEdit->text().isEmpty());
    QVERIFY(editor.markEdit->styleSheet().isEmpty());
    QCOMPARE(editor.markTypeBox->currentIndex(), 0);
    QCOMPARE(editor.dateEdit->date(), QDate::currentDate());
    QVERIFY(editor.descEdit->text().isEmpty());
    QCOMPARE(editor.addEditButton->text(), QString("Aggiungi"));
    QVERIFY(!editor.addEditButton->isEnabled());
}

void TestMarkWidget::saveWritesIntoTheMark()
{
    MarkWidget editor;
    int created = 0;
    connect(&editor, &MarkWidget::markCreated, this, [&created](Mark) { ++created; });
    QSignalSpy edited(&editor, &MarkWidget::markEdited);
    Mark mark(6.66667, Written, QDate(2024, 9, 20), "Verifica");
    // The editor writes into the caller's mark through this pointer, so the mark must live until
    // the save or cancel.
    editor.setCurrentMark(&mark);
    // The shown text is cut to four characters, not rounded: 6.66667 becomes 6.66, and 10.25 in
    // the next test becomes 10.2.
    QCOMPARE(editor.markEdit->text(), QString("6.66"));
    QCOMPARE(editor.addEditButton->text(), QString("Salva"));
    QVERIFY(editor.addEditButton->isEnabled());

    editor.markEdit->setText("8+");
    editor.markTypeBox->setCurrentIndex(1);
    editor.descEdit->setText("Interrogazione");
    editor.addEditButton->click();

    // A save changes the mark in place and emits markEdited alone; markCreated would announce a
    // second mark.
    QCOMPARE(edited.count(), 1);
    QCOMPARE(created, 0);
    QCOMPARE(mark.value(), 8.25);
    QCOMPARE(mark.type(), Oral);
    QCOMPARE(mark.description(), QString("Interrogazione"));
    QCOMPARE(editor.addEditButton->text(), QString("Aggiungi"));
}

void TestMarkWidget::saveOfOutOfRangeTextIsRefused()
{
    MarkWidget editor;
    Mark mark(10.25, Written, QDate(2024, 9, 20), QString());
    editor.setCurrentMark(&mark);
    QCOMPARE(editor.markEdit->text(), QString("10.2"));
    // The constructor took 10.25 unchecked, but the text 10.2 fails the live check, which refuses
    // decimals after a two-digit number. Saving stays blocked until the text changes.
    QVERIFY(!editor.addEditButton->isEnabled());
    QVERIFY(editor.cancelButton->isEnabled());

    // "10+" is a valid text and now saves as 10 instead of silently keeping the old value.
    editor.markEdit->setText("10+");
    editor.addEditButton->click();
    QCOMPARE(mark.value(), 10.0);
}

void TestMarkWidget::cancelLeavesTheMark()
{
    MarkWidget editor;
    QSignalSpy edited(&editor, &MarkWidget::markEdited);
    QSignalSpy canceled(&editor, &MarkWidget::actionCanceled);
    Mark mark(7, Written, QDate(2024, 9, 20), "Verifica");
    editor.setCurrentMark(&mark);
    editor.markEdit->setText("4");
    editor.cancelButton->click();

    QCOMPARE(canceled.count(), 1);
    QCOMPARE(edited.count(), 0);
    // Typing 4 touched only the field; without a save the mark keeps its 7.
    QCOMPARE(mark.value(), 7.0);
    QCOMPARE(editor.addEditButton->text(), QString("Aggiungi"));
    QVERIFY(!editor.addEditButton->isEnabled());
    QVERIFY(!editor.cancelButton->isEnabled());
}

// QTEST_MAIN builds a QApplication, which widgets need. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMarkWidget)
#include "tst_markwidget.moc"
