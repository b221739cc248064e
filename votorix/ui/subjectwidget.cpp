/*
 * Shows one subject's marks as a table, statistics and charts, and lets the user add, edit and
 * delete them. After a change updateView rebuilds everything from the subject, and subjectChanged
 * is emitted. Table rows are not mark indexes: shownMarkIndexes translates between them under the
 * current term filter, so the table has to be filled with the same filter. During an edit
 * setEditing locks the other controls until the mark editor reports a result. Printing takes the
 * table, label texts and chart as they are shown.
 */
#include "subjectwidget.h"

#include "csvutil.h"
#include "guiutil.h"
#include "plotpainter.h"
#include "plots.h"
#include "profdialog.h"
#include "regxdocument.h"
#include "regxutil.h"
#include "singlerowpainter.h"
#include "regxstrings.h"
#include "subjectprinter.h"
#include "tablewidgetpainter.h"

#include <QMessageBox>
#include <QStyle>

#include <algorithm>

namespace {
// The index is the month's place in the school year and also its x position in the average chart.
const int schoolMonths[] = {9, 10, 11, 12, 1, 2, 3, 4, 5, 6};

// September is 0, June 9, July and August 10 and 11.
int schoolPosition(int calendarMonth)
{
    // Adding 3 makes the year wrap at September: December gives 15 % 12 = 3 and January 4.
    return (calendarMonth + 3) % 12;
}
} // namespace

SubjectWidget::SubjectWidget(QWidget* parent)
    : QWidget(parent)
    , subject(nullptr)
    , termFilter(3)
{
    setupUi(this);

    // The item data are mark-type masks, passed as they are to updateMarkChart: 7 covers all the
    // types, and 1, 2 and 4 stand for written, oral and practical marks, as in updateStatistics.
    chartTypeBox->setItemData(0, 7);
    chartTypeBox->setItemData(1, 1);
    chartTypeBox->setItemData(2, 2);
    chartTypeBox->setItemData(3, 4);
    marksTable->setColumnWidth(0, 40);
    marksTable->setColumnWidth(1, 50);
    marksTable->setColumnWidth(2, 80);

    markWidget->setGeometry(markWidget->x(), markWidget->y() - 15, markWidget->width(), markWidget->height() + 20);
    // Takes over the top and height just given to markWidget, so it has to follow that change.
    avgPlot->setGeometry(avgPlot->x(), markWidget->y(), avgPlot->width(), markWidget->height());
    chartTypeBox->setGeometry(chartTypeBox->x() - 5, chartTypeBox->y(), chartTypeBox->width() + 5,
                              chartTypeBox->height());
    avgChartButton->resize(avgChartButton->width() + 5, avgChartButton->height());
    marksTable->resize(marksTable->width(), marksTable->height() - 10);
    buttonWidget->move(buttonWidget->x(), buttonWidget->y() - 8);
    deleteButton->setText("Elimina selez.");

    // The chart's widget covers the corner where these two are drawn: keep them above it, so
    // that the mouse reaches them.
    avgChartButton->raise();
    chartTypeBox->raise();
    fitTextsToFont();
    // Reads the geometry of the button and the box, so it comes after both have been resized.
    keepChartTitleClear();

    initPlot();
}

void SubjectWidget::keepChartTitleClear()
{
    // The "Media" button and the chart-type box lie over the chart's top corners.
    const QRect chart = subjectPlot->geometry();
    // QRect::right() is the last pixel inside, hence the + 1: a button covering pixels 10 to 69
    // over a chart that starts at 5 hides 65 pixels.
    const int left = avgChartButton->geometry().right() + 1 - chart.left();
    const int right = chart.right() + 1 - chartTypeBox->geometry().left();
    const int gap = 6;
    // One inset serves both corners, so the larger overlap counts: 65 and 120 give 126.
    subjectPlot->setTitleInset(qMax(left, right) + gap);
}

