/*
 * Lays a report of four blocks out on pages and sends it to the print dialog, a preview or a PDF
 * file. The three routes meet in printTo, which opens a painter on the printer and calls
 * paintPage; that draws the heading, lets the subclass place the blocks and closes with the
 * footer. The page size, the top of the content and the page-break callback are shared state:
 * paintPage and paintHeading set them before paintBlocks runs, and placeBlock, paintTable and
 * nextPage rely on them.
 */
#include "printermanager.h"

#include "appinfo.h"
#include "guiutil.h"
#include "ipainter.h"
#include "painterfonts.h"
#include "plot.h"
#include "plotpainter.h"
#include "regxexception.h"
#include "safefile.h"
#include "settingsmanager.h"
#include "tablewidgetpainter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <memory>

namespace {

const QString pdf_suffix = QStringLiteral(".pdf");
// What closes every whole PDF file.
const QByteArray pdf_end = QByteArrayLiteral("%%EOF");

} // namespace

PrinterManager::PrinterManager(const QString& docName, const QList<IPainter*>& painters)
    : footerNotice(QString("Stampato con Votorix ") + appinfo::completeVersion +
                   "\nQuesto foglio non rappresenta un documento ufficiale.\nLe medie qui stampate sono "
                   "solo indicative e possono non corrispondere alle medie reali!")
    , printer(QPrinter::HighResolution)
    , painters(painters)
    , pageWidth(0)
    , pageHeight(0)
    , contentTop(0)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setColorMode(QPrinter::Color);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(docName);
}

PrinterManager::~PrinterManager()
{
    // The manager owns the blocks it was given, so they must be heap objects that nobody else
    // deletes.
    qDeleteAll(painters);
}

void PrinterManager::setHeader(const QString& title, const QString& subtitle)
{
    headerTitle = title;
    headerSubtitle = subtitle;
}

void PrinterManager::printRequest()
{
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle("Stampa di " + printer.docName());
    if (dialog.exec() == QDialog::Accepted)
        print(&printer);
}

void PrinterManager::previewRequest()
{
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(printer.docName() + " - Anteprima di Stampa");
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        dialog.setGeometry(20, 40, area.width() / 2, area.height() - 60);
    }
    // The dialog offers no zoom setting itself, so the preview widget inside it is looked up.
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
        preview->setZoomFactor(1.0);
    // Must be connected before exec: the dialog asks for the pages through this signal while it is
    // open.
    connect(&dialog, SIGNAL(paintRequested(QPrinter*)), this, SLOT(print(QPrinter*)));
    dialog.exec();
}

void PrinterManager::pdfRequest()
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString fileName = GuiUtil::saveFileName(nullptr, "Salva il PDF con nome...", "File PDF (*.pdf)", pdf_suffix);
    if (fileName.isEmpty()) {
        // A cancelled choice puts the native format back, so that a later print goes to the
        // printer again.
        printer.setOutputFormat(QPrinter::NativeFormat);
        return;
    }
    QString error;
    if (!writePdf(fileName, &error)) {
        QMessageBox::critical(nullptr, "Errore!", "Impossibile scrivere il file PDF:\n" +
                                                      QDir::toNativeSeparators(fileName) + "\n" + error);
        return;
    }
    QMessageBox box(QMessageBox::Information, "Esportazione completata!",
                    "Esportazione in PDF completata! Vuoi aprire il file appena creato?",
                    QMessageBox::Yes | QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::toNativeSeparators(fileName)));
}

bool PrinterManager::writePdf(const QString& fileName, QString* error)
{
    const QString reason = writeWholePdf(fileName);
    if (error)
        *error = reason;
    return reason.isEmpty();
}

