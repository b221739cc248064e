/*
 * Lays out four blocks from top to bottom, carrying y from one to the next: a table, a statistics
 * row, then a chart with a month grid at its right. Blocks are found by their position in the
 * list, which must hold at least four entries. One whose type does not fit its position is
 * skipped.
 */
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
        y = paintTable(painter, *table, m, y);
    }
    y += m / 2;
    if (auto* row = dynamic_cast<SingleRowPainter*>(blocks().at(1))) {
        row->setWidth(usable);
        y = placeBlock(painter, y, row->measure(painter));
        row->paint(painter, QPoint(m, y));
        y = row->y2();
    }
    y += m / 2;

    // The chart and the month grid beside it go on the same page.
    auto* chart = dynamic_cast<PlotPainter*>(blocks().at(2));
    auto* map = dynamic_cast<MapPainter*>(blocks().at(3));
    int chartWidth = 0;
    int height = 0;
    if (chart) {
        scaleChart(*chart, pageWidth, m);
        chartWidth = chart->scaledWidth();
        height = chart->scaledHeight();
    }
    // The grid is measured at the width the chart leaves free. The taller of the two sets the
    // height given to placeBlock, which has to be known before either is painted.
    if (map) {
        map->setWidth(usable - chartWidth);
        height = qMax(height, map->measure(painter));
    }
    y = placeBlock(painter, y, height);
    int nextX = m;
    if (chart) {
        chart->paint(painter, QPoint(m, y));
        usable -= chart->width();
        nextX = m + chart->width();
    }
    if (map) {
        map->setWidth(usable);
        map->paint(painter, QPoint(nextX, y));
    }
}
