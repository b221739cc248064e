/*
 * Shows a document's subjects with their averages, the general average with its credits, and a
 * chart by month, and lets the user edit, export and print them. The widget keeps a pointer to the
 * document and a term filter, and updateView rebuilds table, statistics and chart from these after
 * an edit. Table rows and document subjects share the same index, which renaming and deleting rely
 * on. Edits made here are announced by signals once the document has changed. The CSV export reads
 * the table as it is shown, and printing adds the owner's details to it.
 */
#include "generalwidget.h"
#include "ui_generalwidget.h"

#include "csvutil.h"
#include "generalprinter.h"
#include "guiutil.h"
#include "mappainter.h"
#include "plotpainter.h"
#include "plots.h"
#include "regxdocument.h"
#include "regxutil.h"
#include "singlerowpainter.h"
#include "regxstrings.h"
#include "tablewidgetpainter.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>

#include <cmath>

namespace {
const int subjectColumnWidth = 130;
// Mark-type masks passed to Subject::media, one for each of the table columns 1 to 4. The last, 7,
// combines the bits of the other three and fills the overall average.
const int typeMasks[] = {1, 2, 4, 7};
// The school months from September to June, as calendar months.
const int schoolMonths[] = {9, 10, 11, 12, 1, 2, 3, 4, 5, 6};

// What a header section needs to show its caption whole (no sort indicator is ever shown).
int header_text_width(const QHeaderView* header, int column)
{
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QVariant caption = header->model()->headerData(column, Qt::Horizontal);
    return header->fontMetrics().horizontalAdvance(caption.toString()) + 2 * margin;
}
} // namespace

// The filter starts at 3, the value that termText words as the whole year.
GeneralWidget::GeneralWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::GeneralWidget)
    , document(nullptr)
    , termFilter(3)
{
    ui->setupUi(this);
    initUI();
}

GeneralWidget::~GeneralWidget() = default;

void GeneralWidget::initUI()
{
    ui->subjectsTable->setColumnWidth(0, subjectColumnWidth);
    // Row i must stay subject i: renaming and deleting address subjects by row.
    ui->subjectsTable->setSortingEnabled(false);
    // Averages in words may need more than the table's width: it then slides by pixels, just
    // as far as needed, not by whole columns.
    ui->subjectsTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    Plot* plot = ui->generalPlot;
    plot->setTitle("Media Scolastica nel corso dell'Anno");
    plot->setTipTitle("Media di ");
    plot->setAntialiasedElements(QCP::aeAll);
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    for (int i = 0; i < plots::months.size(); ++i)
        ticker->addTick(i, plots::months.at(i));
    ticker->setSubTickCount(0);
    plot->xAxis->setTicker(ticker);
    // Ticks sit at 0, 1, 2 and so on, the x positions that updateGeneralChart gives to the months.
    // The extra half unit at each end keeps the outer points off the border.
    plot->xAxis->setRange(-0.5, plots::months.size() - 0.5);
    plot->xAxis->setSubTicks(false);
    plot->xAxis->setTickLength(4, 4);
    plot->addGraph();
    ui->addButton->setIconSize(QSize(16, 16));

    // Captions whole in any font: the buttons grow to their texts, the check boxes' gap gives way.
    for (QPushButton* button : {ui->addButton, ui->renameButton, ui->deleteButton, ui->deleteAllButton})
        GuiUtil::fitButtonText(button);
    GuiUtil::fitRowSpacing(ui->horizontalLayout, ui->groupBox_5->contentsRect().width());
}

void GeneralWidget::fitAverageColumns()
{
    // Every average whole, in digits or in words (the widest, QUATTRO, bold in "Media"), with
    // room kept for the scroll bar. The subject's name takes what is left, but never less than
    // its header and the names need (up to its usual width, beyond which a name is elided with
    // its tooltip): where that is not enough, the table scrolls sideways.
    QTableWidget* table = ui->subjectsTable;
    QHeaderView* header = table->horizontalHeader();
    const bool words = ui->wordAvgBox->isChecked();
    const QStringList texts = words ? Mark::intNames : QStringList{QStringLiteral("***"), QStringLiteral("0.00")};
    const int padding = GuiUtil::cellTextPadding(table);
    const auto needed = [header, &texts, padding](const QFont& font, int column) {
        const QFontMetrics metrics(font);
        // Starting from the default section size keeps a column from getting narrower than that.
        // The padding is taken off here because the texts are measured without it, and it is added
        // back in the result.
        int width = header->defaultSectionSize() - padding;
        for (const QString& text : texts)
            width = qMax(width, metrics.horizontalAdvance(text));
        return qMax(width + padding, header_text_width(header, column));
    };
    const int lastColumn = table->columnCount() - 1;
    int averages = 0;
    for (int column = 1; column <= lastColumn; ++column) {
        QFont font = table->font();
        // The last column is measured in the heavier weight that fillRow gives its cells, since
        // the normal weight could come out too narrow.
        if (column == lastColumn)
            font.setWeight(75);
        table->setColumnWidth(column, needed(font, column));
        averages += table->columnWidth(column);
    }
    const int scrollBar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    const int room = table->width() - 2 * table->frameWidth() - scrollBar;
    // With 300 pixels of room and 200 taken by the averages, the name column gets 100, or its
    // minimum if that is larger. With 400 pixels of room it stops at 130.
    table->setColumnWidth(0, qMax(subjectColumnMinimum(), qMin(subjectColumnWidth, room - averages)));
}

