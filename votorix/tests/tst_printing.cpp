// Report blocks and the print manager: block geometry on a device, the page layout and
// one-page PDF files, and a PDF that cannot be written.

#include "generalprinter.h"
#include "generalwidget.h"
#include "mappainter.h"
#include "plot.h"
#include "plotpainter.h"
#include "regxdocument.h"
#include "singlerowpainter.h"
#include "subjectprinter.h"
#include "subjectwidget.h"
#include "tablewidgetpainter.h"
#include "viewtestsupport.h"

#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <QtTest>

// The first tests paint single blocks on images and check their geometry. The later ones let the
// widgets build whole reports, then read the positions back from the blocks after painting.
class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layoutArithmetic();
    void tableBlockHeader();
    void tableBlockRows();
    void singleRowBlock();
    void monthGridWithoutPoints();
    void blockKeepsItsWidth();
    void chartBlockScales();

    void generalReportIsOnePdfPage();
    void subjectReportIsOnePdfPage();
    void generalLayoutPlacesTheGridBesideTheChart();
    void generalLayoutOnAPageOf4000Pixels();
    void subjectLayoutCentresTheChart();
    void unwritablePdfFails();
    void wrongBlockCountDrawsNothing();

private:
    void fillDocument(RegxDocument& document);
    // Made once before the first test; it supplies the paths the PDF files are written to.
    std::unique_ptr<ViewTestEnvironment> environment;
};

void TestPrinting::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
}

// The first subject gets a mark on each side of the term end, the second only one before it.
void TestPrinting::fillDocument(RegxDocument& document)
{
    document.docOwner()->firstTermEnd(QDate(2024, 12, 20));
    document.docOwner()->year(3);
    document.addSubject("Matematica");
    document.addSubject("Italiano");
    document.subjectAt(0)->addMark(Mark(7, Written, QDate(2024, 10, 1), "Verifica"));
    document.subjectAt(0)->addMark(Mark(5.5, Oral, QDate(2025, 2, 1), "Interrogazione"));
    document.subjectAt(1)->addMark(Mark(8, Written, QDate(2024, 11, 5), "Tema"));
}

void TestPrinting::layoutArithmetic()
{
    QCOMPARE(PrinterManager::margin(4000), 200);
    // The chart grows by whole factors. On 4000 pixels with margins of 200, 8 * 355 = 2840 of the
    // 3600 between the margins, which leaves 760 for the grid beside it; a chart of 450 gets 6 *
    // 450 = 2700.
    QCOMPARE(PrinterManager::chartScale(4000, 200, 355), 8);
    QCOMPARE(PrinterManager::chartScale(4000, 200, 450), 6);
}

namespace {
QImage page(int width = 2000, int height = 2800)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined pixels. Without the fill, comparing two pages as tableBlockRows()
    // does would mean nothing.
    image.fill(Qt::white);
    return image;
}

// The table has no parent, so the caller must delete it; the table owns its items. Each cell shows
// its place: row 2, column 3 holds 23.
QTableWidget* sampleTable(int rows)
{
    auto* table = new QTableWidget(rows, 5);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 5; ++c)
            table->setItem(r, c, new QTableWidgetItem(QString::number(r * 10 + c)));
    return table;
}
} // namespace

void TestPrinting::tableBlockHeader()
{
    std::unique_ptr<QTableWidget> table(sampleTable(3));
    QImage image = page();
    QPainter painter(&image);
    // A row is one and a half times the font height, cut to a whole pixel: a height of 11 gives
    // 16. The metrics are taken for the image, because font sizes in points depend on the
    // resolution of the device.
    const int row = static_cast<int>(1.5 * QFontMetrics(QFont("Tahoma", 8), &image).height());

    TableWidgetPainter plain(table.get(), 0);
    plain.setColumnTitles({"Scritto", "Orale", "Pratico", "Media"});
    plain.setWidth(1000);
    plain.paint(painter, QPoint(100, 50));
    // One header row and the three rows of the table.
    QCOMPARE(plain.height(), row * (1 + 3));

    // A header title adds a second header row.
    TableWidgetPainter titled(table.get(), 0);
    titled.setTitle("Materie di Insegnamento");
    titled.setHeaderTitle("TUTTO L'ANNO");
    titled.setColumnTitles({"Scritto", "Orale", "Pratico", "Media"});
    titled.setWidth(1000);
    titled.paint(painter, QPoint(100, 500));
    QCOMPARE(titled.height(), row * (2 + 3));
    QCOMPARE(titled.x(), 100);
    // The lower edge is the top plus the height: with rows of 16 pixels, 500 + 5 * 16 = 580.
    QCOMPARE(titled.y2(), 500 + row * 5);
}

