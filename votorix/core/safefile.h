#ifndef SAFEFILE_H
#define SAFEFILE_H

#include "fileidentity.h"

#include <QByteArray>
#include <QString>

// Files written whole or not at all. Every write, the sync and the close are checked (a full
// disk often shows only there), and a failed file is removed, so that nothing half written is
// ever taken for a good one. Errors are the system's own reason, empty on success.
class SafeFile
{
public:
    SafeFile() = delete;

    // Writes the content into the file at path, made anew. With toDisk the call returns only
    // once the content has reached the disk.
    static QString write(const QString& path, const QByteArray& content, bool toDisk);
    // As write, but only into a file that did not exist yet (nor a link of that name): taken
    // tells whether the name was the reason of a failure.
    static QString create(const QString& path, const QByteArray& content, bool toDisk, bool* taken = nullptr);

    // Puts the content in place of the file at path (or of the file a link there points to)
    // in one rename of a new file written beside it, after it has reached the disk: on any
    // failure the old file stays as it was. The new file takes the old one's permissions.
    // created tells whether the new file could be made at all; written is the identity of
    // the file put in place.
    static QString replace(const QString& path, const QByteArray& content, bool* created = nullptr,
                           FileIdentity* written = nullptr);

    // The system's text for an errno value, as every failure here is reported.
    static QString systemReason(int error);
};

#endif // SAFEFILE_H
