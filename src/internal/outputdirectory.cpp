/*
 * Makes and opens everything an extraction writes below one output folder, always by descriptor
 * and a name relative to it, so that no symbolic link inside the folder is followed. A caller
 * first gets a folder's handle from openDirectory(), then passes it with a bare name to the
 * methods that create, link, read or remove entries. Opened folders are kept under their "a/b/c"
 * key in a bounded map, with a recency list that picks the one to drop. Handles are shared, so
 * dropping one from the map closes nothing that a caller still holds. System failures are mostly
 * thrown with their errno and path, while readFile(), entryExists() and removeEntry() do not
 * report them in detail.
 */
#include "internal/outputdirectory.hpp"

#include "internal/openbeneath.hpp"
#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolta {

namespace {

// O_NOFOLLOW guards the last component only, so a plain openat with these flags must be given a
// single name.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Non-blocking, so that a FIFO put in a file's place cannot stall the extraction.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// O_EXCL makes the open fail with EEXIST when the name is taken, even by a dangling link. Callers
// depend on that errno to choose between replacing the entry and writing beside it.
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Enough for the folders of a deep path and its neighbours; never more than a quarter of the
// descriptor limit, as the engine, the archive and the file being written need the rest.
constexpr std::size_t kMaxOpenDirectories = 64;
constexpr rlim_t kDescriptorsPerOpenDirectory = 4;
constexpr std::size_t kCopyBufferSize = 1U << 16U;
// What others could see of an entry being written: nothing until it takes its final mode.
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr int kTemporaryNameAttempts = 100;

// Asks about the entry itself, not what it points to; false also when the entry cannot be
// examined. It may overwrite errno, so a caller saves the errno it wants to report first.
bool is_symlink_at( int directory, const char* name ) noexcept {
    struct stat status {};
    return ::fstatat( directory, name, &status, AT_SYMLINK_NOFOLLOW ) == 0 && S_ISLNK( status.st_mode );
}

[[noreturn]] void throw_through_link( const fs::path& itemPath ) {
    throw ZolException( "Cannot extract the item '" + itemPath.string() + "'",
                        make_error_code( ZolError::ItemPathOutsideOutputDirectory ), itemPath.string() );
}

[[noreturn]] void throw_system_error( const char* message, int error, const fs::path& path ) {
    throw ZolException( message, std::error_code{ error, std::system_category() }, path.string() );
}

// The relative path as "a/b/c", the key of an opened folder.
tstring directory_key( const fs::path& relativePath ) {
    // Empty and "." components are dropped, so "./a//b/" gives "a/b" and one folder has one key
    // however it was spelled. An empty key stands for the output folder itself.
    tstring key;
    for ( const auto& component : relativePath ) {
        // Compared as text: each comparison with a path would make one.
        const tstring& name = component.native();
        if ( name.empty() || name == "." ) {
            continue;
        }
        if ( name == ".." ) {
            throw_through_link( relativePath ); // the builder never gives one; refuse all the same
        }
        if ( !key.empty() ) {
            key += '/';
        }
        key += name;
    }
    return key;
}

std::size_t open_directory_capacity() noexcept {
    struct rlimit limit {};
    if ( ::getrlimit( RLIMIT_NOFILE, &limit ) != 0 || limit.rlim_cur == RLIM_INFINITY ) {
        return kMaxOpenDirectories;
    }
    // A soft limit of 1024 gives 256, which is cut to 64; a limit of 100 gives 25.
    const rlim_t share = limit.rlim_cur / kDescriptorsPerOpenDirectory;
    // At least one, because remember() takes the last entry of the recency list once the map is at
    // capacity, and with a capacity of zero that list would be empty.
    return std::max< std::size_t >( 1, static_cast< std::size_t >( std::min< rlim_t >( share, kMaxOpenDirectories ) ) );
}

// EMFILE is the process's own limit, ENFILE the whole system's; closing remembered folders can
// help with both.
bool out_of_descriptors( int error ) noexcept {
    return error == EMFILE || error == ENFILE;
}

std::mt19937::result_type random_seed() noexcept {
    try {
        return std::random_device{}();
    } catch ( ... ) {
        // Only the names' spread suffers: a name taken is passed over.
        return static_cast< std::mt19937::result_type >( ::getpid() );
    }
}

// Removes what is at the name unless it is a folder; a missing entry is fine.
void remove_existing( const FileDescriptor& directory, const fs::path& name, const fs::path& itemPath ) {
    // Without AT_REMOVEDIR a link is removed itself, not its target, and a folder makes the call
    // fail, which is thrown.
    if ( ::unlinkat( directory.get(), name.c_str(), 0 ) != 0 && errno != ENOENT ) {
        throw_system_error( "Cannot replace the file", errno, itemPath );
    }
}

// The errno of the first failure, 0 when the whole content, mode and times were copied.
int copy_file_contents( int source, int target, const struct stat& status ) noexcept {
    std::vector< char > buffer( kCopyBufferSize );
    for ( ;; ) {
        const ssize_t count = retry_interrupted( [ & ] { return ::read( source, buffer.data(), buffer.size() ); } );
        if ( count < 0 ) {
            return errno;
        }
        if ( count == 0 ) {
            break;
        }
        std::size_t written = 0;
        if ( const int error = write_all( target, buffer.data(), static_cast< std::size_t >( count ), written ); error != 0 ) {
            return error;
        }
    }
    // Set after the last write, which would otherwise move the modification time again. The order,
    // access then modification, is the one futimens expects.
    const timespec times[ 2 ] = { status.st_atim, status.st_mtim };
    // The mask keeps the permission bits alone: a source of mode 04755 gives a copy of mode 0755,
    // without set-user-ID.
    if ( ::fchmod( target, status.st_mode & 0777U ) != 0 || ::futimens( target, times ) != 0 ) {
        return errno;
    }
    return 0;
}

} // namespace

