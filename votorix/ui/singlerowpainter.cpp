/*
 * Draws a single-line table in steps that share one cursor. initMetrics has to run first, since it
 * derives the sizes the other steps use from the painter's device; paintHeader then leaves the
 * cursor at the left edge below the titles, where paintContent starts.
 */
#include "singlerowpainter.h"

#include "painterfonts.h"

#include <QPainter>

SingleRowPainter::SingleRowPainter(const QList<QString>& values, int width)
    : TitledTablePainter(width)
    , values(values)
{
}

void SingleRowPainter::initMetrics(QPainter& painter, const QPoint& corner)
{
    metrics = QFontMetrics(painterfonts::row_value_font(), painter.device());
    titleMetrics = QFontMetrics(painterfonts::table_header_font(), painter.device());
    const QFontMetrics rowTitleMetrics(painterfonts::row_title_font(), painter.device());
    // The factor leaves space around the title: 200 pixels of text reserve 260, and no title
    // reserves nothing.
    titleWidth = title.isEmpty() ? 0 : static_cast<int>(1.3 * rowTitleMetrics.horizontalAdvance(title));
    bodyWidth = width() - titleWidth;
    rowHeight = rowHeightOf(metrics);
    // Whole pixels: a body of 1002 with four titles gives columns of 250. Without titles the full
    // body width is used, which also avoids dividing by zero.
    columnWidth = columnTitles.isEmpty() ? bodyWidth : bodyWidth / columnTitles.size();
    headerHeight = rowHeightOf(titleMetrics);
    placeAt(corner, headerHeight + rowHeight);
    titleHeight = headerHeight + rowHeight;
}

void SingleRowPainter::paintSkeleton(QPainter& painter)
{
    painter.drawRect(rect);
}

void SingleRowPainter::paintHeader(QPainter& painter)
{
    if (!title.isEmpty()) {
        painter.setFont(painterfonts::row_title_font());
        painter.drawText(QRect(x2() - titleWidth, y(), titleWidth, titleHeight), Qt::AlignCenter, title);
    }
    painter.setFont(painterfonts::table_header_font());
    for (const QString& columnTitle : columnTitles) {
        painter.drawText(QRect(cursor.x(), cursor.y(), columnWidth, rowHeight), Qt::AlignCenter, columnTitle);
        cursor.rx() += columnWidth;
    }
    cursor.setX(x());
    cursor.ry() += headerHeight;
}

void SingleRowPainter::paintContent(QPainter& painter)
{
    painter.setFont(painterfonts::row_value_font());
    for (const QString& value : values) {
        painter.drawText(QRect(cursor.x(), cursor.y(), columnWidth, rowHeight), Qt::AlignCenter, value);
        cursor.rx() += columnWidth;
    }
}
