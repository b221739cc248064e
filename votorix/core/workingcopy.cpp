#include "workingcopy.h"

#include "regxdocument.h"
#include "regxxml.h"
#include "safefile.h"
#include "settingsmanager.h"
#include "workingfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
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
        const QString reason = SafeFile::systemReason(errno);
        QFile::remove(part);
        return reason;
    }
    return QString();
}

enum class Leftover { Taken, None, Kept };

// The copy a folder holds, moved into this instance's place: the mark of a protection is
// made before the copy arrives, so that no interruption leaves the copy without it.
Leftover take_copy_from(const QString& folder)
{
    const QString copy = folder + QLatin1Char('/') + WorkingFolder::copyName();
    const QFileInfo info(copy);
    if (!info.isFile() || info.isSymLink())
        return Leftover::None;
    WorkingCopy::remove();
    if (QFileInfo::exists(copy + QStringLiteral(".protected"))
        && !write_whole_file(WorkingCopy::protectionMarkName(), QByteArray()).isEmpty())
        return Leftover::Kept;
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(SettingsManager::tempFileName()).constData()) != 0) {
        QFile::remove(WorkingCopy::protectionMarkName());
        return Leftover::Kept;
    }
    return Leftover::Taken;
}

QString set_aside_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/non-ripristinati");
}

const int max_set_aside_names = 1000;

// The copy in a file of its own made exclusively, so that instances setting copies aside in
// the same second never write over each other's: the first takes the plain name of the
// moment, later ones a number after it. Returns the name, empty with the error on failure.
QString write_set_aside(const QString& folder, const QByteArray& content, QString* error)
{
    const QString stem = folder + QStringLiteral("/temp-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int number = 1; number <= max_set_aside_names; ++number) {
        const QString name = stem + (number == 1 ? QString() : QLatin1Char('-') + QString::number(number))
                             + QStringLiteral(".xml");
        bool taken = false;
        *error = SafeFile::create(name, content, true, &taken);
        if (error->isEmpty())
            return name;
        if (!taken)
            return QString();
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

bool WorkingCopy::takeNextLeftover()
{
    if (exists())
        return true;
    for (QString folder = WorkingFolder::claimLeftover(); !folder.isEmpty(); folder = WorkingFolder::claimLeftover()) {
        const Leftover leftover = take_copy_from(folder);
        // A copy that could not be moved stays in its folder for a later start.
        if (leftover != Leftover::Kept)
            WorkingFolder::removeLeftover(folder);
        if (leftover == Leftover::Taken)
            return true;
    }
    return false;
}

QString WorkingCopy::setAside(QString* error)
{
    const QString folder = set_aside_folder();
    QFile copy(SettingsManager::tempFileName());
    errno = 0;
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()) || !WorkingFolder::makePrivate(folder)) {
        *error = SafeFile::systemReason(errno != 0 ? errno : EACCES);
        return QString();
    }
    if (!copy.open(QIODevice::ReadOnly)) {
        *error = copy.errorString();
        return QString();
    }
    const QByteArray content = copy.readAll();
    const QString name = write_set_aside(folder, content, error);
    if (name.isEmpty())
        return QString();
    remove();
    return name;
}