OutputDirectory::OutputDirectory( const fs::path& path ) : mPath{ path }, mCapacity{ open_directory_capacity() } {
    std::error_code error;
    if ( !fs::exists( path, error ) && !error ) {
        // Its own folders as anyone makes them; the output folder itself like every other.
        if ( path.has_parent_path() ) {
            fs::create_directories( path.parent_path(), error );
        }
        // An error from making the parents skips the mkdir and is thrown below. EEXIST is
        // accepted: someone else made the folder after the check, so it is not recorded as created
        // here.
        if ( !error && ::mkdir( path.c_str(), kPrivateFolderMode ) == 0 ) {
            // The empty string is the output folder's own key, as the other recorded folders are
            // relative to it.
            mCreatedFolders.emplace_back();
        } else if ( !error && errno != EEXIST ) {
            error.assign( errno, std::system_category() );
        }
    }
    if ( error ) {
        throw ZolException( "Cannot create the output directory", error, path.string() );
    }
    // No O_NOFOLLOW here, unlike the folders below: the output path itself may be a link to a
    // folder. Later opens start from this descriptor, so renaming the path afterwards does not
    // redirect them.
    const int descriptor = ::open( path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC );
    if ( descriptor < 0 ) {
        throw_system_error( "Cannot open the output directory", errno, path );
    }
    mDirectory = std::make_shared< const FileDescriptor >( descriptor );
}

const fs::path& OutputDirectory::path() const noexcept {
    return mPath;
}

const std::vector< tstring >& OutputDirectory::createdFolders() const noexcept {
    return mCreatedFolders;
}

// Tries the cheapest way first: a remembered handle, then one call for the whole path, then a walk
// component by component. With `create` false a missing folder ends in an exception, not a null
// handle.
DirectoryHandle OutputDirectory::openDirectory( const fs::path& relativePath, bool create ) {
    const tstring key = directory_key( relativePath );
    if ( key.empty() ) {
        return mDirectory;
    }
    if ( DirectoryHandle opened = remembered( key ) ) {
        return opened;
    }
    if ( open_beneath_supported() ) {
        if ( DirectoryHandle opened = openBeneath( key, create, relativePath ) ) {
            return opened;
        }
        // Refused: the walk from the top names the component at fault.
        return walk( key, create, mDirectory, 0, relativePath );
    }
    // From the deepest folder still open; each one was itself reached by this walk.
    for ( std::size_t end = key.rfind( '/' ); end != tstring::npos && end > 0; end = key.rfind( '/', end - 1 ) ) {
        // For "a/b/c" this tries "a/b", then "a". A hit on "a/b" has `end` at 3, so the walk
        // resumes at 4, on "c". The loop's test for `end > 0` keeps `end - 1` from wrapping round.
        if ( DirectoryHandle opened = remembered( key.substr( 0, end ) ) ) {
            return walk( key, create, std::move( opened ), end + 1, relativePath );
        }
    }
    return walk( key, create, mDirectory, 0, relativePath );
}

