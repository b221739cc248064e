#ifndef REGXSTRINGS_H
#define REGXSTRINGS_H

// Not "strings.h": that name belongs to the C library, and core/ is on the include path.

#include <QString>
#include <QStringList>

// Names shown by the views and reports.
namespace strings {

// Indexed by a MarkType flag shifted right by one bit.
inline const QStringList tipiVoti = { QStringLiteral("Scritto"), QStringLiteral("Orale"), QStringLiteral("Pratico") };
inline const QStringList tipiVotiPlurali = { QStringLiteral("Scritti"), QStringLiteral("Orali"), QStringLiteral("Pratici") };

// Term names of TermType t at 2t (first term) and 2t + 1 (second term).
inline const QStringList suddivisioneAnno = { QStringLiteral("Trimestre"), QStringLiteral("Pentamestre"),
                                              QStringLiteral("1° Quadrimestre"), QStringLiteral("2° Quadrimestre") };

// School credits by average band: 0 an average of 6, 1 up to 7, 2 up to 8, 3 up to 10.
inline const QStringList crediti_min34 = { QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6") };
inline const QStringList crediti_max34 = { QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("8") };
inline const QStringList crediti_min5 = { QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7") };
inline const QStringList crediti_max5 = { QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("9") };

} // namespace strings

#endif // REGXSTRINGS_H
