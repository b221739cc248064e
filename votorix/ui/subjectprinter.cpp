#include "subjectprinter.h"

#include "plot.h"
#include "plotpainter.h"
#include "singlerowpainter.h"
#include "tablewidgetpainter.h"

#include <QPainter>

SubjectPrinter::SubjectPrinter(const QString& docName, const QList<IPainter*>& painters)
    : PrinterManager(docName, painters)
{
}

void SubjectPrinter::paintBlocks(QPainter& painter, int pageWidth, int m, int y)
{
    const int usable = pageWidth - 2 * m;
    if (auto* table = dynamic_cast<TableWidgetPainter*>(blocks().at(0))) {
        table->setWidth(usable);
        table->paint(painter, QPoint(m, y));
        y = table->y2();
    }
    y += m / 2;
    const int halfWidth = usable / 2 - m / 4;
    auto* averages = dynamic_cast<SingleRowPainter*>(blocks().at(1));
    if (averages) {
        averages->setWidth(halfWidth);
        averages->paint(painter, QPoint(m, y));
    }
    if (auto* marks = dynamic_cast<SingleRowPainter*>(blocks().at(2))) {
        marks->setWidth(halfWidth);
        marks->paint(painter, QPoint(pageWidth - m - halfWidth, y));
        if (!averages)
            y = marks->y2();
    }
    if (averages)
        y = averages->y2();
    y += m / 2;
    if (auto* chart = dynamic_cast<PlotPainter*>(blocks().at(3))) {
        const int chartWidth = chart->chart() ? chart->chart()->width() : chart->width();
        const int scale = chartScale(pageWidth, m, chartWidth);
        chart->setScale(scale);
        chart->paint(painter, QPoint((pageWidth - chartWidth * scale) / 2, y));
    }
}
