#include "instancelock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool same_file(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

// The process id, program name and host, one a line.
void write_holder(int fd)
{
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                              + QFile::encodeName(QCoreApplication::applicationName()) + '\n'
                              + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0)
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, holder.constData(), holder.size(), 0);
}

} // namespace

InstanceLock::InstanceLock(const QString& path)
    : m_path(path)
{
}

InstanceLock::~InstanceLock()
{
    unlock();
}

bool InstanceLock::tryLock()
{
    if (isLocked())
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    // A holder that lets go removes the file: the lock taken must be on the file still there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        if (same_file(fd, path)) {
            m_fd = fd;
            write_holder(fd);
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool InstanceLock::isLocked() const
{
    return m_fd >= 0;
}

void InstanceLock::unlock()
{
    if (!isLocked())
        return;
    // Removed while still held, so that nobody takes a lock on a file about to go; a file
    // that took its place since is another holder's.
    const QByteArray path = QFile::encodeName(m_path);
    if (same_file(m_fd, path))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
}
