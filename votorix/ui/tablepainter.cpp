/*
 * Fixes the order in which a table block is drawn and holds the rectangle, sizes and cursor that
 * its steps share. The derived initMetrics has to run first, because the drawing steps start from
 * the sizes and cursor it sets. Measuring stops after that step.
 */
#include "tablepainter.h"

#include "painterfonts.h"

TablePainter::TablePainter(int width)
    : rect(0, 0, width, 0)
    , columnWidth(width)
    , rowHeight(0)
    , cursor(0, 0)
    , columnTitles({QString()})
    , metrics(painterfonts::table_cell_font())
{
}

void TablePainter::paint(QPainter& painter, const QPoint& corner)
{
    initMetrics(painter, corner);
    paintSkeleton(painter);
    paintHeader(painter);
    paintContent(painter);
}

int TablePainter::measure(QPainter& painter)
{
    initMetrics(painter, rect.topLeft());
    return height();
}

int TablePainter::x() const
{
    return rect.x();
}

int TablePainter::y() const
{
    return rect.y();
}

int TablePainter::width() const
{
    return rect.width();
}

int TablePainter::height() const
{
    return rect.height();
}

int TablePainter::x2() const
{
    // One past the last pixel column: x 10 and width 100 give 110, while QRect::right() gives 109.
    return x() + width();
}

int TablePainter::y2() const
{
    return y() + height();
}

void TablePainter::setWidth(int width)
{
    rect.setWidth(width);
}

void TablePainter::setHeight(int height)
{
    rect.setHeight(height);
}

void TablePainter::setColumnTitles(const QList<QString>& titles)
{
    columnTitles = titles;
}

int TablePainter::rowHeightOf(const QFontMetrics& fontMetrics)
{
    // The cast truncates: a font height of 15 gives 22.
    return static_cast<int>(1.5 * fontMetrics.height());
}

void TablePainter::placeAt(const QPoint& corner, int height)
{
    const int keptWidth = rect.width();
    rect = QRect(corner.x(), corner.y(), keptWidth, height);
    cursor = corner;
}