int GeneralWidget::subjectColumnMinimum() const
{
    QTableWidget* table = ui->subjectsTable;
    const QFontMetrics metrics(table->font());
    const int padding = GuiUtil::cellTextPadding(table);
    int width = header_text_width(table->horizontalHeader(), 0);
    // Names are read from the document, not from the table, because fitAverageColumns runs before
    // updateView fills the rows. Without a document only the header counts.
    const int count = document ? document->subjectsCount() : 0;
    for (int row = 0; row < count; ++row)
        width = qMax(width, metrics.horizontalAdvance(document->subjectAt(row)->name()) + padding);
    return qMin(width, subjectColumnWidth);
}

// With a null document each refresh returns at once, so the old contents stay on screen until
// clearGeneralView empties them.
void GeneralWidget::updateDocument(RegxDocument* document)
{
    this->document = document;
    updateView();
}

// When updateUI is false the filter is only stored, and the table shows it at the next updateView.
void GeneralWidget::filterByTerm(int termFilter, bool updateUI)
{
    this->termFilter = termFilter;
    if (updateUI)
        updateView();
}

void GeneralWidget::updateView()
{
    if (!document)
        return;
    const int count = document->subjectsCount();
    fitAverageColumns();
    ui->deleteAllButton->setEnabled(count > 0);
    ui->subjectsTable->clearContents();
    ui->subjectsTable->setRowCount(count);
    for (int row = 0; row < count; ++row)
        fillRow(row);
    updateGeneralStats();
    updateGeneralChart();
}

void GeneralWidget::fillRow(int row)
{
    const Subject* subject = document->subjectAt(row);
    const bool round = ui->roundAvgBox->isChecked();
    const bool words = ui->wordAvgBox->isChecked();
    const bool truncate = subject->profType() == StrictProf;

    // The table takes ownership of the items given to setItem and deletes them when clearContents
    // or a later setItem replaces them, so nothing is freed here.
    auto* nameItem = new QTableWidgetItem(subject->name());
    nameItem->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The column elides a long name; the tooltip shows it whole.
    nameItem->setToolTip(subject->name());
    ui->subjectsTable->setItem(row, 0, nameItem);
    for (int column = 1; column <= 4; ++column) {
        const double average = subject->media(typeMasks[column - 1], termFilter);
        auto* item = new QTableWidgetItem(regxutil::toString(average, round, words, truncate));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // The colour follows the average itself, not its rounded text. Averages in words keep the
        // default colour.
        if (!words)
            item->setForeground(GuiUtil::colorAvg(average));
        if (column == 4) {
            const QFont own = item->font();
            item->setFont(QFont(own.family(), own.pointSize(), 75));
        }
        ui->subjectsTable->setItem(row, column, item);
    }
}

// Gives the minimum and maximum credits as texts. Years 3 and 4 share one pair of lists and year 5
// has its own; any other year, or an average below 6, gives "***" twice.
QPair<QString, QString> GeneralWidget::credits(double average, int year)
{
    const QString none = QStringLiteral("***");
    // No band lies below an average of 6.
    if (average < 6 || year < 3 || year > 5)
        return {none, none};
    // Means of exact marks can come out as 7.000000000000001; that is still a 7.
    const double settled = std::round(average * 1e9) / 1e9;
    // Each band includes its upper end: exactly 6 gives 0, 6.5 and 7 give 1, 7.2 gives 2, and 8.5
    // gives 3. An average of 10 would give 4 and is held at 3, the last index used. Without the
    // rounding above, 7.000000000000001 would land in band 2.
    const int band = qBound(0, static_cast<int>(std::ceil(settled - 6)), 3);
    if (year == 5)
        return {strings::crediti_min5.at(band), strings::crediti_max5.at(band)};
    return {strings::crediti_min34.at(band), strings::crediti_max34.at(band)};
}

