#ifndef ZOLTA_FSUTIL_HPP
#define ZOLTA_FSUTIL_HPP

#include "zolta/zoltatypes.hpp"

namespace zolta {

// True when the whole text matches the pattern: '*' any run of bytes, '?' exactly one byte,
// everything else itself; an empty pattern matches everything.
bool wildcard_match( const tstring& pattern, const tstring& text ) noexcept;

// The path without the empty last element that a trailing separator leaves ("out/" is "out");
// the root stays as it is.
fs::path without_trailing_separator( const fs::path& path );

// The path under which a file or folder given by the caller is stored inside an archive.
fs::path in_archive_path( const fs::path& path, const fs::path& searchPath = {} );

// Builds output paths for extracted items, all of them inside one output directory.
class SafeOutPathBuilder final {
  public:
    explicit SafeOutPathBuilder( const tstring& outDir );

    const fs::path& basePath() const noexcept;

    // The output path of the item; throws ZolException for an item that is absolute, holds a
    // zero byte or would land outside the base directory. Touches nothing on disk.
    fs::path buildPath( const fs::path& itemPath ) const;

    // Replaces the placeholder file (whose content is a link target) by a symbolic link, when
    // the target stays inside the base directory; the placeholder is removed in any case.
    bool restoreSymlink( const fs::path& placeholder ) const;

    // What a link in the folder (absolute, lexically normal) stores for the target: the
    // target's normal form relative to the folder, or empty when that leaves the base directory
    // or is too long. Throws ZolException for a target that is absolute or holds a zero byte.
    fs::path linkTargetFor( const fs::path& linkDirectory, const tstring& target ) const;

    // Whether the (lexically normal, absolute) path lies inside the base directory.
    bool isInside( const fs::path& path ) const noexcept;

  private:
    fs::path mBasePath;
};

// Whether the path resolves, following every symbolic link on the way (even dangling ones),
// to a place inside the directory; directory must be canonical.
bool resolves_inside( const fs::path& path, const fs::path& directory );

// Longest target that a symbolic link can hold here (PATH_MAX without the terminator).
constexpr std::size_t kMaxLinkTargetLength = 4095;

} // namespace zolta

#endif // ZOLTA_FSUTIL_HPP
