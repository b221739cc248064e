// The subject page: rows under the term filter, statistics, both charts, editing and
// deleting through the filtered rows, and the CSV export.

#include "markwidget.h"
#include "regxdocument.h"
#include "settingsmanager.h"
#include "subjectprinter.h"
#include "subjectwidget.h"
#include "viewtestsupport.h"

#include <QSignalSpy>
#include <QtTest>

// Works on a real SubjectWidget and a real document, both made anew by init() for each test
// function and each data row. Most cases add marks straight to the subject, behind the page's
// back, and so call updateView() or filterByTerm() before they read the table, labels or charts.
// Cases that change marks through the page's own buttons watch subjectChanged to see that one user
// action is reported once.
class TestSubjectWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void subjectWithoutMarks();
    void rowsFollowTheTermFilter_data();
    void rowsFollowTheTermFilter();
    void rowPresentation();
    void statistics();
    void marksChartLeavesGapsForOtherTypes();
    void averageChartByTerm_data();
    void averageChartByTerm();

    void addingThroughTheEditor();
    void editingTheRowOfTheFilter();
    void changingSubjectEndsAPendingEdit();
    void deletingSelectedKeepsHiddenMarks();
    void deleteAllAnsweredNo();

    void csvRowsAndQuoting();
    void reportHeader();

private:
    void fillSecondTermSample();
    // Text of a table cell as the user sees it; columns 0 to 3 are value, type, date and
    // description.
    QString cell(int row, int column) const;

    std::unique_ptr<ViewTestEnvironment> environment;
    // Declared before page, so the page is destroyed first even without cleanup().
    std::unique_ptr<RegxDocument> document;
    std::unique_ptr<SubjectWidget> page;
    // Not owned: it points into document and dangles from cleanup() until the next init().
    Subject* subject = nullptr;
};

void TestSubjectWidget::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
}

void TestSubjectWidget::init()
{
    // Settings are shared by the whole process, so they are reset before each case to keep one
    // from influencing the next.
    SettingsManager::restoreDefaults();
    document = std::make_unique<RegxDocument>();
    // This date divides the terms in all the cases below: marks up to and including 20 December
    // 2024 are listed in the first term.
    document->docOwner()->firstTermEnd(QDate(2024, 12, 20));
    document->docOwner()->year(4);
    document->addSubject("Storia");
    subject = document->subjectAt(0);
    page = std::make_unique<SubjectWidget>();
    page->updateSubject(subject);
}

void TestSubjectWidget::cleanup()
{
    // The page goes first because it still refers to a subject that the document owns.
    page.reset();
    document.reset();
}

QString TestSubjectWidget::cell(int row, int column) const
{
    // item() returns null for a cell that was never filled; the marker text then makes a
    // comparison fail readably instead of crashing.
    const QTableWidgetItem* item = page->marksTable->item(row, column);
    return item ? item->text() : QString("<none>");
}

// First term: 4 written, 8 oral; second term: 7 written, 5 oral, 9 written, 6 oral.
void TestSubjectWidget::fillSecondTermSample()
{
    // The one-letter descriptions identify the marks, so a case can tell which ones are shown or
    // left after a deletion. Mark b lies exactly on the end of the first term.
    subject->addMark(Mark(4, Written, QDate(2024, 10, 1), "a"));
    subject->addMark(Mark(8, Oral, QDate(2024, 12, 20), "b"));
    subject->addMark(Mark(7, Written, QDate(2025, 1, 10), "c"));
    subject->addMark(Mark(5, Oral, QDate(2025, 2, 10), "d"));
    subject->addMark(Mark(9, Written, QDate(2025, 3, 10), "e"));
    subject->addMark(Mark(6, Oral, QDate(2025, 4, 10), "f"));
}

void TestSubjectWidget::subjectWithoutMarks()
{
    page->updateView();
    QCOMPARE(page->marksTable->rowCount(), 0);
    // An average of no marks has no value and shows as asterisks, while the counts and the
    // extremes fall back to 0.
    for (QLabel* label : {page->subjectAvg_lbl, page->writtenAvg_lbl, page->oralAvg_lbl, page->practiceAvg_lbl})
        QCOMPARE(label->text(), QString("***"));
    for (QLabel* label : {page->highestMark_lbl, page->lowestMark_lbl, page->goodMarks_lbl, page->badMarks_lbl})
        QCOMPARE(label->text(), QString("0"));
    QVERIFY(!page->deleteAllButton->isEnabled());
    // The graph has to exist even without data, since graph(0) is dereferenced here.
    QCOMPARE(page->subjectPlot->graph(0)->dataCount(), 0);
}