void SubjectWidget::fitTextsToFont()
{
    for (QPushButton* button : {editButton, deleteButton, deleteAllButton})
        GuiUtil::fitButtonText(button);
    // The mark editor's date whole.
    markWidget->resize(qMax(markWidget->width(), markWidget->sizeHint().width()), markWidget->height());
    fitStatisticsBoxes();
    fitMarkColumns();
}

void SubjectWidget::fitStatisticsBoxes()
{
    // Room for the widest value a label holds: an average or mark such as 7.25, or the count
    // it shows now (thousands of marks take four digits). The boxes only ever grow, as wide as
    // their captions and values need, and what lies to their right makes way.
    for (QLabel* value : {subjectAvg_lbl, writtenAvg_lbl, oralAvg_lbl, practiceAvg_lbl, highestMark_lbl,
                          lowestMark_lbl, goodMarks_lbl, badMarks_lbl}) {
        const QFontMetrics metrics = value->fontMetrics();
        // The sample stands for the usual three-digit values, and the current text is measured too
        // because a count can be wider.
        const int widest = qMax(metrics.boundingRect(QRect(), Qt::AlignLeft, QStringLiteral("0.00")).width(),
                                metrics.boundingRect(QRect(), Qt::AlignLeft, value->text()).width());
        value->setMinimumWidth(qMax(value->minimumWidth(), widest + 1));
    }
    // Worked from left to right, since each box's final right edge decides where the next may
    // start: if groupBox_2 ends at pixel 150, groupBox_3 begins at 154 or further right.
    groupBox_2->resize(qMax(groupBox_2->width(), groupBox_2->sizeHint().width()), groupBox_2->height());
    groupBox_3->move(qMax(groupBox_3->x(), groupBox_2->geometry().right() + 4), groupBox_3->y());
    groupBox_3->resize(qMax(groupBox_3->width(), groupBox_3->sizeHint().width()), groupBox_3->height());
    markWidget->move(qMax(markWidget->x(), groupBox_3->geometry().right() + 6), markWidget->y());
    const int avgPlotX = qMax(avgPlot->x(), markWidget->geometry().right() + 6);
    // The plot may be pushed right only as far as the widget's edge: with a width of 800 and a
    // plot of 150, x is at most 650.
    avgPlot->move(qMin(avgPlotX, width() - avgPlot->width()), avgPlot->y());
}

void SubjectWidget::fitMarkColumns()
{
    // The mark, its type and its date whole; the description gives way (it has a tooltip).
    const int padding = GuiUtil::cellTextPadding(marksTable);
    const QFontMetrics metrics = marksTable->fontMetrics();
    // appendRow sets marks below 6 in bold, so the mark column is measured in that weight.
    QFont bold = marksTable->font();
    bold.setWeight(75);
    int typeWidth = 0;
    for (const QString& type : strings::tipiVoti)
        typeWidth = qMax(typeWidth, metrics.horizontalAdvance(type));
    const int needed[] = {QFontMetrics(bold).horizontalAdvance(QStringLiteral("10.25")), typeWidth,
                          metrics.horizontalAdvance(QStringLiteral("00/00/0000"))};
    // The list above is in column order. A column only grows: with 58 pixels needed and a padding
    // of 8, one of 40 becomes 66, while one of 80 stays.
    for (int column = 0; column < 3; ++column)
        marksTable->setColumnWidth(column, qMax(marksTable->columnWidth(column), needed[column] + padding));
}

void SubjectWidget::initPlot()
{
    subjectPlot->xAxis->setVisible(false);
    // Creates graph 0, which both chart methods use without checking that it exists.
    subjectPlot->addGraph();
}

Subject* SubjectWidget::currentSubject() const
{
    return subject;
}

void SubjectWidget::updateSubject(Subject* subject)
{
    // A pending edit holds a pointer into the previous subject's marks, which may be gone
    // already: end it without reading either.
    this->subject = subject;
    // The new subject is already stored at this point, because the slot for a cancelled edit
    // reaches setEditing, which reads the subject's mark count.
    if (markWidget->isSaving())
        markWidget->on_cancelButton_clicked();
    updateView();
}

