/*
 * Cuts two ini texts into logical lines and rebuilds the old one around the general entries of the
 * fresh one. split_lines() asks line_end() where each line stops, so a value spread over several
 * physical lines moves as one piece. withGeneralEntries() walks the old lines once, keeping,
 * replacing or dropping each, and afterwards inserts the entries that found no match. Nothing is
 * remembered between calls.
 */
#include "initext.h"

#include <QList>
#include <QMap>
#include <QSet>

namespace {

enum class LineKind { Other, Section, Entry };

// One line as the settings class reads it: a quoted value or an escaped line break goes on
// over the next physical lines. The text keeps its line break.
struct IniLine
{
    QByteArray text;
    LineKind kind = LineKind::Other;
    QByteArray key;         // of an entry
    bool general = false;   // of a section: the general one
};

// Returns the offset just past the break that ends the line, or the data's size when none does.
// Quotes count only after '=', so one inside a key opens no value.
int line_end(const QByteArray& data, int start, bool section)
{
    bool seenEquals = false;
    bool inQuotes = false;
    int i = start;
    while (i < data.size()) {
        const char ch = data.at(i++);
        if (ch == '\n' || ch == '\r') {
            if (section || !inQuotes) {
                // A mixed pair such as "\r\n" is one break; "\n\n" is two, so an empty line stays
                // a line of its own.
                if (i < data.size() && (data.at(i) == '\n' || data.at(i) == '\r') && data.at(i) != ch)
                    ++i;
                return i;
            }
        } else if (section) {
            continue;
        } else if (ch == '\\' && i < data.size()) {
            // The character after a backslash is consumed here, so \" does not toggle the quotes
            // and an escaped break does not end the line.
            const char next = data.at(i++);
            if (i < data.size() && (next == '\n' || next == '\r') && (data.at(i) == '\n' || data.at(i) == '\r')
                && data.at(i) != next)
                ++i;
        } else if (ch == '=') {
            seenEquals = true;
        } else if (ch == '"' && seenEquals) {
            inQuotes = !inQuotes;
        }
    }
    return i;
}

QList<IniLine> split_lines(const QByteArray& data)
{
    QList<IniLine> lines;
    int start = 0;
    while (start < data.size()) {
        IniLine line;
        // The heading test must come before line_end(), because a heading ends at its first break
        // whatever quotes or backslashes it holds.
        const QByteArray rest = data.mid(start, data.indexOf('\n', start) - start).trimmed();
        const bool section = rest.startsWith('[');
        const int end = line_end(data, start, section);
        line.text = data.mid(start, end - start);
        const QByteArray trimmed = line.text.trimmed();
        if (section) {
            line.kind = LineKind::Section;
            const int close = trimmed.indexOf(']');
            // For "[General]" close is 8, so 7 characters from 1 give "General". Without a ']' the
            // length -1 takes all that follows the '['.
            line.general = trimmed.mid(1, close < 0 ? -1 : close - 1).toLower() == "general";
        } else if (!trimmed.startsWith(';') && trimmed.contains('=')) {
            line.kind = LineKind::Entry;
            line.key = trimmed.left(trimmed.indexOf('=')).trimmed();
        }
        lines << line;
        start = end;
    }
    return lines;
}

QList<IniLine> general_entries(const QByteArray& data)
{
    QList<IniLine> entries;
    bool general = true;
    for (const IniLine& line : split_lines(data)) {
        if (line.kind == LineKind::Section)
            general = line.general;
        else if (line.kind == LineKind::Entry && general)
            entries << line;
    }
    return entries;
}

// A file's last line may lack its break; an entry placed after it would otherwise join it.
QByteArray ended(QByteArray text)
{
    if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r'))
        text += '\n';
    return text;
}

} // namespace

QByteArray IniText::withGeneralEntries(const QByteArray& old, const QByteArray& fresh)
{
    const QList<IniLine> entries = general_entries(fresh);
    QMap<QByteArray, QByteArray> newEntries;
    // A key given twice in fresh keeps its last text.
    for (const IniLine& entry : entries)
        newEntries.insert(entry.key, ended(entry.text));

    QList<QByteArray> kept;
    QSet<QByteArray> placed;
    // New entries go right after the first general heading, or at the top when the general
    // section begins the file without one: never after a line whose value might run on.
    int insertAt = -1;
    bool general = true;  // what comes before any heading belongs to the general section
    bool rootEntries = false;
    for (const IniLine& line : split_lines(old)) {
        if (line.kind == LineKind::Section) {
            general = line.general;
            kept << ended(line.text);
            // The list only grows during the walk, so this index still points just after the
            // heading at the end.
            if (general && insertAt < 0)
                insertAt = kept.size();
            continue;
        }
        if (line.kind != LineKind::Entry || !general) {
            kept << line.text;
            continue;
        }
        // True only for entries before any heading: after one, general holds only once insertAt is
        // set.
        if (insertAt < 0)
            rootEntries = true;
        if (!newEntries.contains(line.key)) {
            kept << line.text;
        } else if (!placed.contains(line.key)) {
            // The first occurrence takes the new text and later ones are dropped. A key that fresh
            // lacks keeps all its occurrences.
            kept << newEntries.value(line.key);
            placed << line.key;
        }
    }

    QByteArray missing;
    for (const IniLine& entry : entries) {
        if (!placed.contains(entry.key))
            missing += ended(entry.text);
    }
    if (missing.isEmpty())
        return kept.join();
    if (rootEntries)
        kept.prepend(missing);
    else if (insertAt >= 0)
        kept.insert(insertAt, missing);
    else
        kept.prepend("[General]\n" + missing + (kept.isEmpty() ? "" : "\n"));
    return kept.join();
}
