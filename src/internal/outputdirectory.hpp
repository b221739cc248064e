#ifndef ZOLTA_INTERNAL_OUTPUTDIRECTORY_HPP
#define ZOLTA_INTERNAL_OUTPUTDIRECTORY_HPP

#include "internal/filedescriptor.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace zolta {

// An open folder; it stays open while someone holds it, even after the cache lets it go.
using DirectoryHandle = std::shared_ptr< const FileDescriptor >;

// The folder that extraction writes into. Every path below it is walked one component at a
// time from the folder's own descriptor without following symbolic links, so what is on disk,
// not only the path's text, keeps each write inside. The folders reached so far stay open (a
// bounded number of them), so an archive's many files in one folder cost one walk.
class OutputDirectory final {
  public:
    // Creates the folder when it is missing.
    explicit OutputDirectory( const fs::path& path );

    const fs::path& path() const noexcept;

    // The folder at the relative path (the output folder itself when empty), creating missing
    // folders when asked. Throws ZolException when a component is a symbolic link or no folder.
    DirectoryHandle openDirectory( const fs::path& relativePath, bool create );

    // A new, empty file in the folder; an existing entry of that name (a file or a link) is
    // removed first, so nothing outside is ever written through it.
    static FileDescriptor createFile( const FileDescriptor& directory, const fs::path& name, const fs::path& itemPath );

    // A hard link at the name to the regular file target in its folder, replacing an existing
    // entry; where linking fails, a copy of the file with its mode and times.
    static void createHardLink( const FileDescriptor& targetDirectory,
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
        std::uint64_t lastUse = 0;
    };

    DirectoryHandle remembered( const tstring& key );

    void remember( const tstring& key, const DirectoryHandle& handle );

    fs::path mPath;
    DirectoryHandle mDirectory;
    std::unordered_map< tstring, OpenedDirectory > mOpened; // by relative path
    std::uint64_t mUseCount = 0;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_OUTPUTDIRECTORY_HPP