// With updateUI false only the filter changes. The rows then still follow the old filter, so the
// view must be updated before rows are translated to marks again.
void SubjectWidget::filterByTerm(int termFilter, bool updateUI)
{
    this->termFilter = termFilter;
    if (updateUI)
        updateView();
}

// Needs a subject; shownMarkIndexes checks for one before calling.
bool SubjectWidget::inTermFilter(const Mark& mark) const
{
    return regxutil::inMask(subject->parentDoc()->markTerm(mark), termFilter);
}

// The place in the list is the table row and the entry is the mark's index: if marks 0, 2 and 5
// pass the filter, row 1 stands for mark 2.
QList<int> SubjectWidget::shownMarkIndexes() const
{
    QList<int> indexes;
    if (!subject)
        return indexes;
    for (int i = 0; i < subject->marksCount(); ++i) {
        if (inTermFilter(*subject->markAt(i)))
            indexes << i;
    }
    return indexes;
}

void SubjectWidget::appendRow(const Mark& mark)
{
    const int row = marksTable->rowCount();
    marksTable->insertRow(row);
    const QColor color = GuiUtil::colorAvg(mark.value());

    // This format drops trailing zeros, so 7.0 is shown as 7 and 7.25 stays whole.
    auto* value = new QTableWidgetItem(QString::number(mark.value(), 'g', 6));
    if (mark.value() < 6) {
        const QFont own = value->font();
        value->setFont(QFont(own.family(), own.pointSize(), 75));
    }
    // The type bits 1, 2 and 4 shift to the list positions 0, 1 and 2.
    auto* type = new QTableWidgetItem(strings::tipiVoti.value(mark.type() >> 1));
    auto* date = new QTableWidgetItem(mark.date().toString("dd/MM/yyyy"));
    for (QTableWidgetItem* item : {value, type, date}) {
        item->setForeground(color);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    auto* description = new QTableWidgetItem(mark.description());
    description->setToolTip(mark.description());

    marksTable->setItem(row, 0, value);
    marksTable->setItem(row, 1, type);
    marksTable->setItem(row, 2, date);
    marksTable->setItem(row, 3, description);
}

void SubjectWidget::updateView()
{
    if (!subject)
        return;
    deleteAllButton->setEnabled(subject->marksCount() > 0);
    marksTable->setRowCount(0);
    // Rows are added in the order of shownMarkIndexes. Editing and deleting rely on it, so sorting
    // the table separately would make them act on other marks.
    for (int index : shownMarkIndexes())
        appendRow(*subject->markAt(index));
    updateStatistics();
    // Called directly because the button has not been toggled: it redraws whichever of the two
    // charts is selected.
    on_avgChartButton_toggled(avgChartButton->isChecked());
    avgPlot->updateAverage(subject->media(7, termFilter));
}

void SubjectWidget::updateStatistics()
{
    subjectAvg_lbl->setText(regxutil::toString(subject->media(7, termFilter), false, false, false));
    writtenAvg_lbl->setText(regxutil::toString(subject->media(1, termFilter), false, false, false));
    oralAvg_lbl->setText(regxutil::toString(subject->media(2, termFilter), false, false, false));
    practiceAvg_lbl->setText(regxutil::toString(subject->media(4, termFilter), false, false, false));
    highestMark_lbl->setText(QString::number(subject->highestMark(7, termFilter), 'g', 6));
    lowestMark_lbl->setText(QString::number(subject->lowestMark(7, termFilter), 'g', 6));
    goodMarks_lbl->setText(QString::number(subject->goodMarksCount(7, termFilter)));
    badMarks_lbl->setText(QString::number(subject->poorMarksCount(7, termFilter)));
    // New values may be wider than the old ones, so the boxes are fitted after the texts are set.
    fitStatisticsBoxes();
}

// Plots the marks of the chosen types, each at the x of its table row. Subject and term filter
// select the rows, and markFilter only decides which of them get a point.
void SubjectWidget::updateMarkChart(int markFilter)
{
    if (!subject)
        return;
    subjectPlot->graph(0)->data()->clear();
    subjectPlot->updateStyle();
    int position = 0;
    // Keys are the marks' rows here: the tooltip names each mark's own month.
    QVector<int> months;
    for (int index : shownMarkIndexes()) {
        const Mark* mark = subject->markAt(index);
        if (regxutil::inMask(mark->type(), markFilter))
            subjectPlot->graph(0)->addData(position, mark->value());
        // Month and position advance for marks left out of the chart as well, which keeps months
        // aligned with the keys. For rows written, oral, written and filter 1, the points stand at
        // 0 and 2 and months has three entries.
        months << mark->date().month();
        ++position;
    }
    subjectPlot->setPointMonths(months);
    QString title = "Voti";
    // Only a single type is named in the title: mask 4 shifts to position 2 in the list.
    if (markFilter != 7)
        title += " " + strings::tipiVotiPlurali.value(markFilter >> 1);
    subjectPlot->setTitle(title + " di " + subject->name());
    subjectPlot->setTipTitle(QString());
    // Undoes the visible axis and month labels that updateAvgChart sets on the same plot.
    subjectPlot->xAxis->setVisible(false);
    subjectPlot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    subjectPlot->xAxis->setSubTicks(true);
    // Half a step is added at both ends, so five rows span -0.5 to 4.5 and no point lies on the
    // frame.
    subjectPlot->xAxis->setRange(-0.5, position - 0.5);
    subjectPlot->replot(QCustomPlot::rpRefreshHint);
}

bool SubjectWidget::monthInTerm(int position, int termFilter, const QDate& firstTermEnd)
{
    if (termFilter == 3)
        return true;
    // The month that holds the end of the first term belongs to the first term whole.
    const int firstTermTerm = firstTermEnd.isValid() ? schoolPosition(firstTermEnd.month()) : 11;
    const int term = position <= firstTermTerm ? 1 : 2;
    return regxutil::inMask(term, termFilter);
}

void SubjectWidget::updateAvgChart()
{
    if (!subject)
        return;
    subjectPlot->setTitle("Media di " + subject->name());
    subjectPlot->setTipTitle("Media di ");
    subjectPlot->setPointMonths({});
    subjectPlot->xAxis->setVisible(true);
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    for (int i = 0; i < plots::months.size(); ++i)
        ticker->addTick(i, plots::months.at(i));
    ticker->setSubTickCount(0);
    subjectPlot->xAxis->setTicker(ticker);
    subjectPlot->xAxis->setSubTicks(false);
    subjectPlot->xAxis->setRange(-0.5, plots::months.size() - 0.5);
    subjectPlot->graph(0)->data()->clear();
    subjectPlot->updateStyle();
    const QDate firstTermEnd = subject->parentDoc()->docOwner()->firstTermEnd();
    for (int position = 0; position < 10; ++position) {
        // The term filter takes or leaves whole months here, unlike the table, which tests each
        // mark by itself.
        if (!monthInTerm(position, termFilter, firstTermEnd))
            continue;
        const double average = subject->mediaByMonth(7, schoolMonths[position]);
        // -1 is treated as no average, so such a month gets no point.
        if (average != -1)
            subjectPlot->graph(0)->addData(position, average);
    }
    subjectPlot->replot(QCustomPlot::rpRefreshHint);
}

void SubjectWidget::updateMeterChart()
{
    if (subject)
        avgPlot->updateAverage(subject->media(7, termFilter));
}

void SubjectWidget::on_avgChartButton_toggled(bool checked)
{
    // The type box only affects the chart of single marks. The table's state is checked because
    // setEditing disables the table, and the box must stay locked during an edit.
    chartTypeBox->setEnabled(!checked && marksTable->isEnabled());
    if (checked)
        updateAvgChart();
    else
        updateMarkChart(chartTypeBox->currentData().toInt());
}

void SubjectWidget::on_chartTypeBox_currentIndexChanged(int /*index*/)
{
    // The box is disabled while the averages are shown, so a choice made by the user here concerns
    // the mark chart.
    updateMarkChart(chartTypeBox->currentData().toInt());
}

void SubjectWidget::updateSelectionButtons()
{
    const int selected = GuiUtil::rowSelectedCount(marksTable);
    // Editing works on one mark at a time, while deletion accepts several rows.
    editButton->setEnabled(selected == 1);
    deleteButton->setEnabled(selected >= 1);
}

void SubjectWidget::on_marksTable_itemSelectionChanged()
{
    // A selection change during an edit must not switch on the buttons that setEditing has
    // disabled.
    if (marksTable->isEnabled())
        updateSelectionButtons();
}

void SubjectWidget::setEditing(bool editing)
{
    // The casts give the list one common element type, without which the loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(marksTable), static_cast<QWidget*>(groupBox_2),
                       static_cast<QWidget*>(groupBox_3), static_cast<QWidget*>(avgChartButton)})
        w->setEnabled(!editing);
    chartTypeBox->setEnabled(!editing && !avgChartButton->isChecked());
    if (editing) {
        editButton->setEnabled(false);
        deleteButton->setEnabled(false);
        deleteAllButton->setEnabled(false);
    } else {
        // Once the edit is over the buttons follow the current selection, which may be empty,
        // instead of simply being enabled.
        updateSelectionButtons();
        deleteAllButton->setEnabled(subject && subject->marksCount() > 0);
    }
}

