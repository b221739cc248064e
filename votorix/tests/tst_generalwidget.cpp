// The whole-year page: table cells, statistics and credits after model changes, subject
// editing, the chart and the CSV export.

#include "generalwidget.h"
#include "generalprinter.h"
#include "ownerwidget.h"
#include "plot.h"
#include "regxdocument.h"
#include "settingsmanager.h"
#include "viewtestsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <cerrno>
#include <cstring>

// The tests change the document directly and then make the page refresh, through updateView() or a
// call that refreshes by itself, before they read its cells and labels.
class TestGeneralWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cells_data();
    void cells();
    void cellsFollowTheTermFilter();
    void credits_data();
    void credits();
    void statisticsAfterModelChanges();
    void chartHasOnePointPerMonthWithMarks();

    void addChecksTheName_data();
    void addChecksTheName();
    void renameRenamesTheSubjectOfTheRow();
    void renameRefusesABlankName();
    void deleteAdjacentRows();
    void deleteAllAsksFirst();
    void uncheckingRoundClearsWords();

    void csvOfEmptyDocument();
    void csvRowsAndQuoting();
    void csvToUnwritablePathFails();

    void reportHeader();

private:
    QTableWidget* table() const;
    QString cell(int row, int column) const;
    Subject* addSubject(const QString& name, std::initializer_list<Mark> marks);

    // The environment lasts for the whole run, while the document and the page are made anew for
    // each test. The page is declared after the document it shows, so it is also destroyed first.
    std::unique_ptr<ViewTestEnvironment> environment;
    std::unique_ptr<RegxDocument> document;
    std::unique_ptr<GeneralWidget> page;
};

void TestGeneralWidget::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
}

void TestGeneralWidget::init()
{
    // The settings are shared by all tests, so they go back to their defaults before anything is
    // built on them.
    SettingsManager::restoreDefaults();
    document = std::make_unique<RegxDocument>();
    // This date splits the marks used below: October to early December 2024 belongs to the first
    // term, February 2025 to the second. Year 3 is the base for the credit and year texts that
    // follow.
    document->docOwner()->firstTermEnd(QDate(2024, 12, 20));
    document->docOwner()->year(3);
    page = std::make_unique<GeneralWidget>();
    page->updateDocument(document.get());
}

void TestGeneralWidget::cleanup()
{
    // The page refers to the document, so it has to go first.
    page.reset();
    document.reset();
}

QTableWidget* TestGeneralWidget::table() const
{
    return page->findChild<QTableWidget*>("subjectsTable");
}

QString TestGeneralWidget::cell(int row, int column) const
{
    const QTableWidgetItem* item = table()->item(row, column);
    return item ? item->text() : QString("<none>");
}

// Adds a subject and its marks to the document without refreshing the page. The new subject is
// taken from the last position, as subjects are appended. The returned pointer refers to the
// document's own subject, so changes made through it alter the model.
Subject* TestGeneralWidget::addSubject(const QString& name, std::initializer_list<Mark> marks)
{
    document->addSubject(name);
    Subject* subject = document->subjectAt(document->subjectsCount() - 1);
    for (const Mark& mark : marks)
        subject->addMark(mark);
    return subject;
}

void TestGeneralWidget::cells_data()
{
    QTest::addColumn<int>("prof");
    QTest::addColumn<bool>("round");
    QTest::addColumn<bool>("words");
    QTest::addColumn<QString>("average");
    QTest::addColumn<bool>("coloured");
    QTest::newRow("plain") << int(GoodProf) << false << false << "5.9" << true;
    QTest::newRow("good rounds up") << int(GoodProf) << true << false << "6" << true;
    // The mean of 5.9 separates the two teacher types: the good one rounds it to 6 and the strict
    // one cuts it to 5.
    QTest::newRow("strict truncates") << int(StrictProf) << true << false << "5" << true;
    QTest::newRow("good in words") << int(GoodProf) << true << true << "SEI" << false;
    QTest::newRow("strict in words") << int(StrictProf) << true << true << "CINQUE" << false;
}