void TestPrinting::tableBlockRows()
{
    // Repeated paints draw the same block at the same corner.
    std::unique_ptr<QTableWidget> table(sampleTable(2));
    QImage first = page(1200, 400);
    QImage second = page(1200, 400);
    TableWidgetPainter block(table.get(), 0);
    block.setTitle("Voti");
    block.setColumnTitles({"A", "B", "C", "D"});
    block.setWidth(1000);
    {
        // The inner scope ends the painter, so drawing on this image is finished before the images
        // are compared.
        QPainter painter(&first);
        block.paint(painter, QPoint(10, 10));
    }
    {
        QPainter painter(&second);
        block.paint(painter, QPoint(10, 10));
    }
    // Any state the first paint left in the block, such as a moved position or a changed height,
    // would shift the second picture.
    QCOMPARE(first, second);
    QCOMPARE(block.x2(), 1010);
}

void TestPrinting::singleRowBlock()
{
    QImage image = page();
    QPainter painter(&image);
    SingleRowPainter row({"7", "4", "5"}, 0);
    row.setColumnTitles({"Media generale", "Crediti minimi", "Crediti massimi"});
    row.setTitle("Statistiche");
    row.setWidth(1200);
    row.paint(painter, QPoint(40, 60));
    // The titles and the values use different font sizes, and each height is cut to whole pixels
    // before adding: 11 and 21 give 16 + 31 = 47, not 48.
    const int header = static_cast<int>(1.5 * QFontMetrics(QFont("Tahoma", 8, 75), &image).height());
    const int values = static_cast<int>(1.5 * QFontMetrics(QFont("Tahoma", 15, 75), &image).height());
    QCOMPARE(row.height(), header + values);
    QCOMPARE(row.width(), 1200);
}

void TestPrinting::monthGridWithoutPoints()
{
    QImage image = page();
    QPainter painter(&image);
    const int row = static_cast<int>(1.5 * QFontMetrics(QFont("Tahoma", 8), &image).height());
    // With no points the block must still draw its header, and nothing below it.
    MapPainter empty({}, 0);
    empty.setColumnTitles({"Mese", "Media"});
    empty.setWidth(400);
    empty.paint(painter, QPoint(0, 0));
    QCOMPARE(empty.height(), row);

    // The keys count months from September as 0, so October is 1 and February is 5.
    QCPGraphData october(1, 7.5);
    QCPGraphData february(5, 6);
    MapPainter two({october, february}, 0);
    two.setColumnTitles({"Mese", "Media"});
    two.setWidth(400);
    two.paint(painter, QPoint(0, 100));
    // Each point gets a row, and the months between the two get none: a header and two rows.
    QCOMPARE(two.height(), 3 * row);
}

void TestPrinting::blockKeepsItsWidth()
{
    QImage image = page();
    QPainter painter(&image);
    MapPainter block({}, 0);
    block.setColumnTitles({"Mese", "Media"});
    // Painted before any width is set, which must not stop a later setWidth() from taking effect.
    block.paint(painter, QPoint(100, 0));
    block.setWidth(500);
    // The right edge follows at once from the corner of the last paint and the new width, 100 +
    // 500, without painting again.
    QCOMPARE(block.x2(), 600);
    block.paint(painter, QPoint(200, 300));
    QCOMPARE(block.width(), 500);
    // The second paint moves the corner but keeps the width: 200 + 500.
    QCOMPARE(block.x2(), 700);
}

void TestPrinting::chartBlockScales()
{
    Plot plot;
    // The size of the plot is the size of the block at scale 1, which the checks below multiply.
    plot.resize(355, 307);
    plot.addGraph()->addData(1, 7);
    PlotPainter block(&plot);
    QCOMPARE(block.width(), 355);
    QCOMPARE(block.scale(), 1);
    block.setScale(3);
    QImage image = page(1200, 1000);
    QPainter painter(&image);
    block.paint(painter, QPoint(0, 0));
    QCOMPARE(block.scale(), 3);
    // Painting must neither reset the scale nor apply it twice: 3 * 355 = 1065 and 3 * 307 = 921,
    // which also fit the image.
    QCOMPARE(block.width(), 3 * 355);
    QCOMPARE(block.height(), 3 * 307);
}