// Opens the whole key in one call and, where folders are missing, recurses towards the top until a
// parent opens, then makes the rest on the way back. With only "a" present, "a/b/c" fails, "a/b"
// fails, "a" opens, then "b" and "c" are made in turn. A null result means the open was refused or
// creation was not asked for; failures while making a folder are thrown.
DirectoryHandle OutputDirectory::openBeneath( const tstring& key, bool create, const fs::path& relativePath ) {
    const int descriptor = openFolder( mDirectory->get(), key, true );
    if ( descriptor >= 0 ) {
        auto opened = std::make_shared< const FileDescriptor >( descriptor );
        remember( key, opened );
        return opened;
    }
    if ( errno != ENOENT || !create ) {
        return {};
    }
    // A missing folder is made in its parent, itself opened (or made) the same way.
    const std::size_t slash = key.rfind( '/' );
    DirectoryHandle parent = mDirectory;
    if ( slash != tstring::npos ) {
        const tstring parentKey = key.substr( 0, slash );
        parent = remembered( parentKey );
        if ( !parent ) {
            parent = openBeneath( parentKey, true, relativePath );
        }
        if ( !parent ) {
            return {};
        }
    }
    const tstring name = slash == tstring::npos ? key : key.substr( slash + 1 );
    makeFolder( *parent, name, key, relativePath );
    // Opened without `create`, since the folder was just made or found. This still refuses a link
    // or a file that held the name, which makeFolder() lets pass as EEXIST.
    DirectoryHandle opened = openChild( *parent, name, key, false, relativePath );
    remember( key, opened );
    return opened;
}

// `current` is the folder that holds the component beginning at `start`. For "a/b/c" with `start`
// 2, `current` is "a": the first turn opens "b" under the key "a/b", the second opens "c", and
// `start` becomes 6, past the end. Every folder passed is remembered, so a sibling path can begin
// lower down.
DirectoryHandle OutputDirectory::walk( const tstring& key, bool create, DirectoryHandle current, std::size_t start,
                                       const fs::path& relativePath ) {
    while ( start < key.size() ) {
        const std::size_t end = std::min( key.find( '/', start ), key.size() );
        const tstring childKey = key.substr( 0, end );
        // The old handle is released only once the child is open, so the parent stays open even if
        // openChild() empties the map to free descriptors.
        current = openChild( *current, key.substr( start, end - start ), childKey, create, relativePath );
        remember( childKey, current );
        start = end + 1;
    }
    return current;
}

DirectoryHandle OutputDirectory::openChild( const FileDescriptor& parent, const tstring& name, const tstring& key,
                                            bool create, const fs::path& relativePath ) {
    int descriptor = openFolder( parent.get(), name, false );
    if ( descriptor < 0 && errno == ENOENT && create ) {
        makeFolder( parent, name, key, relativePath );
        descriptor = openFolder( parent.get(), name, false );
    }
    if ( descriptor < 0 ) {
        // Saved before the link check, which may change errno. The check is needed because
        // O_DIRECTORY with O_NOFOLLOW can report a link as ENOTDIR, just as it does a plain file.
        const int error = errno;
        if ( is_symlink_at( parent.get(), name.c_str() ) ) {
            throw_through_link( relativePath );
        }
        throw_system_error( "Cannot open the folder", error, mPath / relativePath );
    }
    return std::make_shared< const FileDescriptor >( descriptor );
}

void OutputDirectory::makeFolder( const FileDescriptor& parent, const tstring& name, const tstring& key,
                                  const fs::path& relativePath ) {
    if ( ::mkdirat( parent.get(), name.c_str(), kPrivateFolderMode ) == 0 ) {
        // Recorded only when this call made the folder, so one that was already there is never
        // listed. A parent has to be open before its child is made, so parents come first in the
        // list.
        mCreatedFolders.push_back( key );
    } else if ( errno != EEXIST ) {
        throw_system_error( "Cannot create the folder", errno, mPath / relativePath );
    }
}

// Runs the open again, once, after closing the remembered folders, and only if there were some to
// drop. On failure errno is that of the last attempt, which callers read straight after.
template< typename Open >
int OutputDirectory::openWithFreeDescriptor( Open open ) {
    int descriptor = open();
    if ( descriptor < 0 && out_of_descriptors( errno ) && !mOpened.empty() ) {
        forgetOpened(); // the folders in use stay open with their holders
        descriptor = open();
    }
    return descriptor;
}

