#ifndef PRINTERMANAGER_H
#define PRINTERMANAGER_H

#include <QList>
#include <QObject>
#include <QPrinter>
#include <QString>

#include <functional>

class IPainter;
class PlotPainter;
class QPainter;
class TableWidgetPainter;

// One A4 portrait report: title, subtitle, four blocks and a footer, to a printer, a preview or a PDF.
class PrinterManager : public QObject
{
    Q_OBJECT

public:
    PrinterManager(const QString& docName, const QList<IPainter*>& painters);
    ~PrinterManager() override;

    void setHeader(const QString& title, const QString& subtitle);
    void printRequest();
    void previewRequest();
    void pdfRequest();

    // Writes the report into a PDF file; false when the file could not be written, with the
    // system's reason in error.
    bool writePdf(const QString& fileName, QString* error = nullptr);
    // Draws the report; false when the printer could not be painted on.
    bool printTo(QPrinter* printer);

    // Starts the next page of the painter's device; false when it cannot.
    using PageBreak = std::function<bool()>;

    // Lays the report out on pages of W x H device pixels of the painter's device, going on
    // to a new page through newPage where the current one is full (without it, on one page).
    void paintPage(QPainter& painter, int W, int H, const PageBreak& newPage = PageBreak());

    QString title() const;
    QString subtitle() const;
    QString notice() const;
    QPrinter& printerDevice();
    const QList<IPainter*>& blocks() const;

    // The chart's scale on a page of width W: the integer part of (W - m) * 0.75 / chart width.
    static int chartScale(int pageWidth, int margin, int chartWidth);
    static int margin(int pageWidth);

public slots:
    void print(QPrinter* printer);

protected:
    // Lays out the four blocks from the vertical position y; m is the page margin.
    virtual void paintBlocks(QPainter& painter, int pageWidth, int margin, int y) = 0;

    // Sets the chart's scale for the page from the width of the chart on screen.
    static void scaleChart(PlotPainter& chart, int pageWidth, int margin);
    // Where a block of the given height goes: at y when it ends above the footer, otherwise
    // at the top of a new page (if there can be one).
    int placeBlock(QPainter& painter, int y, int height);
    // Draws the table at (x, y), going on under its header on new pages while it does not
    // fit; returns the first line below its last piece.
    int paintTable(QPainter& painter, TableWidgetPainter& table, int x, int y);

private:
    // The system's reason why the PDF could not be written, empty on success.
    QString writeWholePdf(const QString& fileName);
    void preparePainter(QPainter& painter) const;
    // Title and subtitle at the top of the current page; returns where the blocks begin.
    int paintHeading(QPainter& painter);
    void paintFooter(QPainter& painter);
    // Closes the current page and starts the next with its heading; -1 when there is none.
    int nextPage(QPainter& painter);
    // The first line of the footer band: the blocks end above it.
    int footerTop(QPainter& painter) const;

    QString headerTitle;
    QString headerSubtitle;
    QString footerNotice;
    QPrinter printer;
    QList<IPainter*> painters;

    // The page being laid out.
    int pageWidth;
    int pageHeight;
    int contentTop;
    PageBreak pageBreak;
};

#endif // PRINTERMANAGER_H