void GeneralWidget::updateGeneralStats()
{
    if (!document)
        return;
    const double average = document->generalMedia(7, termFilter);
    ui->generalAvg_lbl->setText(regxutil::toString(average, false, false, false));
    const QPair<QString, QString> earned = credits(average, document->docOwner()->year());
    ui->minCredits_lbl->setText(earned.first);
    ui->maxCredits_lbl->setText(earned.second);
    ui->ownerWidget->updateOwner(document->docOwner());
}

void GeneralWidget::updateGeneralChart()
{
    if (!document)
        return;
    Plot* plot = ui->generalPlot;
    if (plot->graphCount() == 0)
        plot->addGraph();
    plot->graph(0)->data()->clear();
    plot->updateStyle();
    for (int x = 0; x < 10; ++x) {
        // The term filter is not used here: the chart runs from September to June whichever term
        // is selected.
        const double average = document->generalMediaByMonth(7, schoolMonths[x]);
        // A result of -1 marks a month without an average. It gets no point, and the later months
        // keep their own x positions.
        if (average != -1)
            plot->graph(0)->addData(x, average);
    }
    plot->replot();
}

// Empties what is displayed but leaves the document pointer and the number of table rows alone, so
// a later updateView can fill everything again.
void GeneralWidget::clearGeneralView()
{
    ui->subjectsTable->clearContents();
    // Only the data goes: the chart keeps its one graph for the next refresh.
    if (ui->generalPlot->graphCount() > 0)
        ui->generalPlot->graph(0)->data()->clear();
    ui->generalPlot->replot();
    ui->ownerWidget->updateOwner(nullptr);
    ui->generalAvg_lbl->clear();
    ui->minCredits_lbl->clear();
    ui->maxCredits_lbl->clear();
}

// Stores the trimmed text in name even when it is refused, so callers must test the result before
// using it. The user has already been told the reason by then.
bool GeneralWidget::checkedSubjectName(const QString& text, QString& name)
{
    name = text.trimmed();
    const QString refusal = Subject::nameRefusal(name);
    if (!refusal.isEmpty()) {
        QMessageBox::information(nullptr, QString(), refusal);
        return false;
    }
    return true;
}

bool GeneralWidget::addSubjectNamed(const QString& text)
{
    if (!document)
        return false;
    QString name;
    if (!checkedSubjectName(text, name))
        return false;
    // The document changes first, then the view, and the signal goes last, so its receivers find
    // both already up to date. They get the trimmed name, not the text as typed.
    document->addSubject(name);
    updateView();
    emit subjectAdded(name);
    return true;
}

bool GeneralWidget::renameSubjectNamed(int row, const QString& text)
{
    if (!document || !document->subjectAt(row))
        return false;
    QString name;
    if (!checkedSubjectName(text, name))
        return false;
    document->subjectAt(row)->name(name);
    updateView();
    // The signal counts subjects from 1, so row 0 is sent as 1; subjectDeleted does the same.
    emit subjectEdited(static_cast<unsigned int>(row + 1), name);
    return true;
}

void GeneralWidget::on_addButton_clicked()
{
    if (!document)
        return;
    QInputDialog dialog;
    dialog.setLabelText("Inserisci il nome della nuova materia:           ");
    dialog.setCancelButtonText("Annulla");
    dialog.setOkButtonText("Aggiungi");
    if (dialog.exec() == QDialog::Accepted)
        addSubjectNamed(dialog.textValue());
}

void GeneralWidget::on_renameButton_clicked()
{
    if (!document)
        return;
    // currentRow gives -1 when no cell is current, and the check below relies on subjectAt
    // returning null for such a row.
    const int row = ui->subjectsTable->currentRow();
    if (!document->subjectAt(row))
        return;
    QInputDialog dialog;
    dialog.setLabelText("Inserisci il nuovo nome della materia selezionata:");
    dialog.setTextValue(ui->subjectsTable->item(row, 0)->text());
    dialog.setCancelButtonText("Annulla");
    if (dialog.exec() == QDialog::Accepted)
        renameSubjectNamed(row, dialog.textValue());
}

void GeneralWidget::on_deleteButton_clicked()
{
    if (!document)
        return;
    int count = document->subjectsCount();
    for (int i = 0; i < count; ++i) {
        const QTableWidgetItem* item = ui->subjectsTable->item(i, 0);
        if (!item || !item->isSelected())
            continue;
        // Row and subject go together so that the indexes still match on the next pass. With rows
        // 1 and 2 selected, removing row 1 moves the old row 2 up to 1; stepping i back makes the
        // loop look at 1 again. The signal then carries 2 both times, so receivers must apply each
        // deletion in turn, to the list as it stands at that moment.
        ui->subjectsTable->removeRow(i);
        document->removeSubject(i);
        emit subjectDeleted(static_cast<unsigned int>(i + 1));
        --i;
        --count;
    }
    // The refresh has to wait for the end of the loop, because it replaces the very items whose
    // selection the loop reads.
    updateView();
}