// With `beneath` the path may have several components, all checked by the kernel; otherwise it
// must be a single name.
int OutputDirectory::openFolder( int directory, const tstring& path, bool beneath ) {
    return openWithFreeDescriptor( [ & ] {
        return beneath ? open_beneath( directory, path.c_str(), kDirectoryFlags )
                       : ::openat( directory, path.c_str(), kDirectoryFlags );
    } );
}

DirectoryHandle OutputDirectory::remembered( const tstring& key ) {
    const auto found = mOpened.find( key );
    if ( found == mOpened.end() ) {
        return {};
    }
    // A splice moves the node without invalidating iterators, so the one stored in the map entry
    // stays good.
    mRecency.splice( mRecency.begin(), mRecency, found->second.recency );
    return found->second.handle;
}

void OutputDirectory::remember( const tstring& key, const DirectoryHandle& handle ) {
    const auto found = mOpened.find( key );
    if ( found != mOpened.end() ) {
        // Reached when a walk from the top reopens folders already in the map: the handle is
        // replaced, and the key keeps its single place in the recency list.
        found->second.handle = handle;
        mRecency.splice( mRecency.begin(), mRecency, found->second.recency );
        return;
    }
    if ( mOpened.size() >= mCapacity ) {
        // The map entry goes first, as its key is read from the list node that is then removed.
        mOpened.erase( mRecency.back() );
        mRecency.pop_back();
    }
    mRecency.push_front( key );
    // The key must already be at the front of the list, since the entry stores the iterator to it.
    mOpened.emplace( key, OpenedDirectory{ handle, mRecency.begin() } );
}

// Map and list are emptied together, as each entry points into the list. The output folder's
// handle is kept apart and stays open.
void OutputDirectory::forgetOpened() noexcept {
    mOpened.clear();
    mRecency.clear();
}

FileDescriptor OutputDirectory::createFile( const FileDescriptor& directory, const fs::path& name, const fs::path& itemPath ) {
    const auto create = [ & ] { return ::openat( directory.get(), name.c_str(), kNewFileFlags, kPrivateFileMode ); };
    FileDescriptor file{ openWithFreeDescriptor( create ) };
    if ( !file.isValid() && errno == EEXIST ) {
        // Never write through what is there (it may be a link): replace it.
        remove_existing( directory, name, itemPath );
        // Tried once more only: if the name is taken again in between, the EEXIST is thrown.
        file = FileDescriptor{ openWithFreeDescriptor( create ) };
    }
    if ( !file.isValid() ) {
        throw_system_error( "Cannot create the file", errno, itemPath );
    }
    return file;
}

// Unlike createFile(), leaves an existing entry untouched and opens a temporary file beside it,
// which replaceEntry() can later move over the name. An empty `temporaryName` on return means the
// file was created under its own name.
FileDescriptor OutputDirectory::createItemFile( const FileDescriptor& directory, const fs::path& name,
                                               const fs::path& itemPath, fs::path& temporaryName ) {
    temporaryName.clear();
    FileDescriptor file{ openWithFreeDescriptor(
        [ & ] { return ::openat( directory.get(), name.c_str(), kNewFileFlags, kPrivateFileMode ); } ) };
    if ( file.isValid() ) {
        return file;
    }
    if ( errno != EEXIST ) {
        throw_system_error( "Cannot create the file", errno, itemPath );
    }
    return createTemporaryFile( directory, temporaryName, itemPath );
}

FileDescriptor OutputDirectory::createTemporaryFile( const FileDescriptor& directory, fs::path& name,
                                                    const fs::path& itemPath ) {
    // One generator per thread, so drawing names needs no lock.
    static thread_local std::mt19937 numbers{ random_seed() };
    for ( int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt ) {
        char text[ 32 ];
        // Eight hexadecimal digits, zero-padded: 0x1a2b gives ".zolta-00001a2b", 15 characters and
        // the terminator.
        std::snprintf( text, sizeof( text ), ".zolta-%08x", static_cast< unsigned >( numbers() ) );
        FileDescriptor file{ openWithFreeDescriptor(
            [ & ] { return ::openat( directory.get(), text, kNewFileFlags, kPrivateFileMode ); } ) };
        if ( file.isValid() ) {
            name = text;
            return file;
        }
        // Only a taken name is worth another draw; any other error would meet the next name too.
        if ( errno != EEXIST ) {
            break;
        }
    }
    throw_system_error( "Cannot create the file", errno, itemPath );
}

void OutputDirectory::replaceEntry( const FileDescriptor& directory, const fs::path& sourceName, const fs::path& name,
                                    const fs::path& itemPath ) {
    // The rename replaces a file or link at the name in one step, so the name is never missing in
    // between. A link there is replaced itself, not followed.
    if ( ::renameat( directory.get(), sourceName.c_str(), directory.get(), name.c_str() ) != 0 ) {
        throw_system_error( "Cannot replace the file", errno, itemPath );
    }
}

