#include "workingcopy.h"

#include "regxdocument.h"
#include "regxxml.h"
#include "safefile.h"
#include "settingsmanager.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString part_name(const QString& path)
{
    return path + QStringLiteral(".part");
}

// Moves the new file into the old one's place. A rename over a file makes the system write
// the new data out first; a copy that only repeats what is on disk already is swapped with
// the old one instead, where the system can. The old one then stays in the new one's former
// place until the next copy is written there or the copy is removed: freeing a file's
// blocks can cost more than writing the copy.
bool move_into_place(const QByteArray& part, const QByteArray& path, bool repeatsDisk)
{
#ifdef RENAME_EXCHANGE
    struct stat status {};
    if (repeatsDisk && ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode)
        && ::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, path.constData(), RENAME_EXCHANGE) == 0)
        return true;
#else
    Q_UNUSED(repeatsDisk);
#endif
    return std::rename(part.constData(), path.constData()) == 0;
}

// Scratch data in a private directory: written beside and moved into place in one rename,
// without waiting for the disk as a saved document does. A part that could not be written
// whole is gone again.
QString write_whole_file(const QString& path, const QByteArray& content, bool repeatsDisk = false)
{
    const QString part = part_name(path);
    // The old copy that an exchange left there goes first: a file cut short and written again
    // is sent to the disk as soon as it is closed, which costs more than writing the copy.
    QFile::remove(part);
    const QString error = SafeFile::write(part, content, false);
    if (!error.isEmpty())
        return error;
    if (!move_into_place(QFile::encodeName(part), QFile::encodeName(path), repeatsDisk)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        return reason;
    }
    return QString();
}

} // namespace

QString WorkingCopy::replace(const QByteArray& xml, bool isProtected, bool repeatsDisk)
{
    if (isProtected) {
        const QString error = write_whole_file(protectionMarkName(), QByteArray());
        if (!error.isEmpty())
            return error;
    }
    const QString error = write_whole_file(SettingsManager::tempFileName(), xml, repeatsDisk);
    if (error.isEmpty() && !isProtected)
        QFile::remove(protectionMarkName());
    return error;
}

QString WorkingCopy::replace(const RegxDocument& document)
{
    return replace(RegxXml::toXml(document), document.hasProtection() || document.isProtectionPending());
}

bool WorkingCopy::exists()
{
    return QFile::exists(SettingsManager::tempFileName());
}

bool WorkingCopy::wasProtected()
{
    return QFile::exists(protectionMarkName());
}

void WorkingCopy::remove()
{
    QFile::remove(SettingsManager::tempFileName());
    QFile::remove(part_name(SettingsManager::tempFileName()));
    QFile::remove(protectionMarkName());
}

QString WorkingCopy::protectionMarkName()
{
    return SettingsManager::tempFileName() + QStringLiteral(".protected");
}