void GeneralWidget::on_deleteAllButton_clicked()
{
    if (!document)
        return;
    const auto answer = QMessageBox::warning(this, "Attenzione!",
                                             "Proseguendo eliminerai tutte le materie memorizzate! Proseguire?",
                                             QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    document->removeAllSubjects();
    ui->subjectsTable->clearContents();
    ui->subjectsTable->setRowCount(0);
    updateView();
    emit deletedAllSubjects();
}

void GeneralWidget::on_subjectsTable_itemDoubleClicked(QTableWidgetItem* /*item*/)
{
    on_renameButton_clicked();
}

void GeneralWidget::on_subjectsTable_itemSelectionChanged()
{
    const int selected = GuiUtil::rowSelectedCount(ui->subjectsTable);
    // Renaming acts on a single row, while deletion goes through all the selected ones, hence the
    // different conditions.
    ui->renameButton->setEnabled(selected == 1);
    ui->deleteButton->setEnabled(selected >= 1);
}

void GeneralWidget::on_roundAvgBox_toggled(bool checked)
{
    ui->wordAvgBox->setEnabled(checked);
    if (!checked) {
        // Without the blocker, clearing the box would call on_wordAvgBox_toggled and rebuild the
        // view once more before the updateView below.
        const QSignalBlocker blocker(ui->wordAvgBox);
        ui->wordAvgBox->setChecked(false);
    }
    updateView();
}

void GeneralWidget::on_wordAvgBox_toggled(bool /*checked*/)
{
    updateView();
}

QStringList GeneralWidget::csvLines() const
{
    // The five columns are the name and the four averages. Their texts are taken as displayed, so
    // rounding, words and the term filter carry over into the file.
    return csvutil::tableLines(ui->subjectsTable, 5);
}

bool GeneralWidget::exportCSV(const QString& filePath)
{
    return csvutil::exportLines(this, filePath, csvLines());
}

QString GeneralWidget::termText() const
{
    if (termFilter == 3)
        return QStringLiteral("TUTTO L'ANNO");
    // Each term type owns two neighbouring entries, for filters 1 and 2: type 1 with filter 2
    // gives 2 * 1 + 2 - 1 = 3. An index outside the list gives an empty text.
    const int index = 2 * document->docOwner()->termType() + termFilter - 1;
    return strings::suddivisioneAnno.value(index).toUpper();
}

GeneralPrinter* GeneralWidget::printGeneral()
{
    if (!document)
        return nullptr;
    const Owner* owner = document->docOwner();

    QString title = "Pagella";
    const QString fullName = owner->surname() + " " + owner->name();
    // With both names empty the joined text is still a single space, so it is trimmed before the
    // test.
    if (!fullName.trimmed().isEmpty())
        title += " di " + fullName;
    QString subtitle;
    if (!owner->school().isEmpty())
        subtitle = owner->school() + " - ";
    subtitle += QString::number(owner->year()) + "° anno";

    auto* table = new TableWidgetPainter(ui->subjectsTable, 0);
    table->setTitle("Materie di Insegnamento");
    table->setHeaderTitle(termText());
    table->setColumnTitles({"Scritto", "Orale", "Pratico", "Media"});

    // The figures are copied from the labels, so the printed row matches the one on screen, "***"
    // included.
    auto* stats = new SingleRowPainter(
        {ui->generalAvg_lbl->text(), ui->minCredits_lbl->text(), ui->maxCredits_lbl->text()}, 0);
    stats->setColumnTitles({"Media generale", "Crediti minimi", "Crediti massimi"});
    stats->setTitle("Statistiche");

    auto* chart = new PlotPainter(ui->generalPlot);

    // The month grid gets a copy of the chart's own points, so both print the same averages and a
    // month without one is absent from both.
    QList<QCPGraphData> points;
    if (ui->generalPlot->graphCount() > 0) {
        const auto data = ui->generalPlot->graph(0)->data();
        for (auto it = data->constBegin(); it != data->constEnd(); ++it)
            points << *it;
    }
    auto* map = new MapPainter(points, 0);
    map->setColumnTitles({"Mese", "Media"});

    // GeneralPrinter picks its blocks by position, so this order must stay as it is: table,
    // statistics, chart, month grid.
    auto* printer = new GeneralPrinter(document->fileName(), {table, stats, chart, map});
    printer->setHeader(title, subtitle);
    return printer;
}
