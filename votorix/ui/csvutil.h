#ifndef CSVUTIL_H
#define CSVUTIL_H

#include <QString>
#include <QStringList>

// CSV as the pages export it: UTF-8, ";" between fields, "\n" line ends.
namespace csvutil {

// A field holding ";", a quote or a line break is quoted (quotes doubled), so columns never
// shift; every other field is written as it is.
QString field(const QString& text);
// Writes the lines, each followed by "\n"; false when the file cannot be written.
bool writeLines(const QString& filePath, const QStringList& lines);

} // namespace csvutil

#endif // CSVUTIL_H
