#ifndef APPINFO_H
#define APPINFO_H

#include <QString>

// The application's identity: names, version and web addresses.
namespace appinfo {

inline const int majorVersion = 2;
inline const int minorVersion = 6;
inline const int patchVersion = 0;

inline const QString completeVersion = QString::number(majorVersion) + '.'
        + QString::number(minorVersion) + '.' + QString::number(patchVersion);

// QSettings and QStandardPaths derive their locations from these two.
inline const QString organizationName = QStringLiteral("Votorix");
inline const QString applicationName = QStringLiteral("Votorix");

inline const QString defaultTitle = QStringLiteral("Votorix ") + completeVersion + QStringLiteral(" [BETA]");
inline const QString defaultStatus = QStringLiteral("Benvenuto in ") + defaultTitle;

// Ends with "/" so that pages can be appended to it.
inline const QString baseURL = QStringLiteral("https://votorix.example.org/");
inline const QString helpURL = baseURL + QStringLiteral("help");

} // namespace appinfo

#endif // APPINFO_H