void TestSubjectWidget::rowsFollowTheTermFilter_data()
{
    QTest::addColumn<int>("term");
    QTest::addColumn<QStringList>("descriptions");
    QTest::newRow("whole year") << 3 << QStringList{"a", "b", "c", "d", "e", "f"};
    // A mark dated on the end of the first term belongs to it.
    QTest::newRow("first term") << 1 << QStringList{"a", "b"};
    QTest::newRow("second term") << 2 << QStringList{"c", "d", "e", "f"};
}

void TestSubjectWidget::rowsFollowTheTermFilter()
{
    QFETCH(int, term);
    QFETCH(QStringList, descriptions);
    fillSecondTermSample();
    page->filterByTerm(term, true);
    QStringList shown;
    // Gathers the descriptions in row order, so the comparison covers the order as well as the
    // selection.
    for (int row = 0; row < page->marksTable->rowCount(); ++row)
        shown << cell(row, 3);
    QCOMPARE(shown, descriptions);
    QVERIFY(page->deleteAllButton->isEnabled());
}

void TestSubjectWidget::rowPresentation()
{
    subject->addMark(Mark(5.75, Practical, QDate(2014, 10, 1), "Relazione"));
    subject->addMark(Mark(6, Written, QDate(2014, 10, 2), "Verifica"));
    page->updateView();
    // Values keep the decimals they need and no more: 5.75 stays as it is and 6 gets no decimal
    // point. The colour follows the exact value, so 5.75 is not rounded up to a pass.
    QCOMPARE(cell(0, 0), QString("5.75"));
    QCOMPARE(cell(0, 1), QString("Pratico"));
    QCOMPARE(cell(0, 2), QString("01/10/2014"));
    QCOMPARE(page->marksTable->item(0, 3)->toolTip(), QString("Relazione"));
    QVERIFY(page->marksTable->item(0, 0)->font().bold());
    for (int column = 0; column < 3; ++column)
        QCOMPARE(page->marksTable->item(0, column)->foreground().color(), settings::insuffcolor);
    QCOMPARE(cell(1, 0), QString("6"));
    QVERIFY(!page->marksTable->item(1, 0)->font().bold());
    QCOMPARE(page->marksTable->item(1, 0)->foreground().color(), settings::suffcolor);
}

void TestSubjectWidget::statistics()
{
    fillSecondTermSample();
    page->filterByTerm(2, true);
    // The second term holds 7, 5, 9 and 6: 27 / 4 = 6.75 overall, (7 + 9) / 2 = 8 written, (5 + 6)
    // / 2 = 5.5 oral, and no practical mark. A 6 already counts as good, which gives three good
    // marks and one bad.
    QCOMPARE(page->subjectAvg_lbl->text(), QString("6.75"));
    QCOMPARE(page->writtenAvg_lbl->text(), QString("8"));
    QCOMPARE(page->oralAvg_lbl->text(), QString("5.5"));
    QCOMPARE(page->practiceAvg_lbl->text(), QString("***"));
    QCOMPARE(page->highestMark_lbl->text(), QString("9"));
    QCOMPARE(page->lowestMark_lbl->text(), QString("5"));
    QCOMPARE(page->goodMarks_lbl->text(), QString("3"));
    QCOMPARE(page->badMarks_lbl->text(), QString("1"));
    QVERIFY(page->avgPlot->averageLabel->text().contains("Media<br/>6.75"));
}

void TestSubjectWidget::marksChartLeavesGapsForOtherTypes()
{
    subject->addMark(Mark(6, Written, QDate(2024, 10, 1), ""));
    subject->addMark(Mark(7, Oral, QDate(2024, 10, 2), ""));
    subject->addMark(Mark(8, Written, QDate(2024, 10, 3), ""));
    subject->addMark(Mark(9, Oral, QDate(2024, 10, 4), ""));
    page->updateView();
    // Index 2 selects the oral marks, index 0 all types.
    page->chartTypeBox->setCurrentIndex(2);

    const auto data = page->subjectPlot->graph(0)->data();
    // A point's key is the mark's position among all the marks shown, not among those of its type.
    // The oral marks sit at positions 1 and 3, so 0 and 2 stay empty.
    QCOMPARE(data->size(), 2);
    QCOMPARE(data->at(0)->key, 1.0);
    QCOMPARE(data->at(0)->value, 7.0);
    QCOMPARE(data->at(1)->key, 3.0);
    // The axis spans all four positions, 0 to 3, with half a step of margin at each end, even
    // though only two points are drawn.
    QCOMPARE(page->subjectPlot->xAxis->range().lower, -0.5);
    QCOMPARE(page->subjectPlot->xAxis->range().upper, 3.5);
    QVERIFY(!page->subjectPlot->xAxis->visible());
    QCOMPARE(page->subjectPlot->getTitle(), QString("Voti Orali di Storia"));

    page->chartTypeBox->setCurrentIndex(0);
    QCOMPARE(page->subjectPlot->graph(0)->dataCount(), 4);
    QCOMPARE(page->subjectPlot->getTitle(), QString("Voti di Storia"));
}

