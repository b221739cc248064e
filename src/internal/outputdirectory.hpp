#ifndef ZOLTA_INTERNAL_OUTPUTDIRECTORY_HPP
#define ZOLTA_INTERNAL_OUTPUTDIRECTORY_HPP

#include "internal/filedescriptor.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zolta {

// An open folder; it stays open while someone holds it, even after the cache lets it go.
using DirectoryHandle = std::shared_ptr< const FileDescriptor >;

// The folder that extraction writes into. Every path below it is opened from the folder's own
// descriptor without following symbolic links: in one call where the kernel resolves a whole
// path beneath a folder, else one component at a time; so what is on disk, not only the
// path's text, keeps each write inside.
// Some of the folders reached stay open (a quarter of the descriptor limit, at most 64), so an
// archive's many files in one folder cost one open; when descriptors run out, they are let go
// and the open is tried again.
class OutputDirectory final {
  public:
    // Creates the folder when it is missing (readable by its owner only, as every folder that
    // it makes), with any missing parents.
    explicit OutputDirectory( const fs::path& path );

    const fs::path& path() const noexcept;

    // The folders made so far, by relative path (empty for the output folder itself), parents
    // before their children. A folder is made readable by its owner only; it is the caller's
    // to give it its mode when complete.
    const std::vector< tstring >& createdFolders() const noexcept;

    // The folder at the relative path (the output folder itself when empty), creating missing
    // folders when asked. Throws ZolException when a component is a symbolic link or no folder.
    DirectoryHandle openDirectory( const fs::path& relativePath, bool create );

    // A new, empty file in the folder, readable by its owner only; an existing entry of that
    // name (a file or a link) is removed first, so nothing outside is ever written through it.
    FileDescriptor createFile( const FileDescriptor& directory, const fs::path& name, const fs::path& itemPath );

    // A new, empty file at the name, readable by its owner only; when an entry is already
    // there, at a fresh hidden name beside it (set in temporaryName, else left empty), which
    // replaceEntry() puts in the entry's place once the file is complete.
    FileDescriptor createItemFile( const FileDescriptor& directory, const fs::path& name, const fs::path& itemPath,
                                   fs::path& temporaryName );

    // The entry at the name becomes the one at the source name, in one step; a folder at the
    // name stays and is an error.
    static void replaceEntry( const FileDescriptor& directory, const fs::path& sourceName, const fs::path& name,
                              const fs::path& itemPath );

    // A hard link at the name to the regular file target in its folder, replacing an existing
    // entry; where linking fails, a copy of the file with its mode and times.
    void createHardLink( const FileDescriptor& targetDirectory,
                         const fs::path& targetName,
                         const FileDescriptor& directory,
                         const fs::path& name,
                         const fs::path& itemPath );

    // A symbolic link at the name, replacing an existing entry that is no folder.
    static void createSymlink( const FileDescriptor& directory, const fs::path& name, const fs::path& target,
                               const fs::path& itemPath );

    // At most limit + 1 bytes of the regular file at the name; false when there is none.
    static bool readFile( const FileDescriptor& directory, const fs::path& name, std::size_t limit, tstring& content );

    static bool entryExists( const FileDescriptor& directory, const fs::path& name ) noexcept;

    static void removeEntry( const FileDescriptor& directory, const fs::path& name ) noexcept;

  private:
    struct OpenedDirectory {
        DirectoryHandle handle;
        std::list< tstring >::iterator recency; // its key's place in mRecency
    };

    // The whole path in one call; empty when that fails in any way but a missing folder.
    DirectoryHandle openBeneath( const tstring& key, bool create, const fs::path& relativePath );

    // Component by component from the start folder, which the key's first `start` bytes name.
    DirectoryHandle walk( const tstring& key, bool create, DirectoryHandle current, std::size_t start,
                          const fs::path& relativePath );

    // The folder of the name (and key) in the parent, made when missing and asked to.
    DirectoryHandle openChild( const FileDescriptor& parent, const tstring& name, const tstring& key, bool create,
                               const fs::path& relativePath );

    // A folder descriptor, or -1 with errno.
    int openFolder( int directory, const tstring& path, bool beneath );

    // Makes the folder unless it is there; throws when that fails.
    void makeFolder( const FileDescriptor& parent, const tstring& name, const tstring& key, const fs::path& relativePath );

    // The descriptor that the open gives, or -1 with errno; out of descriptors, the remembered
    // folders go first and it is tried once more.
    template< typename Open >
    int openWithFreeDescriptor( Open open );

    // A new, empty file of a fresh hidden name in the folder, readable by its owner only.
    FileDescriptor createTemporaryFile( const FileDescriptor& directory, fs::path& name, const fs::path& itemPath );

    void copyFile( const FileDescriptor& targetDirectory, const fs::path& targetName, const FileDescriptor& directory,
                   const fs::path& name, const fs::path& itemPath );

    DirectoryHandle remembered( const tstring& key );

    void remember( const tstring& key, const DirectoryHandle& handle );

    void forgetOpened() noexcept;

    fs::path mPath;
    DirectoryHandle mDirectory;
    std::unordered_map< tstring, OpenedDirectory > mOpened; // by relative path
    std::list< tstring > mRecency; // the keys of mOpened, the most recently used first
    std::size_t mCapacity;
    std::vector< tstring > mCreatedFolders;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_OUTPUTDIRECTORY_HPP
