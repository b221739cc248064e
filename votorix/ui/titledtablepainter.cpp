/*
 * Keeps the title and the title and header sizes, which stay zero until a derived initMetrics
 * computes them.
 */
#include "titledtablepainter.h"

#include "painterfonts.h"

TitledTablePainter::TitledTablePainter(int width)
    : TablePainter(width)
    , titleMetrics(painterfonts::table_header_font())
    , bodyWidth(width)
    , headerHeight(0)
    , titleWidth(0)
    , titleHeight(0)
{
}

void TitledTablePainter::setTitle(const QString& title)
{
    this->title = title;
}