void TestSubjectWidget::averageChartByTerm_data()
{
    QTest::addColumn<int>("term");
    QTest::addColumn<QList<double>>("keys");
    // Each key stands for a month, with October as 1, December as 3, January as 4 and March as 6.
    // November and February have no marks and so get no point.
    QTest::newRow("whole year") << 3 << QList<double>{1, 3, 4, 6};
    // December holds the end of the first term and goes to it whole.
    QTest::newRow("first term") << 1 << QList<double>{1, 3};
    QTest::newRow("second term") << 2 << QList<double>{4, 6};
}

void TestSubjectWidget::averageChartByTerm()
{
    QFETCH(int, term);
    QFETCH(QList<double>, keys);
    subject->addMark(Mark(6, Written, QDate(2024, 10, 1), ""));
    subject->addMark(Mark(8, Written, QDate(2024, 10, 20), ""));
    // Dated two days after the end of the first term, to show that the chart splits the year by
    // whole months rather than by the exact day.
    subject->addMark(Mark(5, Written, QDate(2024, 12, 22), ""));
    subject->addMark(Mark(9, Written, QDate(2025, 1, 10), ""));
    subject->addMark(Mark(4, Written, QDate(2025, 3, 10), ""));
    page->filterByTerm(term, false);
    page->avgChartButton->setChecked(true);

    QVERIFY(!page->chartTypeBox->isEnabled());
    QCOMPARE(page->subjectPlot->getTitle(), QString("Media di Storia"));
    QVERIFY(page->subjectPlot->xAxis->visible());
    QList<double> shown;
    const auto data = page->subjectPlot->graph(0)->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it)
        shown << it->key;
    QCOMPARE(shown, keys);
    // October holds 6 and 8, so its point is (6 + 8) / 2 = 7. The second term starts with January
    // instead, hence the exception.
    if (term != 2)
        QCOMPARE(data->at(0)->value, 7.0);
}

void TestSubjectWidget::addingThroughTheEditor()
{
    QSignalSpy changed(page.get(), &SubjectWidget::subjectChanged);
    page->markWidget->markEdit->setText("7+");
    page->markWidget->addEditButton->click();
    QCOMPARE(subject->marksCount(), 1);
    // A plus after the number adds a quarter: 7+ is stored as 7.25.
    QCOMPARE(subject->markAt(0)->value(), 7.25);
    QCOMPARE(page->marksTable->rowCount(), 1);
    QCOMPARE(changed.count(), 1);
}

void TestSubjectWidget::editingTheRowOfTheFilter()
{
    fillSecondTermSample();
    page->filterByTerm(2, true);
    page->marksTable->selectRow(0);
    QVERIFY(page->editButton->isEnabled());
    page->editButton->click();
    // The table and the delete-all button are locked while an edit is pending, so the row being
    // edited cannot vanish or change underneath it.
    QVERIFY(!page->marksTable->isEnabled());
    QVERIFY(!page->deleteAllButton->isEnabled());
    QCOMPARE(page->markWidget->markEdit->text(), QString("7"));

    // Created after the edit has begun, so the single signal counted below belongs to saving it.
    QSignalSpy changed(page.get(), &SubjectWidget::subjectChanged);
    page->markWidget->markEdit->setText("10");
    page->markWidget->addEditButton->click();
    // Row 0 of the second term is the subject's third mark, not its first.
    QCOMPARE(subject->markAt(2)->value(), 10.0);
    QCOMPARE(subject->markAt(0)->value(), 4.0);
    QCOMPARE(changed.count(), 1);
    QVERIFY(page->marksTable->isEnabled());
    QVERIFY(page->deleteAllButton->isEnabled());
    // The table refreshes under the same filter, so the edited mark is still in row 0.
    QCOMPARE(cell(0, 0), QString("10"));
}