void SubjectWidget::on_editButton_clicked()
{
    if (!subject)
        return;
    const QList<QTableWidgetItem*> selected = marksTable->selectedItems();
    if (selected.isEmpty())
        return;
    const QList<int> shown = shownMarkIndexes();
    const int row = selected.first()->row();
    // Guards the translation from row to mark in case the table and the filter disagree.
    if (row < 0 || row >= shown.size())
        return;
    // The editor receives a pointer to a mark of the subject, so that mark must not be removed
    // before the edit ends; setEditing therefore disables both delete buttons.
    markWidget->setCurrentMark(subject->markAt(shown.at(row)));
    setEditing(true);
}

void SubjectWidget::on_marksTable_itemDoubleClicked(QTableWidgetItem* /*item*/)
{
    on_editButton_clicked();
}

void SubjectWidget::on_markWidget_markCreated(Mark newMark)
{
    if (!subject)
        return;
    subject->addMark(newMark);
    // The view is refreshed before the signal, so that receivers find this widget up to date.
    updateView();
    emit subjectChanged();
}

void SubjectWidget::on_markWidget_markEdited()
{
    // The lock is lifted first, so the controls come back even when there is no subject any more.
    setEditing(false);
    if (!subject)
        return;
    // A full rebuild is needed, since an edited mark may no longer pass the term filter, which
    // shifts the rows after it.
    updateView();
    emit subjectChanged();
}

