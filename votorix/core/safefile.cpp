#include "safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int max_name_attempts = 100;
const int max_link_depth = 40;

// Goes on after partial writes and interruptions; false with errno set on failure.
bool write_all(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Writes, syncs when asked and closes fd, whatever fails first; the first failure's reason.
// The identity is the file's once all is written.
QString write_and_close(int fd, const QByteArray& content, bool toDisk, FileIdentity* identity = nullptr)
{
    int error = 0;
    if (!write_all(fd, content.constData(), content.size()))
        error = errno;
    else if (toDisk && ::fdatasync(fd) != 0)
        error = errno;
    if (identity)
        *identity = FileIdentity::ofDescriptor(fd);
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error == 0 ? QString() : SafeFile::systemReason(error);
}

// A renamed entry lasts a crash only once its directory has reached the disk as well.
void sync_directory(const QString& directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The file a link points to, through links to links; the path itself when it is no link.
QString final_target(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < max_link_depth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

// A new file of a name nobody else has taken, beside target; -1 with errno set on failure.
// The name is short whatever the target's, which may already be as long as names can be.
int create_beside(const QString& target, QByteArray& name)
{
    const QString directory = QFileInfo(target).absolutePath();
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        const QString random = QString::number(QRandomGenerator::global()->generate() & 0xffffff, 16);
        name = QFile::encodeName(directory + QStringLiteral("/.votorix-") + random + QStringLiteral(".part"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The file made with the given extra open flags, written whole or removed again; errno
// stays the reason of a failed open.
QString write_file(const QString& path, const QByteArray& content, bool toDisk, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0) {
        const int reason = errno;
        const QString error = SafeFile::systemReason(reason);
        errno = reason;
        return error;
    }
    const QString error = write_and_close(fd, content, toDisk);
    if (!error.isEmpty()) {
        ::unlink(name.constData());
        errno = 0;
    }
    return error;
}

} // namespace

QString SafeFile::write(const QString& path, const QByteArray& content, bool toDisk)
{
    return write_file(path, content, toDisk, O_TRUNC);
}

QString SafeFile::create(const QString& path, const QByteArray& content, bool toDisk, bool* taken)
{
    errno = 0;
    const QString error = write_file(path, content, toDisk, O_EXCL);
    if (taken)
        *taken = !error.isEmpty() && errno == EEXIST;
    return error;
}

QString SafeFile::replace(const QString& path, const QByteArray& content, bool* created, FileIdentity* written)
{
    if (created)
        *created = false;
    if (written)
        *written = FileIdentity();
    const QString target = final_target(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return SafeFile::systemReason(EISDIR);
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return SafeFile::systemReason(errno);

    QByteArray name;
    const int fd = create_beside(target, name);
    if (fd < 0)
        return SafeFile::systemReason(errno);
    if (created)
        *created = true;
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);
    FileIdentity identity;
    QString error = write_and_close(fd, content, true, &identity);
    if (error.isEmpty() && std::rename(name.constData(), targetName.constData()) != 0)
        error = SafeFile::systemReason(errno);
    if (!error.isEmpty()) {
        ::unlink(name.constData());
        return error;
    }
    sync_directory(QFileInfo(target).absolutePath());
    if (written)
        *written = identity;
    return QString();
}

QString SafeFile::systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