void TestGeneralWidget::cells()
{
    QFETCH(int, prof);
    QFETCH(bool, round);
    QFETCH(bool, words);
    QFETCH(QString, average);
    QFETCH(bool, coloured);

    // 5.5 and 6.3 written: mean 5.9; no oral or practical marks.
    Subject* subject = addSubject("Latino", {Mark(5.5, Written, QDate(2024, 10, 1), ""),
                                             Mark(6.3, Written, QDate(2024, 11, 1), "")});
    subject->profType(static_cast<ProfType>(prof));
    // Rounding is set before words because words depend on it: switching rounding off also clears
    // the words box.
    page->findChild<QCheckBox*>("roundAvgBox")->setChecked(round);
    page->findChild<QCheckBox*>("wordAvgBox")->setChecked(words);
    page->updateView();

    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(cell(0, 0), QString("Latino"));
    // Columns 1 to 4 hold the written, oral, practical and overall averages. With written marks
    // only, the overall value equals the written one and the two middle columns show ***.
    QCOMPARE(cell(0, 1), average);
    QCOMPARE(cell(0, 2), QString("***"));
    QCOMPARE(cell(0, 3), QString("***"));
    QCOMPARE(cell(0, 4), average);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(table()->item(0, column)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    QVERIFY(table()->item(0, 4)->font().bold());

    // The colour follows the unrounded average: 5.9 is failing even when it shows 6.
    const QVariant foreground = table()->item(0, 1)->data(Qt::ForegroundRole);
    // The role holds no valid value when no colour was set, which tells an uncoloured cell from
    // one that is explicitly black. Averages in words are left uncoloured.
    QCOMPARE(foreground.isValid(), coloured);
    if (coloured) {
        QCOMPARE(foreground.value<QBrush>().color(), settings::insuffcolor);
        // The *** cell takes the same colour as the averages next to it.
        QCOMPARE(table()->item(0, 2)->foreground().color(), settings::insuffcolor);
    }
}

void TestGeneralWidget::cellsFollowTheTermFilter()
{
    // One mark falls in each term, so every filter gives a different oral average: 4, 8, or 6 for
    // both.
    addSubject("Storia", {Mark(4, Oral, QDate(2024, 10, 1), ""), Mark(8, Oral, QDate(2025, 2, 1), "")});
    page->filterByTerm(1, true);
    QCOMPARE(cell(0, 2), QString("4"));
    // With false as second argument the filter is stored but the table is not redrawn, so the cell
    // keeps showing 4 until updateView().
    page->filterByTerm(2, false);
    QCOMPARE(cell(0, 2), QString("4"));
    page->updateView();
    QCOMPARE(cell(0, 2), QString("8"));
    // Filter 3 covers the whole year: (4 + 8) / 2 = 6.
    page->filterByTerm(3, true);
    QCOMPARE(cell(0, 2), QString("6"));
}

// The rows pin the edges of the credit bands. An average of exactly 7 still belongs to the lower
// band, while 7.01 reaches the next one. Years 1 and 2, averages below six and the value -1 for no
// marks give *** for both limits.
void TestGeneralWidget::credits_data()
{
    QTest::addColumn<double>("average");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::newRow("six, year 3") << 6.0 << 3 << "3" << "4";
    QTest::newRow("seven, year 4") << 7.0 << 4 << "4" << "5";
    // The four numbers add up to 28, but binary fractions can leave the mean slightly off 7. It
    // must still get the same credits as an exact 7.
    QTest::newRow("noisy seven, year 4") << (6.6 + 7.7 + 6.9 + 6.8) / 4 << 4 << "4" << "5";
    QTest::newRow("just above seven") << 7.01 << 3 << "5" << "6";
    QTest::newRow("eight and a half, year 3") << 8.5 << 3 << "6" << "8";
    QTest::newRow("ten, year 5") << 10.0 << 5 << "7" << "9";
    QTest::newRow("six, year 5") << 6.0 << 5 << "4" << "5";
    QTest::newRow("above ten stays in the last band") << 10.5 << 5 << "7" << "9";
    QTest::newRow("year 1") << 9.0 << 1 << "***" << "***";
    QTest::newRow("year 2") << 9.0 << 2 << "***" << "***";
    QTest::newRow("below six") << 5.5 << 3 << "***" << "***";
    QTest::newRow("far below six") << 4.9 << 5 << "***" << "***";
    QTest::newRow("no marks") << -1.0 << 4 << "***" << "***";
}

void TestGeneralWidget::credits()
{
    QFETCH(double, average);
    QFETCH(int, year);
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    // credits() is static and depends only on its two arguments, so neither the page nor the
    // document matters here.
    const QPair<QString, QString> earned = GeneralWidget::credits(average, year);
    QCOMPARE(earned.first, minimum);
    QCOMPARE(earned.second, maximum);
}

void TestGeneralWidget::statisticsAfterModelChanges()
{
    auto* average = page->findChild<QLabel*>("generalAvg_lbl");
    auto* minimum = page->findChild<QLabel*>("minCredits_lbl");
    auto* maximum = page->findChild<QLabel*>("maxCredits_lbl");
    page->updateView();
    QCOMPARE(average->text(), QString("***"));
    QCOMPARE(minimum->text(), QString("***"));

    // The overall average is the mean of all marks, not of the subjects' means.
    addSubject("Matematica", {Mark(9, Written, QDate(2024, 10, 1), ""), Mark(8, Oral, QDate(2024, 10, 2), "")});
    // The three marks give (9 + 8 + 4) / 3 = 7, while the mean of the subjects' means would be
    // (8.5 + 4) / 2 = 6.25. At year 3 an average of 7 earns 4 to 5 credits.
    addSubject("Fisica", {Mark(4, Written, QDate(2024, 10, 3), "")});
    page->updateView();
    QCOMPARE(average->text(), QString("7"));
    QCOMPARE(minimum->text(), QString("4"));
    QCOMPARE(maximum->text(), QString("5"));

    // The sum becomes 24 over four marks, so the average drops to exactly 6, the lowest value that
    // still earns credits.
    document->subjectAt(1)->addMark(Mark(3, Written, QDate(2024, 10, 3), ""));
    page->updateView();
    QCOMPARE(average->text(), QString("6"));
    QCOMPARE(minimum->text(), QString("3"));

    // Now 26 / 5 = 5.2 lies below six, and both credit labels must return to *** instead of
    // keeping their old numbers.
    document->subjectAt(1)->addMark(Mark(2, Written, QDate(2024, 10, 3), ""));
    page->updateView();
    QCOMPARE(average->text(), QString("5.2"));
    QCOMPARE(minimum->text(), QString("***"));
    QCOMPARE(maximum->text(), QString("***"));

    document->docOwner()->name("Anna");
    document->docOwner()->surname("Rossi");
    // The owner's data is refreshed by the same call as the table and the statistics.
    page->updateView();
    QCOMPARE(page->findChild<OwnerWidget*>("ownerWidget")->nameText(), QString("Anna Rossi"));
    QCOMPARE(page->findChild<OwnerWidget*>("ownerWidget")->yearText(), QString("3°"));
}

void TestGeneralWidget::chartHasOnePointPerMonthWithMarks()
{
    addSubject("Arte", {Mark(6, Written, QDate(2024, 10, 1), ""), Mark(8, Oral, QDate(2024, 10, 15), ""),
                        Mark(5, Written, QDate(2025, 3, 2), "")});
    // The filter is set to the first term on purpose: the point for March below shows that the
    // chart covers the whole year regardless.
    page->filterByTerm(1, true);
    const Plot* plot = page->findChild<Plot*>("generalPlot");
    QCOMPARE(plot->getTitle(), QString("Media Scolastica nel corso dell'Anno"));
    const auto data = plot->graph(0)->data();
    QCOMPARE(data->size(), 2);
    // Keys count the months of the school year with October as 1, so March is 6. October's value
    // is the mean of its two marks, (6 + 8) / 2 = 7. Months without marks get no point.
    QCOMPARE(data->at(0)->key, 1.0);
    QCOMPARE(data->at(0)->value, 7.0);
    QCOMPARE(data->at(1)->key, 6.0);
    QCOMPARE(data->at(1)->value, 5.0);
}

// An empty "added" text marks a row whose name is refused, and "refusal" then holds the expected
// message.
void TestGeneralWidget::addChecksTheName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("refusal");
    const QString tooLong = "Il nome di una materia può contenere al massimo 36 caratteri!";
    const QString blank = "Il nome di una materia non può essere vuoto!";
    QTest::newRow("trimmed") << "  Chimica  " << "Chimica" << QString();
    QTest::newRow("36 characters") << QString(36, 'a') << QString(36, 'a') << QString();
    QTest::newRow("37 characters") << QString(37, 'a') << QString() << tooLong;
    // The text is 38 characters long as typed, but the limit of 36 applies to the trimmed name, so
    // it is accepted.
    QTest::newRow("36 characters between blanks") << " " + QString(36, 'a') + " " << QString(36, 'a') << QString();
    QTest::newRow("only blanks") << "   " << QString() << blank;
    QTest::newRow("nothing") << "" << QString() << blank;
}