void OutputDirectory::createHardLink( const FileDescriptor& targetDirectory, const fs::path& targetName,
                                      const FileDescriptor& directory, const fs::path& name, const fs::path& itemPath ) {
    // linkat does not replace an existing entry, so the name has to be free first.
    remove_existing( directory, name, itemPath );
    if ( ::linkat( targetDirectory.get(), targetName.c_str(), directory.get(), name.c_str(), 0 ) != 0 ) {
        // Any failure to link falls back to a copy, for instance on a file system without hard
        // links. If the target cannot be read either, copyFile() throws.
        copyFile( targetDirectory, targetName, directory, name, itemPath );
    }
}

void OutputDirectory::copyFile( const FileDescriptor& targetDirectory, const fs::path& targetName,
                                const FileDescriptor& directory, const fs::path& name, const fs::path& itemPath ) {
    const FileDescriptor source{ openWithFreeDescriptor(
        [ & ] { return ::openat( targetDirectory.get(), targetName.c_str(), kReadFlags ); } ) };
    struct stat status {};
    // The opened file is examined, not its name, so the type and mode are those of what is read
    // below.
    if ( !source.isValid() || ::fstat( source.get(), &status ) != 0 ) {
        throw_system_error( "Cannot read the hard link's target", errno, itemPath );
    }
    // A non-blocking open of a FIFO succeeds, so other kinds of entry are turned away here.
    if ( !S_ISREG( status.st_mode ) ) {
        throw_system_error( "Cannot read the hard link's target", EINVAL, itemPath );
    }
    FileDescriptor copy = createFile( directory, name, itemPath );
    int error = copy_file_contents( source.get(), copy.get(), status );
    // Closed by hand because some file systems report a failed write only then. An earlier error
    // takes precedence.
    const int closeError = copy.close();
    error = error != 0 ? error : closeError;
    if ( error != 0 ) {
        // The name holds the partial copy by now, createFile() having replaced what was there.
        removeEntry( directory, name );
        throw_system_error( "Cannot write the file", error, itemPath );
    }
}

void OutputDirectory::createSymlink( const FileDescriptor& directory, const fs::path& name, const fs::path& target,
                                     const fs::path& itemPath ) {
    // symlinkat fails on a taken name, hence the removal. The target is stored as given and need
    // not exist.
    remove_existing( directory, name, itemPath );
    if ( ::symlinkat( target.c_str(), directory.get(), name.c_str() ) != 0 ) {
        throw_system_error( "Cannot create the symbolic link", errno, itemPath );
    }
}

bool OutputDirectory::readFile( const FileDescriptor& directory, const fs::path& name, std::size_t limit,
                                tstring& content ) {
    const FileDescriptor file{ ::openat( directory.get(), name.c_str(), kReadFlags ) };
    struct stat status {};
    if ( !file.isValid() || ::fstat( file.get(), &status ) != 0 || !S_ISREG( status.st_mode ) ) {
        return false;
    }
    // One byte past the limit lets the caller recognise a longer file: with a limit of 10, a file
    // of 50 bytes gives 11 and one of 4 gives 4, both with true.
    content.assign( limit + 1, '\0' );
    std::size_t size = 0;
    while ( size < content.size() ) {
        const ssize_t count =
            retry_interrupted( [ & ] { return ::read( file.get(), &content[ size ], content.size() - size ); } );
        if ( count < 0 ) {
            // `content` still has its padded size here, so it means nothing when the result is
            // false.
            return false;
        }
        // End of file. A read may return less than was asked, so only a zero count or a full
        // buffer ends the loop.
        if ( count == 0 ) {
            break;
        }
        size += static_cast< std::size_t >( count );
    }
    content.resize( size );
    return true;
}

// A link counts as an entry even when its target is missing. False covers every failure of the
// query, not just a missing name.
bool OutputDirectory::entryExists( const FileDescriptor& directory, const fs::path& name ) noexcept {
    struct stat status {};
    return ::fstatat( directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW ) == 0;
}

// Leaves folders in place, and ignores failure so that it can be used while another error is being
// handled.
void OutputDirectory::removeEntry( const FileDescriptor& directory, const fs::path& name ) noexcept {
    ::unlinkat( directory.get(), name.c_str(), 0 );
}

} // namespace zolta
