/*
 * Stacks the subject report down the page, handing the y below each block on to the next.
 * paintTable and placeBlock may move that y to a new page. Blocks are picked by position and
 * checked by type, and one of another type is left out.
 */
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
        y = paintTable(painter, *table, m, y);
    }
    y += m / 2;

    // The two rows stand side by side on one page.
    const int halfWidth = usable / 2 - m / 4;
    auto* averages = dynamic_cast<SingleRowPainter*>(blocks().at(1));
    auto* marks = dynamic_cast<SingleRowPainter*>(blocks().at(2));
    int rowHeight = 0;
    // Both rows are measured before either is drawn, because the taller one decides whether the
    // pair moves to a new page.
    for (SingleRowPainter* row : {averages, marks}) {
        if (row) {
            row->setWidth(halfWidth);
            rowHeight = qMax(rowHeight, row->measure(painter));
        }
    }
    y = placeBlock(painter, y, rowHeight);
    if (averages)
        averages->paint(painter, QPoint(m, y));
    if (marks) {
        // Aligned to the right margin: with page width 4958 and m 247 each half is 2171 wide,
        // leaving a gap of 122.
        marks->paint(painter, QPoint(pageWidth - m - halfWidth, y));
        if (!averages)
            y = marks->y2();
    }
    if (averages)
        y = averages->y2();
    y += m / 2;
    if (auto* chart = dynamic_cast<PlotPainter*>(blocks().at(3))) {
        scaleChart(*chart, pageWidth, m);
        y = placeBlock(painter, y, chart->scaledHeight());
        chart->paint(painter, QPoint((pageWidth - chart->scaledWidth()) / 2, y));
    }
}
