#ifndef CSVUTIL_H
#define CSVUTIL_H

#include <QString>
#include <QStringList>

class QTableWidget;

// CSV as the pages export it: UTF-8, ";" between fields, "\n" line ends.
namespace csvutil {

// A field holding ";", a quote or a line break is quoted (quotes doubled), so columns never
// shift; every other field is written as it is.
QString field(const QString& text);
// Writes the lines, each followed by "\n"; false when the file cannot be written.
bool writeLines(const QString& filePath, const QStringList& lines);
// A table as the pages export it: an empty line, the upper-cased headers, then one line per row
// of its first `columns` cells (the first cell upper-cased), every line led by ";".
QStringList tableLines(const QTableWidget* table, int columns);

} // namespace csvutil

#endif // CSVUTIL_H