void TestGeneralWidget::addChecksTheName()
{
    QFETCH(QString, text);
    QFETCH(QString, added);
    QFETCH(QString, refusal);
    QSignalSpy spy(page.get(), &GeneralWidget::subjectAdded);
    ModalAnswerer answers;
    answers.input(text);
    // A refused name opens a message box after the input dialog, so a second answer has to be
    // queued behind the first.
    if (added.isEmpty())
        answers.button(QMessageBox::Ok);
    // The input dialog runs inside this call, which is why the spy and the answers are set up
    // beforehand.
    QMetaObject::invokeMethod(page.get(), "on_addButton_clicked");
    QVERIFY(answers.done());
    QCOMPARE(answers.texts.first(), QString("Inserisci il nome della nuova materia:           "));
    if (added.isEmpty()) {
        QCOMPARE(spy.count(), 0);
        QCOMPARE(document->subjectsCount(), 0);
        QCOMPARE(answers.texts.last(), refusal);
        // A refused name must leave no trace: no signal, no subject and no change mark on the
        // document.
        QVERIFY(!document->isChanged());
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), added);
        QCOMPARE(document->subjectAt(0)->name(), added);
        // The row is already there without a call to updateView(), because adding a subject
        // refreshes the table.
        QCOMPARE(cell(0, 0), added);
        QVERIFY(document->isChanged());
    }
}

