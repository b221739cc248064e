#ifndef UPDATES_H
#define UPDATES_H

#include "appinfo.h"

#include <QString>

// Where and how the update check asks for the latest version.
namespace updates {

// Default of the "updateserver" option; the reply file lies below it.
inline const QString defaultServer = appinfo::baseURL + QStringLiteral("updates/");
inline const QString versionFile = QStringLiteral("latest.json");
// The download page is ours, never taken from a reply.
inline const QString downloadURL = appinfo::baseURL + QStringLiteral("download");

inline const int transferTimeoutMs = 15000;
// A version reply is a few bytes; anything much bigger is not one.
inline const qint64 maxReplySize = 64 * 1024;

inline const QString noUpdateMessage = QStringLiteral("Nessun nuovo aggiornamento disponibile!");
inline const QString invalidReplyMessage = QStringLiteral("Errore durante la ricerca di nuovi aggiornamenti!");

} // namespace updates

#endif // UPDATES_H
