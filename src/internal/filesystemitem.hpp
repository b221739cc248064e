#ifndef ZOLTA_INTERNAL_FILESYSTEMITEM_HPP
#define ZOLTA_INTERNAL_FILESYSTEMITEM_HPP

#include "genericinputitem.hpp"

#include <vector>

namespace zolta {

// An input item backed by a file-system entry. Its status is read once, when it is built.
class FilesystemItem final : public GenericInputItem {
  public:
    // The in-archive path is `inArchiveName` when given, else in_archive_path( path ).
    // Throws ZolException "Cannot read file entry" (system errno, the path as failed file)
    // when the entry's status cannot be read, and refuses a path holding a zero byte as
    // check_source_path does.
    FilesystemItem( const fs::path& path, const tstring& inArchiveName, bool followSymlinks );

    // An entry found by a directory walk: in_archive_path( entry's path, searchPath ).
    FilesystemItem( const fs::directory_entry& entry, const fs::path& searchPath, bool followSymlinks );

    bool isDir() const override;
    bool isSymLink() const override;
    std::uint64_t size() const override;
    tstring path() const override;
    std::uint32_t attributes() const override;

    // A device, FIFO or socket, which holds no file content to store.
    bool isSpecialFile() const override;

    fs::path inArchivePath() const override;
    FILETIME creationTime() const override;
    FILETIME lastAccessTime() const override;
    FILETIME lastWriteTime() const override;

    // A regular file is read from disk; a symbolic link that is not followed gives its target
    // text (how the 7z and Zip handlers store links). Where links are not followed, a file
    // replaced by a link since it was indexed is refused rather than read through the link.
    ComPtr< ISequentialInStream > openStream() const override;

  private:
    void readStatus( bool followSymlinks );
    void readLinkTarget();

    fs::path mPath;
    fs::path mInArchivePath;
    bool mFollowSymlinks;
    std::uint32_t mMode = 0;
    std::uint64_t mSize = 0;
    FILETIME mCreationTime{};
    FILETIME mLastAccessTime{};
    FILETIME mLastWriteTime{};
    std::vector< byte_t > mLinkTarget;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_FILESYSTEMITEM_HPP