void SubjectWidget::on_markWidget_actionCanceled()
{
    setEditing(false);
}

void SubjectWidget::on_deleteButton_clicked()
{
    if (!subject)
        return;
    const QList<int> shown = shownMarkIndexes();
    QList<int> doomed;
    // selectedRows gives one entry per row, so no mark is listed twice.
    for (const QModelIndex& index : marksTable->selectionModel()->selectedRows(0)) {
        if (index.row() < shown.size())
            doomed << shown.at(index.row());
    }
    if (doomed.isEmpty())
        return;
    // From the highest index down, so the others keep their places.
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    // For marks 1 and 3, removing 1 first would move the other to index 2, and the next call would
    // hit the wrong mark.
    for (int index : doomed)
        subject->removeMark(index);
    updateView();
    emit subjectChanged();
}

void SubjectWidget::on_deleteAllButton_clicked()
{
    if (!subject)
        return;
    const auto answer = QMessageBox::warning(this, "Attenzione!",
                                             "Proseguendo eliminerai tutti i voti memorizzati! Proseguire?",
                                             QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Takes no account of the term filter: marks not shown in the table go as well.
    subject->removeAll();
    updateView();
    emit subjectChanged();
}

// Writes chosen only when the dialog is accepted; otherwise the caller's value stays as it was.
bool SubjectWidget::runProfDialog(ProfType current, ProfType& chosen)
{
    ProfDialog dialog;
    dialog.setProf(current);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = static_cast<ProfType>(dialog.prof);
    return true;
}

void SubjectWidget::showSubjectSettingsDialog()
{
    if (!subject)
        return;
    ProfType chosen = subject->profType();
    // Cancelling or confirming the same type ends here, so no change is signalled.
    if (!runProfDialog(subject->profType(), chosen) || chosen == subject->profType())
        return;
    subject->profType(chosen);
    updateView();
    emit subjectChanged();
}

QStringList SubjectWidget::csvLines() const
{
    return csvutil::tableLines(marksTable, 4);
}

bool SubjectWidget::exportCSV(const QString& filePath)
{
    return csvutil::exportLines(this, filePath, csvLines());
}

QString SubjectWidget::termText() const
{
    if (termFilter == 3)
        return QStringLiteral("TUTTO L'ANNO");
    // The list holds two names for each term type: type 1 with filter 2 gives 2 * 1 + 2 - 1 = 3.
    // Filter 3 has been dealt with above.
    const int index = 2 * subject->parentDoc()->docOwner()->termType() + termFilter - 1;
    return strings::suddivisioneAnno.value(index).toUpper();
}

// Builds the report from what is on screen and returns a new printer that the caller must delete,
// or null without a subject. The chart block keeps a pointer to subjectPlot and draws it when
// printing, so this widget has to outlive the printing.
SubjectPrinter* SubjectWidget::printSubject()
{
    if (!subject)
        return nullptr;
    const RegxDocument* document = subject->parentDoc();
    const Owner* owner = document->docOwner();

    const QString title = "Voti di " + subject->name();
    QString subtitle;
    const QString fullName = owner->surname() + " " + owner->name();
    // The joining space means the text is not empty even when both names are, hence trimmed().
    if (!fullName.trimmed().isEmpty())
        subtitle += fullName + " - ";
    if (!owner->school().isEmpty())
        subtitle += owner->school() + " - ";
    subtitle += QString::number(owner->year()) + "° anno";

    // The width of 0 here and in the two rows below is provisional: SubjectPrinter sets the real
    // one from the page on each layout.
    auto* table = new TableWidgetPainter(marksTable, 0);
    table->setTitle("Voti Conseguiti");
    table->setHeaderTitle(termText());
    table->setColumnTitles({"Tipo", "Data", "Descrizione"});

    // The texts are copied from the labels now, so the report shows the filtered figures of this
    // moment.
    auto* averages = new SingleRowPainter(
        {subjectAvg_lbl->text(), writtenAvg_lbl->text(), oralAvg_lbl->text(), practiceAvg_lbl->text()}, 0);
    averages->setColumnTitles({"Generale", "Scritti", "Orali", "Pratici"});
    averages->setTitle("Medie");

    auto* marks = new SingleRowPainter(
        {highestMark_lbl->text(), lowestMark_lbl->text(), goodMarks_lbl->text(), badMarks_lbl->text()}, 0);
    marks->setColumnTitles({"Più Alto", "Più basso", "Sufficienti", "Insufficienti"});
    marks->setTitle("Voti");

    auto* chart = new PlotPainter(subjectPlot);

    // The order matters: SubjectPrinter expects the table, averages, marks and chart at positions
    // 0 to 3. The printer takes over the blocks and deletes them.
    auto* printer = new SubjectPrinter(document->fileName(), {table, averages, marks, chart});
    printer->setHeader(title, subtitle);
    return printer;
}
