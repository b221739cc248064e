#include "generalprinter.h"

#include "mappainter.h"
#include "plot.h"
#include "plotpainter.h"
#include "singlerowpainter.h"
#include "tablewidgetpainter.h"

#include <QPainter>

GeneralPrinter::GeneralPrinter(const QString& docName, const QList<IPainter*>& painters)
    : PrinterManager(docName, painters)
{
}

void GeneralPrinter::paintBlocks(QPainter& painter, int pageWidth, int m, int y)
{
    int usable = pageWidth - 2 * m;
    if (auto* table = dynamic_cast<TableWidgetPainter*>(blocks().at(0))) {
        table->setWidth(usable);
        table->paint(painter, QPoint(m, y));
        y = table->y2();
    }
    y += m / 2;
    if (auto* row = dynamic_cast<SingleRowPainter*>(blocks().at(1))) {
        row->setWidth(usable);
        row->paint(painter, QPoint(m, y));
        y = row->y2();
    }
    y += m / 2;
    int nextX = m;
    if (auto* chart = dynamic_cast<PlotPainter*>(blocks().at(2))) {
        const int chartWidth = chart->chart() ? chart->chart()->width() : chart->width();
        chart->setScale(chartScale(pageWidth, m, chartWidth));
        chart->paint(painter, QPoint(m, y));
        usable -= chart->width();
        nextX = m + chart->width();
    }
    if (auto* map = dynamic_cast<MapPainter*>(blocks().at(3))) {
        map->setWidth(usable);
        map->paint(painter, QPoint(nextX, y));
    }
}