void TestSubjectWidget::changingSubjectEndsAPendingEdit()
{
    fillSecondTermSample();
    page->updateView();
    // With the whole year shown, row 1 is mark b, the oral 8.
    page->marksTable->selectRow(1);
    page->editButton->click();
    QVERIFY(page->markWidget->isSaving());

    // The subject pointer is used again at the end, so adding a second subject must not move the
    // first one in memory.
    document->addSubject("Geografia");
    page->updateSubject(document->subjectAt(1));
    QVERIFY(!page->markWidget->isSaving());
    QVERIFY(page->marksTable->isEnabled());
    // A later add goes to the new subject and leaves the old mark alone.
    page->markWidget->markEdit->setText("3");
    page->markWidget->addEditButton->click();
    QCOMPARE(document->subjectAt(1)->marksCount(), 1);
    // Had the pending edit survived the switch, this mark would now be 3.
    QCOMPARE(subject->markAt(1)->value(), 8.0);
}

void TestSubjectWidget::deletingSelectedKeepsHiddenMarks()
{
    fillSecondTermSample();
    page->filterByTerm(2, true);
    // The range is given as top, left, bottom, right: rows 1 and 2 over all four columns. Under
    // the filter these are marks d and e, at positions 3 and 4 in the subject.
    page->marksTable->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 3), true);
    QSignalSpy changed(page.get(), &SubjectWidget::subjectChanged);
    page->deleteButton->click();
    QCOMPARE(subject->marksCount(), 4);
    QStringList left;
    for (int i = 0; i < subject->marksCount(); ++i)
        left << subject->markAt(i)->description();
    // The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(left, (QStringList{"a", "b", "c", "f"}));
    // Two marks deleted in one action still give one signal.
    QCOMPARE(changed.count(), 1);
}

void TestSubjectWidget::deleteAllAnsweredNo()
{
    fillSecondTermSample();
    page->updateView();
    QSignalSpy changed(page.get(), &SubjectWidget::subjectChanged);
    {
        // Set up before the click, because the message box blocks until it is answered. The
        // enclosing block ends this answerer before the next one is made.
        ModalAnswerer answers;
        answers.button(QMessageBox::No);
        page->deleteAllButton->click();
        // value(0) yields an empty string if no question appeared, so the check fails instead of
        // reading past the list.
        QCOMPARE(answers.texts.value(0), QString("Proseguendo eliminerai tutti i voti memorizzati! Proseguire?"));
    }
    QCOMPARE(subject->marksCount(), 6);
    QCOMPARE(changed.count(), 0);
    {
        ModalAnswerer answers;
        answers.button(QMessageBox::Yes);
        page->deleteAllButton->click();
    }
    QCOMPARE(subject->marksCount(), 0);
    // The spy spans both answers, so a total of one also confirms that No stayed silent.
    QCOMPARE(changed.count(), 1);
}

void TestSubjectWidget::csvRowsAndQuoting()
{
    subject->addMark(Mark(7, Written, QDate(2014, 10, 1), "Verifica"));
    // This description holds the separator, quotes and a line break, the three things that force a
    // CSV field into quotes.
    subject->addMark(Mark(6.5, Oral, QDate(2014, 10, 2), "Capitoli 1; 2 \"bis\"\nripasso"));
    subject->addMark(Mark(8, Practical, QDate(2025, 2, 2), "Secondo termine"));
    page->filterByTerm(1, true);
    const QString path = environment->path("subject.csv");
    QVERIFY(page->exportCSV(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The filter applies to the export too: the mark of February 2025 is left out. Each row opens
    // with an empty field, and inside a quoted field the quotes are doubled while the line break
    // is kept as it is.
    QCOMPARE(file.readAll(), QByteArray("\n;VOTO;TIPO;DATA;DESCR.;\n"
                                        ";7;Scritto;01/10/2014;Verifica\n"
                                        ";6.5;Orale;02/10/2014;\"Capitoli 1; 2 \"\"bis\"\"\nripasso\"\n"));
}

void TestSubjectWidget::reportHeader()
{
    // The caller owns the returned printer, so it goes into a unique_ptr.
    std::unique_ptr<SubjectPrinter> printer(page->printSubject());
    QCOMPARE(printer->title(), QString("Voti di Storia"));
    // With no owner name set, the subtitle is the year alone, without a dangling dash; once the
    // name is known, the surname comes first.
    QCOMPARE(printer->subtitle(), QString("4° anno"));
    document->docOwner()->name("Anna");
    document->docOwner()->surname("Rossi");
    printer.reset(page->printSubject());
    QCOMPARE(printer->subtitle(), QString("Rossi Anna - 4° anno"));
    // A null subject is a valid state for the page; there is then nothing to print and
    // printSubject() returns null, which callers have to check.
    page->updateSubject(nullptr);
    QVERIFY(!page->printSubject());
}

QTEST_MAIN(TestSubjectWidget)
#include "tst_subjectwidget.moc"