void TestGeneralWidget::renameRenamesTheSubjectOfTheRow()
{
    addSubject("Uno", {});
    addSubject("Due", {});
    page->updateView();
    // Renaming acts on the selected row. The second row is chosen so that a mix-up with the first
    // subject would be noticed.
    table()->selectRow(1);
    QSignalSpy spy(page.get(), &GeneralWidget::subjectEdited);
    ModalAnswerer answers;
    // A custom handler is used to check that the dialog opens with the current name before a new
    // one is typed.
    answers.then([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        QCOMPARE(dialog->textValue(), QString("Due"));
        dialog->setTextValue(" Seconda ");
        dialog->accept();
    });
    QMetaObject::invokeMethod(page.get(), "on_renameButton_clicked");
    QVERIFY(answers.done());
    QCOMPARE(document->subjectAt(1)->name(), QString("Seconda"));
    QCOMPARE(document->subjectAt(0)->name(), QString("Uno"));
    QCOMPARE(spy.count(), 1);
    // The signal carries the row plus one, so row 1 is reported as 2, together with the trimmed
    // name.
    QCOMPARE(spy.at(0).at(0).toUInt(), 2u);
    QCOMPARE(spy.at(0).at(1).toString(), QString("Seconda"));
}

void TestGeneralWidget::renameRefusesABlankName()
{
    addSubject("Uno", {});
    page->updateView();
    table()->selectRow(0);
    QSignalSpy spy(page.get(), &GeneralWidget::subjectEdited);
    ModalAnswerer answers;
    // The input consists of blanks only, so it is empty once trimmed; the second answer closes the
    // message that refuses it.
    answers.input("  ");
    answers.button(QMessageBox::Ok);
    QMetaObject::invokeMethod(page.get(), "on_renameButton_clicked");
    QVERIFY(answers.done());
    QCOMPARE(answers.texts.last(), QString("Il nome di una materia non può essere vuoto!"));
    QCOMPARE(document->subjectAt(0)->name(), QString("Uno"));
    QCOMPARE(spy.count(), 0);
}

