#ifndef CSVUTIL_H
#define CSVUTIL_H

#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

// CSV as the pages export it: UTF-8, ";" between fields, "\n" line ends.
namespace csvutil {

// A field holding ";", a quote or a line break is quoted (quotes doubled), so columns never
// shift; every other field is written as it is.
QString field(const QString& text);
// Writes the lines, each followed by "\n"; false when the file cannot be written, with the
// system's reason in reason when it is given.
bool writeLines(const QString& filePath, const QStringList& lines, QString* reason = nullptr);
// Writes the lines as a page's export does: a failure is shown to the user with its reason.
bool exportLines(QWidget* parent, const QString& filePath, const QStringList& lines);
// A table as the pages export it: an empty line, the upper-cased headers, then one line per row
// of its first `columns` cells (the first cell upper-cased), every line led by ";".
QStringList tableLines(const QTableWidget* table, int columns);

} // namespace csvutil

#endif // CSVUTIL_H
