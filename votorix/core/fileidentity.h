#ifndef FILEIDENTITY_H
#define FILEIDENTITY_H

#include <QString>
#include <QtGlobal>

// Tells one state of a file from another: the same file (device and inode) of the same size
// and modification time. A file replaced by a rename, or rewritten in place, differs.
struct FileIdentity
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // The file at path, through links; one that does not exist when it cannot be read.
    static FileIdentity ofPath(const QString& path);
    // The open file, as it is now.
    static FileIdentity ofDescriptor(int fd);

    bool operator==(const FileIdentity& other) const;
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

#endif // FILEIDENTITY_H
