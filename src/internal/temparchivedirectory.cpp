#include "internal/temparchivedirectory.hpp"

#include "internal/entrycheck.hpp"
#include "internal/volumepath.hpp"
#include "zolta/zolexception.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolta {

namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinksFollowed = 40;

// The path a chain of symbolic links at path ends in (path itself when it is no link), whether
// that file exists or not.
fs::path link_target( const fs::path& path ) {
    fs::path current = path;
    for ( int followed = 0; followed < kMaxLinksFollowed; ++followed ) {
        std::error_code error;
        if ( !fs::is_symlink( fs::symlink_status( current, error ) ) ) {
            return current;
        }
        const fs::path target = fs::read_symlink( current, error );
        if ( error ) {
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

fs::path target_directory( const fs::path& archivePath ) {
    const fs::path parent = archivePath.parent_path();
    return parent.empty() ? fs::path{ "." } : parent;
}

// The new file keeps the owner (where the system allows it) and the access rights of the one
// it replaces.
void keep_owner_and_mode( const fs::path& from, const fs::path& to ) {
    struct stat status {};
    if ( ::stat( from.c_str(), &status ) != 0 || !S_ISREG( status.st_mode ) ) {
        return;
    }
    mode_t mode = status.st_mode & 07777;
    if ( ::chown( to.c_str(), status.st_uid, status.st_gid ) != 0 ) {
        // Only the superuser may give a file away: the new file stays the writer's, without the
        // set-user and set-group bits that would then name the writer.
        mode &= ~static_cast< mode_t >( S_ISUID | S_ISGID );
    }
    ::chmod( to.c_str(), mode );
}

// Whether there is a file at the path that a new one replaces; a folder there is never moved.
bool replaceable_file_at( const fs::path& path ) {
    struct stat status {};
    return ::lstat( path.c_str(), &status ) == 0 && !S_ISDIR( status.st_mode );
}

// Keeps the file at target under formerFile: a second link where the system allows one, so
// the target stays in place until it is replaced, else the file itself moved aside.
bool keep_former_file( const fs::path& target, const fs::path& formerFile ) {
    return ::link( target.c_str(), formerFile.c_str() ) == 0 ||
           std::rename( target.c_str(), formerFile.c_str() ) == 0;
}

constexpr int kNoDescriptor = -1;

void close_descriptor( int& descriptor ) noexcept {
    if ( descriptor != kNoDescriptor ) {
        ::close( descriptor );
        descriptor = kNoDescriptor;
    }
}

// Whether there was a file at the path and it is gone.
bool remove_file( const fs::path& path ) noexcept {
    return ::unlink( path.c_str() ) == 0;
}

} // namespace

TempArchiveDirectory::TempArchiveDirectory( const fs::path& archivePath )
    : mTargetDirectoryDescriptor{ kNoDescriptor }, mFormerSteps{ 0 }, mKeepDirectory{ false }, mRemoved{ false } {
    check_target_path( archivePath.native() );
    const fs::path fileName = archivePath.filename();
    if ( fileName.empty() || fileName == "." || fileName == ".." ) {
        throw ZolException( "Invalid output archive path",
                            std::make_error_code( std::errc::invalid_argument ),
                            to_tstring( archivePath ) );
    }
    const fs::path target = link_target( archivePath );
    mTargetDirectory = target_directory( target );
    mTargetDirectoryDescriptor = ::open( mTargetDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC );
    // A folder that may be written but not read cannot be synced: the commit then goes without.
    if ( mTargetDirectoryDescriptor == kNoDescriptor && errno != EACCES ) {
        const std::error_code error = last_system_error();
        throw ZolException( "Cannot open the folder of the output archive", error, to_tstring( archivePath ) );
    }
    std::string pattern = to_tstring( mTargetDirectory / ( "." + to_tstring( target.filename() ) + ".XXXXXX" ) );
    if ( ::mkdtemp( &pattern[ 0 ] ) == nullptr ) {
        const std::error_code error = last_system_error();
        close_descriptor( mTargetDirectoryDescriptor );
        throw ZolException( "Cannot create the temporary output directory", error, to_tstring( archivePath ) );
    }
    mDirectory = pattern;
    mArchivePath = mDirectory / target.filename();
}

TempArchiveDirectory::~TempArchiveDirectory() {
    close_descriptor( mTargetDirectoryDescriptor );
    remove();
}

std::error_code TempArchiveDirectory::remove() noexcept {
    if ( mKeepDirectory || mRemoved ) {
        return {};
    }
    const std::error_code error = removeDirectory();
    // Tried once only: a second try from the destructor would fail the same way.
    mRemoved = true;
    return error;
}

std::error_code TempArchiveDirectory::removeDirectory() const noexcept {
    try {
        remove_file( mArchivePath );
        // Up to the first volume missing or failing to go: a removal that keeps failing must not
        // hold the loop, and the listing below meets what is left.
        for ( std::size_t number = 1; remove_file( volume_path( mArchivePath, number ) ); ++number ) {
        }
        for ( const fs::path& file : mCommittedFiles ) {
            if ( file.parent_path() == mDirectory ) {
                remove_file( file );
            }
        }
        const fs::path formerDirectory = formerDirectoryPath();
        for ( std::size_t step = 0; step < mFormerSteps; ++step ) {
            remove_file( formerDirectory / std::to_string( step ) );
        }
        ::rmdir( formerDirectory.c_str() );
    } catch ( ... ) {
        // Out of memory for a name: the listing below takes what is left.
    }
    if ( ::rmdir( mDirectory.c_str() ) == 0 || errno == ENOENT ) {
        return {};
    }
    // Something the directory was not told of, or a removal that failed once: a second way.
    std::error_code error;
    fs::remove_all( mDirectory, error );
    struct stat status {};
    if ( !error && ::lstat( mDirectory.c_str(), &status ) == 0 ) {
        error = std::make_error_code( std::errc::directory_not_empty );
    }
    return error;
}

const fs::path& TempArchiveDirectory::archivePath() const noexcept {
    return mArchivePath;
}

const fs::path& TempArchiveDirectory::path() const noexcept {
    return mDirectory;
}

void TempArchiveDirectory::commit( const std::vector< fs::path >& files, const std::vector< fs::path >& obsoleteFiles ) {
    mCommittedFiles = files;
    const std::size_t stepsCount = files.size() + obsoleteFiles.size();
    std::vector< DoneStep > done;
    done.reserve( stepsCount );
    try {
        for ( const auto& file : files ) {
            // What the last step replaces needs no keeping: nothing comes after it to fail.
            const bool keepFormer = done.size() + 1 < stepsCount;
            replace( file, link_target( mTargetDirectory / file.filename() ), keepFormer, done );
        }
        for ( const auto& obsolete : obsoleteFiles ) {
            removeObsolete( obsolete, done.size(), done );
        }
    } catch ( const ZolException& error ) {
        undoOrKeep( done, error.code() );
        throw;
    } catch ( ... ) {
        undoOrKeep( done, std::make_error_code( std::errc::io_error ) );
        throw;
    }
    syncTargetDirectory();
}

void TempArchiveDirectory::syncTargetDirectory() const {
    if ( mTargetDirectoryDescriptor != kNoDescriptor && ::fsync( mTargetDirectoryDescriptor ) != 0 ) {
        const std::error_code error = last_system_error();
        throw ZolException( "The new archive is in place, but its folder cannot be synced: a power cut may bring back "
                            "the former one",
                            error,
                            to_tstring( mTargetDirectory ) );
    }
}

void TempArchiveDirectory::undoOrKeep( const std::vector< DoneStep >& done, std::error_code cause ) {
    if ( rollBack( done ) ) {
        return;
    }
    // Removing the directory now would lose the only copy of what could not be put back.
    mKeepDirectory = true;
    throw ZolException( "Cannot put the former archive back after a failed replacement: it is kept in " +
                            to_tstring( mDirectory ),
                        cause,
                        to_tstring( done.back().target ) );
}

fs::path TempArchiveDirectory::formerDirectoryPath() const {
    // The written files are named after the archive, so this name is none of them.
    return mArchivePath.string() + ".former";
}

fs::path TempArchiveDirectory::formerFilePath( std::size_t step ) {
    const fs::path formerDirectory = formerDirectoryPath();
    mFormerSteps = std::max( mFormerSteps, step + 1 );
    std::error_code error;
    fs::create_directory( formerDirectory, error );
    if ( error ) {
        throw ZolException( "Cannot keep the former archive", error, to_tstring( formerDirectory ) );
    }
    return formerDirectory / std::to_string( step );
}

void TempArchiveDirectory::replace( const fs::path& file,
                                    const fs::path& target,
                                    bool keepFormer,
                                    std::vector< DoneStep >& done ) {
    keep_owner_and_mode( target, file );
    DoneStep step{ target, {}, false };
    if ( keepFormer && replaceable_file_at( target ) ) {
        step.formerFile = formerFilePath( done.size() );
        if ( !keep_former_file( target, step.formerFile ) ) {
            throw ZolException( "Cannot move the new archive into place", last_system_error(), to_tstring( target ) );
        }
    }
    done.push_back( step );
    if ( std::rename( file.c_str(), target.c_str() ) != 0 ) {
        throw ZolException( "Cannot move the new archive into place", last_system_error(), to_tstring( target ) );
    }
    done.back().placed = true;
}

void TempArchiveDirectory::removeObsolete( const fs::path& target, std::size_t step, std::vector< DoneStep >& done ) {
    const fs::path formerFile = formerFilePath( step );
    if ( std::rename( target.c_str(), formerFile.c_str() ) != 0 ) {
        throw ZolException( "Cannot remove a volume of the archive's former version", last_system_error(), to_tstring( target ) );
    }
    done.push_back( { target, formerFile, false } );
}

bool TempArchiveDirectory::rollBack( const std::vector< DoneStep >& done ) const noexcept {
    bool restored = true;
    for ( auto step = done.rbegin(); step != done.rend(); ++step ) {
        if ( !step->formerFile.empty() ) {
            restored = std::rename( step->formerFile.c_str(), step->target.c_str() ) == 0 && restored;
        } else if ( step->placed ) {
            restored = ::unlink( step->target.c_str() ) == 0 && restored;
        }
    }
    return restored;
}

} // namespace zolta
