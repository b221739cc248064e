/*
 * Supplies the short and full Italian names of the ten school months. Both lists share one order,
 * so the same position serves either.
 */
#ifndef PLOTS_H
#define PLOTS_H

#include <QString>
#include <QStringList>

// Month names of the school year, indexed by chart position 0 (September) to 9 (June).
namespace plots {

// Position p stands for calendar month (p + 8) % 12 + 1: 0 gives 9, 4 gives 1 (January) and 9
// gives 6. July and August have no position.
inline const QStringList months = { QStringLiteral("Set"), QStringLiteral("Ott"), QStringLiteral("Nov"),
                                    QStringLiteral("Dic"), QStringLiteral("Gen"), QStringLiteral("Feb"),
                                    QStringLiteral("Mar"), QStringLiteral("Apr"), QStringLiteral("Mag"),
                                    QStringLiteral("Giu") };

inline const QStringList fullMonths = { QStringLiteral("Settembre"), QStringLiteral("Ottobre"),
                                        QStringLiteral("Novembre"), QStringLiteral("Dicembre"),
                                        QStringLiteral("Gennaio"), QStringLiteral("Febbraio"),
                                        QStringLiteral("Marzo"), QStringLiteral("Aprile"),
                                        QStringLiteral("Maggio"), QStringLiteral("Giugno") };

} // namespace plots

#endif // PLOTS_H