QString PrinterManager::writeWholePdf(const QString& fileName)
{
    // The printer reports no failed write and truncates the old file first: the report is
    // drawn into a scratch file and goes into place only when it came out whole.
    std::unique_ptr<QTemporaryDir> scratchDir;
    try {
        // The directory object lives until the function returns, past the point where the scratch
        // file is read back.
        scratchDir = SettingsManager::scratchDir();
    } catch (const RegxException& e) {
        return e.message();
    }
    const QString scratch = scratchDir->filePath(QStringLiteral("report.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(scratch);
    // The printer keeps no reason of its own: a failed write's errno is the one it leaves.
    errno = 0;
    const bool drawn = printTo(&printer);
    // Saved at once, because the calls below may overwrite errno.
    const int drawError = errno;
    // The printer is reset before the result is judged, so a failed export also leaves it in
    // native mode.
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    QFile file(scratch);
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The scratch file is refused if drawing failed, if fewer bytes were read than the file holds,
    // or if the end marker is missing. A file that did not open gives empty content, which lacks
    // the marker. trimmed() drops a line break after the marker, and EIO serves as the reason when
    // errno stayed 0.
    if (!drawn || content.size() != file.size() || !content.trimmed().endsWith(pdf_end))
        return SafeFile::systemReason(drawError != 0 ? drawError : EIO);
    return SafeFile::replace(fileName, content);
}

void PrinterManager::print(QPrinter* printer)
{
    printTo(printer);
}

int PrinterManager::margin(int pageWidth)
{
    // Five percent, cut to whole pixels: a width of 4958 gives 247.
    return static_cast<int>(pageWidth * 0.05);
}

int PrinterManager::chartScale(int pageWidth, int margin, int chartWidth)
{
    if (chartWidth <= 0)
        return 1;
    // With width 4958, margin 247 and a chart of 600 pixels, 4711 * 0.75 / 600 is 5.88, so the
    // scale is 5. The lower bound of 1 keeps a very wide chart from getting scale 0.
    return qMax(1, static_cast<int>((pageWidth - margin) * 0.75 / chartWidth));
}

void PrinterManager::scaleChart(PlotPainter& chart, int pageWidth, int margin)
{
    // The chart's own width is preferred, since after a paint chart.width() is that of the
    // enlarged picture and a second printing would get a smaller scale from it.
    const int screenWidth = chart.chart() ? chart.chart()->width() : chart.width();
    chart.setScale(chartScale(pageWidth, margin, screenWidth));
}

bool PrinterManager::printTo(QPrinter* printer)
{
    if (painters.size() != 4 || !printer)
        return false;
    // Done before begin, so that the first page and the rectangle measured below are already
    // portrait.
    if (printer->pageLayout().orientation() == QPageLayout::Landscape)
        printer->setPageOrientation(QPageLayout::Portrait);

    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const QRect page = printer->pageRect(QPrinter::DevicePixel).toRect();
    paintPage(painter, page.width(), page.height(), [printer] { return printer->newPage(); });
    // end() finishes the output, so the printer's state is read only after it.
    const bool ended = painter.end();
    return ended && printer->printerState() != QPrinter::Error;
}

void PrinterManager::paintPage(QPainter& painter, int W, int H, const PageBreak& newPage)
{
    if (painters.size() != 4)
        return;
    pageWidth = W;
    pageHeight = H;
    pageBreak = newPage;
    preparePainter(painter);
    const int y = paintHeading(painter);
    paintBlocks(painter, W, margin(W), y);
    paintFooter(painter);
    // Drops the callback, which may hold a pointer to the caller's printer, once the layout is
    // done.
    pageBreak = PageBreak();
}

void PrinterManager::preparePainter(QPainter& painter) const
{
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(QPen(QBrush(Qt::black), 2, Qt::SolidLine));
    painter.setBrush(QBrush(Qt::transparent, Qt::SolidPattern));
}

int PrinterManager::paintHeading(QPainter& painter)
{
    // The metrics are taken for the painter's device, so heights come out in its pixels and not in
    // those of the screen.
    const int TH = QFontMetrics(painterfonts::title_font(), painter.device()).height();
    const int SH = QFontMetrics(painterfonts::subtitle_font(), painter.device()).height();
    const int m = margin(pageWidth);
    int y = 2 * m;

    painter.setFont(painterfonts::title_font());
    // A long subject or school name is elided within the margins.
    painter.drawText(QRect(0, y, pageWidth, TH), Qt::AlignCenter,
                     painterfonts::fitted(painter, headerTitle, pageWidth - 2 * m));
    y += TH + 10;
    painter.setFont(painterfonts::subtitle_font());
    painter.drawText(QRect(0, y, pageWidth, SH), Qt::AlignCenter,
                     painterfonts::fitted(painter, headerSubtitle, pageWidth - 2 * m));
    y += SH + m;
    // Lets placeBlock and paintTable tell a page that is still empty from one that already holds a
    // block.
    contentTop = y;
    return y;
}

int PrinterManager::footerTop(QPainter& painter) const
{
    const int SH = QFontMetrics(painterfonts::subtitle_font(), painter.device()).height();
    // Two margins and two subtitle lines are kept free: height 7016, margin 247 and line height
    // 100 give 6322.
    return pageHeight - 2 * margin(pageWidth) - 2 * SH;
}

void PrinterManager::paintFooter(QPainter& painter)
{
    const int SH = QFontMetrics(painterfonts::subtitle_font(), painter.device()).height();
    painter.setFont(painterfonts::subtitle_font());
    // The notice has three lines, so its box is one line taller than the two that footerTop allows
    // and runs into the margin space.
    painter.drawText(QRect(0, footerTop(painter), pageWidth, 3 * SH), Qt::AlignCenter, footerNotice);
}

int PrinterManager::nextPage(QPainter& painter)
{
    if (!pageBreak)
        return -1;
    // The footer goes on before the break, as afterwards the painter draws on the new page.
    paintFooter(painter);
    if (!pageBreak())
        return -1;
    // Blocks may leave another pen or brush behind, so each page starts from the same settings.
    preparePainter(painter);
    return paintHeading(painter);
}

int PrinterManager::placeBlock(QPainter& painter, int y, int height)
{
    // A block that is first on its page stays there even when it is taller than the page.
    if (y + height <= footerTop(painter) || y <= contentTop)
        return y;
    const int next = nextPage(painter);
    return next < 0 ? y : next;
}

// Draws the table in pieces, measuring on each pass how many rows from first onwards fit above the
// footer. With 50 rows, 20 fitting here and 35 on the next page, rows 0 to 19 are drawn, first
// becomes 20, and the remaining 30 fit, so the loop ends and they are drawn after it.
int PrinterManager::paintTable(QPainter& painter, TableWidgetPainter& table, int x, int y)
{
    int first = 0;
    for (;;) {
        table.setRowRange(first);
        const int left = table.sourceRowCount() - first;
        const int fitting = table.rowsFitting(painter, footerTop(painter) - y);
        if (fitting >= left || !pageBreak)
            break;
        // Not one row fits under the header here: the table begins on the next page.
        if (fitting < 1 && y > contentTop) {
            const int next = nextPage(painter);
            if (next < 0)
                break;
            y = next;
            continue;
        }
        // At least one row is taken even if it is taller than an empty page, so first advances and
        // the loop ends.
        const int piece = qMax(1, fitting);
        table.setRowRange(first, piece);
        table.paint(painter, QPoint(x, y));
        first += piece;
        const int next = nextPage(painter);
        if (next < 0) {
            // No further page: the rest goes below, as on a single page.
            table.setRowRange(first);
            y = table.y2();
            break;
        }
        y = next;
    }
    // Each way out of the loop leaves the range open from first, so this draws the rows still
    // missing.
    table.paint(painter, QPoint(x, y));
    return table.y2();
}

QString PrinterManager::title() const
{
    return headerTitle;
}

QString PrinterManager::subtitle() const
{
    return headerSubtitle;
}

QString PrinterManager::notice() const
{
    return footerNotice;
}

QPrinter& PrinterManager::printerDevice()
{
    return printer;
}

const QList<IPainter*>& PrinterManager::blocks() const
{
    return painters;
}
