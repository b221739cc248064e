#ifndef XMLMUTATIONS_H
#define XMLMUTATIONS_H

// Small random damage to an XML document, for checks that two readers agree on whatever
// they are given.

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

// Pieces that trouble readers: marks, quotes, entities, names, bytes that are not UTF-8
// and characters that XML does not take.
inline const QList<QByteArray>& xml_troublemakers()
{
    static const QList<QByteArray> pieces = {
        "\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xBF\xBD", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80",
        "\xF0\x9F\x8E\x93", "\xC3", "\"", "'", "<", ">", "&", "&amp;", "&#38;", "&lt", "=", " ", "\t", "\n", "\r",
        QByteArray(1, '\0'), "\x01", "\x7F", "/", "/>", "</regx>", "<a>", " x=\"1\"", " name=\"2\"", "xmlns", ":", "-",
        "1", "a", "]]>", "<!--", "?>"
    };
    return pieces;
}

// The document with one to three troublemakers put in or written over it, at or after from.
inline QByteArray mutated(QRandomGenerator& random, const QByteArray& xml, int from = 0)
{
    QByteArray result = xml;
    const int changes = 1 + random.bounded(3);
    for (int i = 0; i < changes; ++i) {
        const int at = from + random.bounded(result.size() - from + 1);
        const QByteArray piece = xml_troublemakers().at(random.bounded(xml_troublemakers().size()));
        if (random.bounded(2) == 0)
            result.insert(at, piece);
        else
            result.replace(at, qMin(piece.size(), result.size() - at), piece);
    }
    return result;
}

#endif // XMLMUTATIONS_H
