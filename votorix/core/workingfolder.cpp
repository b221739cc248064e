#include "workingfolder.h"

#include "instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const lock_name = "/votorix.lock";
const char* const own_folder_pattern = "instance-";

bool names_folder(const QString& path)
{
    return QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

// Qt's temporary path, or the system's default when TMPDIR names no directory: the working
// folder is never made at the root or wherever a wrong setting points.
QString system_temp_path()
{
    const QString path = QDir::tempPath();
    if (names_folder(path))
        return QDir::cleanPath(path);
    return QStringLiteral("/tmp");
}

bool is_private(const QByteArray& native, bool tighten)
{
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    if ((status.st_mode & 077) == 0)
        return true;
    // Files planted by others in a folder they could write to would pass for ours.
    return tighten && (status.st_mode & 022) == 0 && ::chmod(native.constData(), 0700) == 0;
}

QString shared_name(const QString& base)
{
    return base + QStringLiteral("/VXTemp");
}

QString per_user_name(const QString& base)
{
    return shared_name(base) + QLatin1Char('-') + QString::number(::geteuid());
}

QString unique_prefix(const QString& base)
{
    return QFileInfo(per_user_name(base)).fileName() + QLatin1Char('-');
}

// The folders of a name of their own that former runs made (or anyone planted).
QStringList made_user_folders(const QString& base)
{
    QStringList paths;
    const QStringList names = QDir(base).entryList({ unique_prefix(base) + QStringLiteral("??????") },
                                                   QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                   QDir::Name);
    for (const QString& name : names)
        paths << base + QLatin1Char('/') + name;
    return paths;
}

// A private folder of a name of its own: the one a former run made, else a new one.
QString unique_user_folder(const QString& base)
{
    for (const QString& path : made_user_folders(base)) {
        if (is_private(QFile::encodeName(path), false))
            return path;
    }
    const QString prefix = unique_prefix(base);
    QByteArray pattern = QFile::encodeName(base + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (::mkdtemp(pattern.data()) != nullptr)
        return QFile::decodeName(pattern);
    // Nothing can be made here: a name nobody could have planted, where every write fails.
    return base + QLatin1Char('/') + prefix + QString::number(QRandomGenerator::global()->generate64(), 36);
}

QString choose_user_folder(const QString& base)
{
    for (const QString& candidate : { shared_name(base), per_user_name(base) }) {
        if (WorkingFolder::makePrivate(candidate))
            return candidate;
    }
    return unique_user_folder(base);
}

// Scratch folders left by an instance that was killed while it saved or exported. Only the
// holder of the user's folder may remove them: no other instance writes there.
void remove_leftover_scratch(const QString& userFolder)
{
    const QStringList patterns = { QStringLiteral("pack-*"), QStringLiteral("scratch-*") };
    const QFileInfoList leftovers
            = QDir(userFolder).entryInfoList(patterns, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& leftover : leftovers) {
        if (!leftover.isSymLink())
            QDir(leftover.absoluteFilePath()).removeRecursively();
    }
}

struct InstanceFolder
{
    QString path;
    std::unique_ptr<InstanceLock> lock;
    std::map<QString, std::unique_ptr<InstanceLock>> claimedLeftovers;
};

struct UserFolder
{
    QString path;
    InstanceFolder instance;
};

// Per system temporary path, which may change while the program runs (the tests do).
std::map<QString, UserFolder>& user_folders()
{
    static std::map<QString, UserFolder> folders;
    return folders;
}

bool is_own_folder(const UserFolder& folder)
{
    return folder.instance.path != folder.path;
}

// An own folder goes unless it keeps a working copy for the next start.
void give_up_instance_folder(UserFolder& folder)
{
    InstanceFolder& instance = folder.instance;
    if (is_own_folder(folder) && !instance.path.isEmpty()
        && !QFileInfo::exists(instance.path + QLatin1Char('/') + WorkingFolder::copyName()))
        QDir(instance.path).removeRecursively();
    instance.lock.reset();
    instance.path.clear();
}

UserFolder& current_user_folder()
{
    UserFolder& folder = user_folders()[system_temp_path()];
    if (!folder.path.isEmpty() && is_private(QFile::encodeName(folder.path), false))
        return folder;
    const QString chosen = choose_user_folder(system_temp_path());
    if (chosen != folder.path) {
        give_up_instance_folder(folder);
        folder.path = chosen;
    }
    return folder;
}

// A folder of this instance's own, locked before anyone else could take it for a left-over.
QString make_own_folder(const QString& userFolder, std::unique_ptr<InstanceLock>& lock)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        QByteArray pattern = QFile::encodeName(userFolder + QLatin1Char('/') + own_folder_pattern + QStringLiteral("XXXXXX"));
        if (::mkdtemp(pattern.data()) == nullptr)
            break;
        const QString path = QFile::decodeName(pattern);
        lock = std::make_unique<InstanceLock>(path + lock_name);
        if (lock->tryLock())
            return path;
        // A start took it for a left-over in between, and removes it.
        lock.reset();
    }
    const QString path = userFolder + QLatin1Char('/') + own_folder_pattern
                         + QString::number(QCoreApplication::applicationPid());
    if (WorkingFolder::makePrivate(path)) {
        lock = std::make_unique<InstanceLock>(path + lock_name);
        lock->tryLock();
    }
    return path;
}

