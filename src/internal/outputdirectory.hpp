#ifndef ZOLTA_INTERNAL_OUTPUTDIRECTORY_HPP
#define ZOLTA_INTERNAL_OUTPUTDIRECTORY_HPP

#include "internal/filedescriptor.hpp"
#include "zolta/zoltatypes.hpp"

namespace zolta {

// The folder that extraction writes into. Every path below it is walked one component at a
// time from the folder's own descriptor without following symbolic links, so what is on disk,
// not only the path's text, keeps each write inside.
class OutputDirectory final {
  public:
    // Creates the folder when it is missing.
    explicit OutputDirectory( const fs::path& path );

    const fs::path& path() const noexcept;

    // The folder at the relative path (the output folder itself when empty), creating missing
    // folders when asked. Throws ZolException when a component is a symbolic link or no folder.
    FileDescriptor openDirectory( const fs::path& relativePath, bool create ) const;

    // A new, empty file in the folder; an existing entry of that name (a file or a link) is
    // removed first, so nothing outside is ever written through it.
    static FileDescriptor createFile( const FileDescriptor& directory, const fs::path& name, const fs::path& itemPath );

    static bool entryExists( const FileDescriptor& directory, const fs::path& name ) noexcept;

    static void removeEntry( const FileDescriptor& directory, const fs::path& name ) noexcept;

  private:
    fs::path mPath;
    FileDescriptor mDirectory;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_OUTPUTDIRECTORY_HPP
