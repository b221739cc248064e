#ifndef PAINTERFONTS_H
#define PAINTERFONTS_H

#include <QFont>
#include <QString>

class QPainter;

// Fonts of the printed reports, shared by every block and layout.
namespace painterfonts {
const QFont& table_header_font();
const QFont& table_cell_font();
const QFont& table_title_font();
const QFont& row_title_font();
const QFont& row_value_font();
const QFont& title_font();
const QFont& subtitle_font();

// The text as it fits into a box of that width in the painter's font, measured on its device,
// with a blank's room at either end: elided with "…" where it is longer.
QString fitted(const QPainter& painter, const QString& text, int width);
} // namespace painterfonts

#endif // PAINTERFONTS_H
