#ifndef PAINTERFONTS_H
#define PAINTERFONTS_H

#include <QFont>

// Fonts of the printed reports, shared by every block and layout.
namespace painterfonts {
const QFont& table_header_font();
const QFont& table_cell_font();
const QFont& table_title_font();
const QFont& row_title_font();
const QFont& row_value_font();
const QFont& title_font();
const QFont& subtitle_font();
} // namespace painterfonts

#endif // PAINTERFONTS_H