bool still_held(const UserFolder& folder)
{
    const QString& path = folder.instance.path;
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    return is_own_folder(folder) || QFileInfo::exists(folder.path + lock_name);
}

QString instance_folder(UserFolder& folder)
{
    if (still_held(folder))
        return folder.instance.path;
    const bool firstTake = folder.instance.path.isEmpty();
    give_up_instance_folder(folder);
    InstanceFolder& instance = folder.instance;
    instance.lock = std::make_unique<InstanceLock>(folder.path + lock_name);
    if (instance.lock->tryLock()) {
        if (firstTake)
            remove_leftover_scratch(folder.path);
        instance.path = folder.path;
    } else {
        instance.path = make_own_folder(folder.path, instance.lock);
    }
    return instance.path;
}

bool is_instance_folder(const QString& path)
{
    return QFileInfo(path).fileName().startsWith(QLatin1String(own_folder_pattern));
}

bool holds_copy(const QString& folder)
{
    const QFileInfo copy(folder + QLatin1Char('/') + WorkingFolder::copyName());
    return copy.isFile() && !copy.isSymLink();
}

QStringList instance_folders_in(const QString& folder)
{
    QStringList paths;
    const QStringList names = QDir(folder).entryList({ own_folder_pattern + QStringLiteral("*") },
                                                     QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        paths << folder + QLatin1Char('/') + name;
    return paths;
}

// Every private folder a start may have chosen as the user's, but the current one: what lies
// in a folder others may write to could be theirs.
QStringList former_user_folders(const QString& base, const QString& current)
{
    QStringList paths;
    for (const QString& path : QStringList{ shared_name(base), per_user_name(base) } + made_user_folders(base)) {
        if (path != current && is_private(QFile::encodeName(path), false))
            paths << path;
    }
    return paths;
}

// Takes the lock of a left-over folder for this instance, so that no other start takes it
// too; false for this instance's own folder, one claimed already, one that is not private
// and one whose instance still runs.
bool claim(const QString& path, const QString& own,
           std::map<QString, std::unique_ptr<InstanceLock>>& claimed)
{
    if (path == own || claimed.count(path) != 0 || !is_private(QFile::encodeName(path), false))
        return false;
    auto lock = std::make_unique<InstanceLock>(path + lock_name);
    if (!lock->tryLock())
        return false;
    claimed[path] = std::move(lock);
    return true;
}

} // namespace

QString WorkingFolder::path()
{
    return instance_folder(current_user_folder());
}

void WorkingFolder::release()
{
    for (auto& entry : user_folders()) {
        entry.second.instance.claimedLeftovers.clear();
        give_up_instance_folder(entry.second);
    }
    user_folders().clear();
}

QString WorkingFolder::claimLeftover()
{
    UserFolder& folder = current_user_folder();
    const QString own = instance_folder(folder);
    auto& claimed = folder.instance.claimedLeftovers;
    for (const QString& path : instance_folders_in(folder.path)) {
        if (claim(path, own, claimed))
            return path;
    }
    // The user's other private folders, chosen by an earlier start when this one was not
    // free, may still hold what an instance left there.
    for (const QString& former : former_user_folders(system_temp_path(), folder.path)) {
        if (holds_copy(former) && claim(former, own, claimed))
            return former;
        for (const QString& path : instance_folders_in(former)) {
            if (claim(path, own, claimed))
                return path;
        }
    }
    return QString();
}

void WorkingFolder::removeLeftover(const QString& folder)
{
    auto& claimed = current_user_folder().instance.claimedLeftovers;
    const auto found = claimed.find(folder);
    if (found == claimed.end())
        return;
    if (is_instance_folder(folder)) {
        QDir(folder).removeRecursively();
    } else {
        // A user folder keeps the folders of other instances and may be chosen again.
        const QString copy = folder + QLatin1Char('/') + copyName();
        for (const QString& suffix : { QString(), QStringLiteral(".protected"), QStringLiteral(".part") })
            QFile::remove(copy + suffix);
    }
    claimed.erase(found);
}

bool WorkingFolder::makePrivate(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return is_private(native, true);
}

void WorkingFolder::forgetMissingTempPath()
{
    const QByteArray path = qgetenv("TMPDIR");
    if (!path.isEmpty() && !names_folder(QFile::decodeName(path)))
        qunsetenv("TMPDIR");
}

QString WorkingFolder::copyName()
{
    return QStringLiteral("temp.xml");
}
