/*
 * Draws chart points as a two-column table, the month on the left and the value with two decimals
 * on the right. initMetrics has to run first, because the other steps use its row height and
 * column width. paintHeader then moves the shared cursor down one row, and paintContent starts
 * from there.
 */
#include "mappainter.h"

#include "painterfonts.h"
#include "plot.h"

#include <QPainter>

MapPainter::MapPainter(const QList<QCPGraphData>& points, int width)
    : TablePainter(width)
    , points(points)
{
}

void MapPainter::initMetrics(QPainter& painter, const QPoint& corner)
{
    metrics = QFontMetrics(painterfonts::table_cell_font(), painter.device());
    rowHeight = rowHeightOf(metrics);
    columnWidth = width() / 2;
    // One row more than there are points, for the header: 10 points take 11 row heights.
    placeAt(corner, rowHeight * (1 + points.size()));
}

void MapPainter::paintSkeleton(QPainter& painter)
{
    painter.drawRect(rect);
    cursor.rx() += columnWidth;
    painter.drawLine(cursor.x(), cursor.y(), cursor.x(), cursor.y() + height());
    cursor.setX(x());
}

void MapPainter::paintHeader(QPainter& painter)
{
    painter.setFont(painterfonts::table_header_font());
    for (int i = 0; i < 2 && i < columnTitles.size(); ++i) {
        painter.drawText(QRect(cursor.x(), cursor.y(), columnWidth, rowHeight), Qt::AlignCenter, columnTitles.at(i));
        cursor.rx() += columnWidth;
    }
    cursor.setX(x());
    cursor.ry() += rowHeight;
}

void MapPainter::paintContent(QPainter& painter)
{
    painter.setFont(painterfonts::table_cell_font());
    for (const QCPGraphData& point : points) {
        painter.drawText(QRect(cursor.x() + 20, cursor.y(), columnWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         Plot::monthHeading(point.key).toUpper());
        painter.drawText(QRect(x() + columnWidth, cursor.y(), columnWidth, rowHeight), Qt::AlignCenter,
                         QString::number(point.value, 'f', 2));
        // The line runs along the row's top edge, so the first one parts the header from the
        // content.
        painter.drawLine(x(), cursor.y(), rect.right(), cursor.y());
        cursor.setX(x());
        cursor.ry() += rowHeight;
    }
}
