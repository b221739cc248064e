/*
 * Reads the status of a file-system entry once and answers the item's queries from the stored
 * values. Both constructors set the paths and then call readStatus, which goes on to
 * readLinkTarget for a link, so mode, size, times and target are settled before an accessor can
 * run. Only openStream goes back to the disk, and only for an entry that is neither a folder nor a
 * link, so the content it opens may be newer than the stored size and times.
 */
#include "filesystemitem.hpp"

#include "internal/cbufferinstream.hpp"
#include "internal/cfileinstream.hpp"
#include "internal/dateutil.hpp"
#include "internal/entrycheck.hpp"
#include "internal/fsutil.hpp"

#include "zolta/zolexception.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zolta {

namespace {
// The error number comes in by value, so building the message and path cannot overwrite errno
// first.
[[noreturn]] void throw_entry_error( int error, const fs::path& path ) {
    throw ZolException{ "Cannot read file entry", std::error_code{ error, std::system_category() }, path.string() };
}
} // namespace

FilesystemItem::FilesystemItem( const fs::path& path, const tstring& inArchiveName, bool followSymlinks )
    : mPath{ path },
      mInArchivePath{ inArchiveName.empty() ? in_archive_path( path ) : fs::path{ inArchiveName } },
      mFollowSymlinks{ followSymlinks } {
    // This has to precede readStatus: c_str() ends at a zero byte, so stat would look at a shorter
    // path than the one given.
    check_source_path( path.native() );
    readStatus( followSymlinks );
}

FilesystemItem::FilesystemItem( const fs::directory_entry& entry, const fs::path& searchPath, bool followSymlinks )
    : mPath{ entry.path() },
      mInArchivePath{ in_archive_path( entry.path(), searchPath ) },
      mFollowSymlinks{ followSymlinks } {
    readStatus( followSymlinks );
}

void FilesystemItem::readStatus( bool followSymlinks ) {
    struct stat status {};
    // A followed link takes the mode of its target and so never counts as a link here; one whose
    // target is missing throws.
    const int result = followSymlinks ? ::stat( mPath.c_str(), &status ) : ::lstat( mPath.c_str(), &status );
    if ( result != 0 ) {
        throw_entry_error( errno, mPath );
    }
    mMode = static_cast< std::uint32_t >( status.st_mode );
    mSize = S_ISDIR( status.st_mode ) ? 0 : static_cast< std::uint64_t >( status.st_size );
    // POSIX stat has no birth time, so the time of the last status change stands in for it.
    mCreationTime = timespec_to_filetime( status.st_ctim );
    mLastAccessTime = timespec_to_filetime( status.st_atim );
    mLastWriteTime = timespec_to_filetime( status.st_mtim );
    if ( S_ISLNK( status.st_mode ) ) {
        readLinkTarget();
    }
}

void FilesystemItem::readLinkTarget() {
    // The size that lstat reports may be 0 (some file systems) or stale: read until it fits.
    std::vector< byte_t > target( mSize > 0 ? mSize + 1 : 256 );
    for ( ;; ) {
        const ssize_t length = ::readlink( mPath.c_str(), reinterpret_cast< char* >( target.data() ), target.size() );
        if ( length < 0 ) {
            throw_entry_error( errno, mPath );
        }
        // readlink cuts a long target without an error, so only a result shorter than the buffer
        // proves it whole. With a reported size of 0 and a 300-byte target, the 256-byte buffer
        // fills up, grows to 512, and is then trimmed to 300.
        if ( static_cast< std::size_t >( length ) < target.size() ) {
            target.resize( static_cast< std::size_t >( length ) );
            break;
        }
        target.resize( target.size() * 2 );
    }
    mLinkTarget = std::move( target );
    // Replaces the size from lstat, so that size() matches the bytes openStream gives.
    mSize = mLinkTarget.size();
}

bool FilesystemItem::isDir() const {
    return S_ISDIR( mMode );
}

bool FilesystemItem::isSymLink() const {
    return S_ISLNK( mMode );
}

bool FilesystemItem::isSpecialFile() const {
    return !S_ISREG( mMode ) && !S_ISDIR( mMode ) && !S_ISLNK( mMode );
}

std::uint64_t FilesystemItem::size() const {
    return mSize;
}

tstring FilesystemItem::path() const {
    return mPath.string();
}

std::uint32_t FilesystemItem::attributes() const {
    return posix_mode_to_attributes( mMode );
}

fs::path FilesystemItem::inArchivePath() const {
    return mInArchivePath;
}

FILETIME FilesystemItem::creationTime() const {
    return mCreationTime;
}

FILETIME FilesystemItem::lastAccessTime() const {
    return mLastAccessTime;
}

FILETIME FilesystemItem::lastWriteTime() const {
    return mLastWriteTime;
}

ComPtr< ISequentialInStream > FilesystemItem::openStream() const {
    if ( isDir() ) {
        // A folder has no content, so callers get a null stream.
        return {};
    }
    if ( isSymLink() ) {
        return ComPtr< ISequentialInStream >{ make_com< CBufferInStream >( mLinkTarget ).get() };
    }
    const SymlinkPolicy symlinks = mFollowSymlinks ? SymlinkPolicy::Follow : SymlinkPolicy::Refuse;
    auto fileStream = make_com< CFileInStream >( mPath, symlinks );
    if ( !fileStream->isOpen() ) {
        throw ZolException{ "Cannot open the input file",
                            std::error_code{ fileStream->openError(), std::system_category() },
                            path() };
    }
    return ComPtr< ISequentialInStream >{ fileStream.get() };
}

} // namespace zolta
