/*
 * Captures a file's device, inode, size and modification time, by path or open descriptor, for
 * later comparison. When the system call fails, the result is a default-constructed identity.
 */
#include "fileidentity.h"

#include <QFile>

#include <sys/stat.h>

namespace {

FileIdentity identity_of(const struct stat& status)
{
    FileIdentity identity;
    identity.exists = true;
    identity.device = quint64(status.st_dev);
    identity.inode = quint64(status.st_ino);
    identity.size = qint64(status.st_size);
    // Widened before multiplying; 2 s and 5 ns become 2000000005.
    identity.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return identity;
}

} // namespace

FileIdentity FileIdentity::ofPath(const QString& path)
{
    struct stat status {};
    // stat follows symbolic links, so a link yields its target's identity.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileIdentity();
    return identity_of(status);
}

FileIdentity FileIdentity::ofDescriptor(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return FileIdentity();
    return identity_of(status);
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
            && modifiedNs == other.modifiedNs;
}