namespace {
// Counts pages by searching the raw bytes, without parsing the PDF. A result of -1 means that the
// file cannot be opened or does not start as a PDF, so it never equals an expected count.
int pdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF-"))
        return -1;
    // Page objects, not the page tree ("/Type /Pages").
    int count = 0;
    for (int at = bytes.indexOf("/Type /Page"); at >= 0; at = bytes.indexOf("/Type /Page", at + 1)) {
        // The searched text is 11 characters long, so this looks at the character right after it.
        if (bytes.mid(at + 11, 1) != "s")
            ++count;
    }
    return count;
}
} // namespace

void TestPrinting::generalReportIsOnePdfPage()
{
    RegxDocument document;
    fillDocument(document);
    GeneralWidget widget;
    widget.updateDocument(&document);
    std::unique_ptr<GeneralPrinter> printer(widget.printGeneral());
    // The name has no suffix on purpose: the file must appear under exactly the path given, since
    // pdfPages() opens that same path.
    const QString path = environment->path("general report");
    QVERIFY(printer->writePdf(path));
    QCOMPARE(pdfPages(path), 1);
    QCOMPARE(printer->printerDevice().pageLayout().pageSize().id(), QPageSize::A4);
    QCOMPARE(printer->printerDevice().pageLayout().orientation(), QPageLayout::Portrait);
}

void TestPrinting::subjectReportIsOnePdfPage()
{
    RegxDocument document;
    fillDocument(document);
    SubjectWidget widget;
    widget.updateSubject(document.subjectAt(0));
    std::unique_ptr<SubjectPrinter> printer(widget.printSubject());
    const QString path = environment->path("subject.pdf");
    QVERIFY(printer->writePdf(path));
    QCOMPARE(pdfPages(path), 1);
}

void TestPrinting::generalLayoutPlacesTheGridBesideTheChart()
{
    RegxDocument document;
    fillDocument(document);
    GeneralWidget widget;
    widget.updateDocument(&document);
    std::unique_ptr<GeneralPrinter> printer(widget.printGeneral());
    // Writing the file is what lays the blocks out; their positions are read only afterwards.
    QVERIFY(printer->writePdf(environment->path("layout.pdf")));

    QPrinter& device = printer->printerDevice();
    // The expected values are worked out from the real page width, so the test does not depend on
    // the resolution of the printer.
    const int W = device.pageRect(QPrinter::DevicePixel).toRect().width();
    const int m = PrinterManager::margin(W);
    auto* table = dynamic_cast<TableWidgetPainter*>(printer->blocks().at(0));
    auto* chart = dynamic_cast<PlotPainter*>(printer->blocks().at(2));
    auto* grid = dynamic_cast<MapPainter*>(printer->blocks().at(3));
    // The casts give null if the order of the blocks changes, and this stops the test before they
    // are used.
    QVERIFY(table && chart && grid);
    QCOMPARE(table->x(), m);
    QCOMPARE(table->width(), W - 2 * m);
    const int scale = PrinterManager::chartScale(W, m, 355);
    QCOMPARE(chart->scale(), scale);
    QCOMPARE(chart->width(), 355 * scale);
    // The grid starts where the scaled chart ends and takes the rest of the width up to the right
    // margin.
    QCOMPARE(grid->x(), m + chart->width());
    QCOMPARE(grid->x2(), W - m);

    // A second paint (as the preview does) lays out the same page.
    QVERIFY(printer->writePdf(environment->path("layout again.pdf")));
    // The scale must be set afresh by each layout, not multiplied onto the one left by the first.
    QCOMPARE(chart->scale(), scale);
    QCOMPARE(grid->x(), m + chart->width());
}