void TestGeneralWidget::deleteAdjacentRows()
{
    for (const char* name : {"A", "B", "C", "D"})
        addSubject(name, {});
    page->updateView();
    // The range is given as top, left, bottom, right, so rows 1 and 2 are selected, which are B
    // and C.
    table()->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 4), true);
    QSignalSpy spy(page.get(), &GeneralWidget::subjectDeleted);
    QMetaObject::invokeMethod(page.get(), "on_deleteButton_clicked");

    QCOMPARE(document->subjectsCount(), 2);
    QCOMPARE(document->subjectAt(0)->name(), QString("A"));
    QCOMPARE(document->subjectAt(1)->name(), QString("D"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toUInt(), 2u);
    // Both signals report 2. Once B is gone, C moves up into its row, so a receiver that removes
    // by position in the order of the signals hits the right subject each time.
    QCOMPARE(spy.at(1).at(0).toUInt(), 2u);
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(cell(1, 0), QString("D"));
}

void TestGeneralWidget::deleteAllAsksFirst()
{
    addSubject("A", {});
    addSubject("B", {});
    page->updateView();
    QSignalSpy spy(page.get(), &GeneralWidget::deletedAllSubjects);
    {
        // Each answerer lives in its own block, so the one for No is gone before the one for Yes
        // is created.
        ModalAnswerer answers;
        answers.button(QMessageBox::No);
        QMetaObject::invokeMethod(page.get(), "on_deleteAllButton_clicked");
        QCOMPARE(answers.titles.value(0), QString("Attenzione!"));
    }
    // Answering No must keep every subject and send no signal.
    QCOMPARE(document->subjectsCount(), 2);
    QCOMPARE(spy.count(), 0);
    {
        ModalAnswerer answers;
        answers.button(QMessageBox::Yes);
        QMetaObject::invokeMethod(page.get(), "on_deleteAllButton_clicked");
    }
    QCOMPARE(document->subjectsCount(), 0);
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(spy.count(), 1);
}

void TestGeneralWidget::uncheckingRoundClearsWords()
{
    addSubject("Latino", {Mark(5.5, Written, QDate(2024, 10, 1), ""), Mark(6.3, Written, QDate(2024, 11, 1), "")});
    auto* round = page->findChild<QCheckBox*>("roundAvgBox");
    auto* words = page->findChild<QCheckBox*>("wordAvgBox");
    QVERIFY(!words->isEnabled());
    // Both boxes redraw the table when toggled, so the cells can be read here without calling
    // updateView().
    round->setChecked(true);
    QVERIFY(words->isEnabled());
    words->setChecked(true);
    QCOMPARE(cell(0, 4), QString("SEI"));
    // Words only exist for rounded averages, so unchecking this box must disable the other one and
    // also uncheck it. The cell goes back from SEI to 5.9.
    round->setChecked(false);
    QVERIFY(!words->isEnabled());
    QVERIFY(!words->isChecked());
    QCOMPARE(cell(0, 4), QString("5.9"));
}

