/*
 * Turns strings and tables into semicolon-separated lines and writes them to disk. tableLines
 * builds the lines, passing each cell through field, while exportLines hands finished lines to
 * writeLines and reports a failure in a message box.
 */
#include "csvutil.h"

#include "safefile.h"

#include <QMessageBox>
#include <QTableWidget>

namespace csvutil {

QString field(const QString& text)
{
    if (!text.contains(';') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    // The inner quotes are doubled before the outer ones go on, or the outer ones would be doubled
    // too: a"b;c becomes "a""b;c".
    QString quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

bool writeLines(const QString& filePath, const QStringList& lines, QString* reason)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    // An empty error text means success, which is what the return value tests.
    const QString error = SafeFile::replace(filePath, bytes);
    if (reason)
        *reason = error;
    return error.isEmpty();
}

bool exportLines(QWidget* parent, const QString& filePath, const QStringList& lines)
{
    QString reason;
    if (writeLines(filePath, lines, &reason))
        return true;
    QMessageBox::critical(parent, QStringLiteral("Errore nell'esportazione!"),
                          QStringLiteral("Impossibile esportare nel file desiderato!\n") + reason);
    return false;
}

QStringList tableLines(const QTableWidget* table, int columns)
{
    QStringList lines{QString()};
    QString header = ";";
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* headerItem = table->horizontalHeaderItem(c);
        header += field(headerItem ? headerItem->text().toUpper() : QString()) + ";";
    }
    lines << header;
    for (int r = 0; r < table->rowCount(); ++r) {
        QString line = ";";
        for (int c = 0; c < columns; ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            QString text = item ? item->text() : QString();
            // The line already starts with a separator, so the first cell adds none: the cells
            // Storia and 7 give ;STORIA;7 with no closing separator, unlike the header line.
            if (c == 0)
                text = text.toUpper();
            else
                line += ";";
            line += field(text);
        }
        lines << line;
    }
    return lines;
}

} // namespace csvutil