void TestPrinting::generalLayoutOnAPageOf4000Pixels()
{
    RegxDocument document;
    fillDocument(document);
    GeneralWidget widget;
    widget.updateDocument(&document);
    std::unique_ptr<GeneralPrinter> printer(widget.printGeneral());
    // paintPage() is given the size directly, so the numbers below are fixed. The height is 4000
    // times the square root of 2, the shape of an A4 page.
    QImage image(4000, 5657, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        printer->paintPage(painter, 4000, 5657);
    }
    auto* table = dynamic_cast<TableWidgetPainter*>(printer->blocks().at(0));
    auto* row = dynamic_cast<SingleRowPainter*>(printer->blocks().at(1));
    auto* chart = dynamic_cast<PlotPainter*>(printer->blocks().at(2));
    auto* grid = dynamic_cast<MapPainter*>(printer->blocks().at(3));
    QCOMPARE(table->x(), 200);
    QCOMPARE(table->width(), 3600);
    // Blocks stand half a margin apart, 100 of 200.
    QCOMPARE(row->y(), table->y2() + 100);
    QCOMPARE(chart->scale(), 8);
    QCOMPARE(chart->width(), 2840);
    // The margin and the chart, 200 + 2840. Up to the right margin at 3800 that leaves the 760
    // checked next.
    QCOMPARE(grid->x(), 3040);
    QCOMPARE(grid->width(), 760);
    QCOMPARE(grid->y(), row->y2() + 100);
    // Two months with marks: header plus two rows.
    QCOMPARE(grid->height() % 3, 0);
    // Set the variable to an existing folder to keep a reduced picture of the page for looking at.
    if (!qEnvironmentVariableIsEmpty("VOTORIX_KEEP_PAGES"))
        image.scaledToWidth(800, Qt::SmoothTransformation).save(qEnvironmentVariable("VOTORIX_KEEP_PAGES") + "/general-page.png");
}

void TestPrinting::subjectLayoutCentresTheChart()
{
    RegxDocument document;
    fillDocument(document);
    SubjectWidget widget;
    widget.updateSubject(document.subjectAt(0));
    std::unique_ptr<SubjectPrinter> printer(widget.printSubject());
    QImage image(4000, 5657, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        printer->paintPage(painter, 4000, 5657);
    }
    auto* table = dynamic_cast<TableWidgetPainter*>(printer->blocks().at(0));
    auto* averages = dynamic_cast<SingleRowPainter*>(printer->blocks().at(1));
    auto* marks = dynamic_cast<SingleRowPainter*>(printer->blocks().at(2));
    auto* chart = dynamic_cast<PlotPainter*>(printer->blocks().at(3));
    // Two blocks share the 3600 between the margins. Each gives up a quarter of a margin, so each
    // is 1750 wide: the first runs from 200 to 1950, the second from 2050 to 3800, with 100
    // between them.
    const int half = 3600 / 2 - 200 / 4;
    QCOMPARE(averages->x(), 200);
    QCOMPARE(averages->width(), half);
    QCOMPARE(marks->x(), 4000 - 200 - half);
    QCOMPARE(marks->y(), averages->y());
    QCOMPARE(averages->y(), table->y2() + 100);
    QCOMPARE(chart->scale(), PrinterManager::chartScale(4000, 200, 450));
    QCOMPARE(chart->width(), 450 * chart->scale());
    if (!qEnvironmentVariableIsEmpty("VOTORIX_KEEP_PAGES"))
        image.scaledToWidth(800, Qt::SmoothTransformation).save(qEnvironmentVariable("VOTORIX_KEEP_PAGES") + "/subject-page.png");
}

void TestPrinting::unwritablePdfFails()
{
    RegxDocument document;
    fillDocument(document);
    GeneralWidget widget;
    widget.updateDocument(&document);
    std::unique_ptr<GeneralPrinter> printer(widget.printGeneral());
    // The missing folder must be reported by the return value, as the caller gets no other sign
    // here.
    QVERIFY(!printer->writePdf(environment->path("no such directory/report.pdf")));
    // The same report can then still be written elsewhere.
    QVERIFY(printer->writePdf(environment->path("after failure.pdf")));
    QCOMPARE(pdfPages(environment->path("after failure.pdf")), 1);
}

void TestPrinting::wrongBlockCountDrawsNothing()
{
    // The general report is made of four blocks, as the layout tests show. Given only one, it must
    // fail and leave no file behind.
    GeneralPrinter printer("x", {new MapPainter({}, 0)});
    QVERIFY(!printer.writePdf(environment->path("three.pdf")));
    QVERIFY(!QFile::exists(environment->path("three.pdf")));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
