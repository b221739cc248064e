#ifndef PRINTERMANAGER_H
#define PRINTERMANAGER_H

#include <QList>
#include <QObject>
#include <QPrinter>
#include <QString>

class IPainter;
class PlotPainter;
class QPainter;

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

    // Writes the report into a PDF file; false when the file could not be written.
    bool writePdf(const QString& fileName);
    // Draws the report; false when the printer could not be painted on.
    bool printTo(QPrinter* printer);

    // Lays the report out on a page of W x H device pixels of the painter's device.
    void paintPage(QPainter& painter, int W, int H);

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

private:
    QString headerTitle;
    QString headerSubtitle;
    QString footerNotice;
    QPrinter printer;
    QList<IPainter*> painters;
};

#endif // PRINTERMANAGER_H
