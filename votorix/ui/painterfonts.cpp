/*
 * Supplies the report fonts, each built on first use and returned by reference to a static, so
 * that callers share one object, and shortens text to a box's width.
 */
#include "painterfonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
QFont tahoma(int points, int weight)
{
    return QFont("Tahoma", points, weight, false);
}
} // namespace

namespace painterfonts {
const QFont& table_header_font()
{
    static const QFont font = tahoma(8, 75);
    return font;
}

const QFont& table_cell_font()
{
    static const QFont font = tahoma(8, QFont::Normal);
    return font;
}

const QFont& table_title_font()
{
    static const QFont font = tahoma(9, 75);
    return font;
}

const QFont& row_title_font()
{
    static const QFont font = tahoma(11, 75);
    return font;
}

const QFont& row_value_font()
{
    static const QFont font = tahoma(15, 75);
    return font;
}

const QFont& title_font()
{
    static const QFont font = tahoma(15, 75);
    return font;
}

const QFont& subtitle_font()
{
    static const QFont font = tahoma(10, 63);
    return font;
}

QString fitted(const QPainter& painter, const QString& text, int width)
{
    const QFontMetrics metrics = painter.fontMetrics();
    // Leaves one blank free at either end: a box of 100 pixels with blanks of 3 gives the text 94.
    // A box narrower than two blanks counts as zero room.
    const int room = width - 2 * metrics.horizontalAdvance(QLatin1Char(' '));
    return metrics.elidedText(text, Qt::ElideRight, qMax(0, room));
}
} // namespace painterfonts