namespace {
// Reads the file without text conversion, so line ends and UTF-8 bytes are compared as they were
// written. A file that cannot be opened gives a marker text, which makes the comparison fail
// visibly.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}
} // namespace

void TestGeneralWidget::csvOfEmptyDocument()
{
    const QString path = environment->path("empty.csv");
    QVERIFY(page->exportCSV(path));
    // Even without subjects the file holds an empty line and the header. Each header line starts
    // with an empty field and ends with a semicolon.
    QCOMPARE(fileBytes(path), QByteArray("\n;MATERIA;SCRITTI;ORALI;PRATICI;MEDIA;\n"));
}

void TestGeneralWidget::csvRowsAndQuoting()
{
    addSubject("Educazione civica", {Mark(7, Written, QDate(2024, 10, 1), ""), Mark(8, Oral, QDate(2024, 10, 1), "")});
    // This name contains the separator and quotes. The field must be wrapped in quotes with the
    // inner ones doubled, which turns the upper-cased name into "ARTE; ""DISEGNO""".
    addSubject("Arte; \"disegno\"", {Mark(5, Practical, QDate(2024, 10, 1), "")});
    addSubject("Città", {});
    page->updateView();
    const QString path = environment->path("general.csv");
    QVERIFY(page->exportCSV(path));
    // Data rows have no closing semicolon, unlike the header. The accented name checks both the
    // upper-casing of À and the UTF-8 encoding.
    QCOMPARE(fileBytes(path), QString("\n;MATERIA;SCRITTI;ORALI;PRATICI;MEDIA;\n"
                                      ";EDUCAZIONE CIVICA;7;8;***;7.5\n"
                                      ";\"ARTE; \"\"DISEGNO\"\"\";***;***;5;5\n"
                                      ";CITTÀ;***;***;***;***\n").toUtf8());
}

void TestGeneralWidget::csvToUnwritablePathFails()
{
    ModalAnswerer answers;
    answers.button(QMessageBox::Ok);
    // The directory does not exist, so opening the file fails with ENOENT. The export must show
    // the system's text for that error and also return false.
    QVERIFY(!page->exportCSV(environment->path("missing-directory/out.csv")));
    QVERIFY(answers.done());
    QCOMPARE(answers.titles.value(0), QString("Errore nell'esportazione!"));
    QCOMPARE(answers.texts.value(0), QString("Impossibile esportare nel file desiderato!\n") + std::strerror(ENOENT));
}

void TestGeneralWidget::reportHeader()
{
    // The caller owns the returned printer, hence the unique_ptr. With no name or school set, the
    // title and subtitle leave those parts out.
    std::unique_ptr<GeneralPrinter> printer(page->printGeneral());
    QCOMPARE(printer->title(), QString("Pagella"));
    QCOMPARE(printer->subtitle(), QString("3° anno"));
    QCOMPARE(printer->blocks().size(), 4);

    document->docOwner()->name("Anna");
    document->docOwner()->surname("Rossi");
    document->docOwner()->school("Liceo Volta");
    // A new printer is requested after the owner's data has changed. The report puts the surname
    // first, whereas the page itself shows "Anna Rossi".
    printer.reset(page->printGeneral());
    QCOMPARE(printer->title(), QString("Pagella di Rossi Anna"));
    QCOMPARE(printer->subtitle(), QString("Liceo Volta - 3° anno"));

    // Without a document there is nothing to report, so printGeneral() returns a null pointer that
    // callers have to check.
    page->updateDocument(nullptr);
    QVERIFY(!page->printGeneral());
}

QTEST_MAIN(TestGeneralWidget)
#include "tst_generalwidget.moc"
