#include "internal/outputdirectory.hpp"

#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolta {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

} // namespace

OutputDirectory::OutputDirectory( const fs::path& path ) : mPath{ path } {
    std::error_code error;
    fs::create_directories( path, error );
    if ( error ) {
        throw ZolException( "Cannot create the output directory", error, path.string() );
    }
    mDirectory = FileDescriptor{ ::open( path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC ) };
    if ( !mDirectory.isValid() ) {
        throw_system_error( "Cannot open the output directory", errno, path );
    }
}

const fs::path& OutputDirectory::path() const noexcept {
    return mPath;
}

FileDescriptor OutputDirectory::openDirectory( const fs::path& relativePath, bool create ) const {
    FileDescriptor current{ ::fcntl( mDirectory.get(), F_DUPFD_CLOEXEC, 0 ) };
    if ( !current.isValid() ) {
        throw_system_error( "Cannot open the output directory", errno, mPath );
    }
    for ( const auto& component : relativePath ) {
        if ( component.empty() || component == "." ) {
            continue;
        }
        if ( component == ".." ) {
            throw_through_link( relativePath ); // the builder never gives one; refuse all the same
        }
        const char* name = component.c_str();
        if ( create && ::mkdirat( current.get(), name, 0777 ) != 0 && errno != EEXIST ) {
            throw_system_error( "Cannot create the folder", errno, mPath / relativePath );
        }
        FileDescriptor next{ ::openat( current.get(), name, kDirectoryFlags ) };
        if ( !next.isValid() ) {
            const int error = errno;
            if ( is_symlink_at( current.get(), name ) ) {
                throw_through_link( relativePath );
            }
            throw_system_error( "Cannot open the folder", error, mPath / relativePath );
        }
        current = std::move( next );
    }
    return current;
}

FileDescriptor OutputDirectory::createFile( const FileDescriptor& directory, const fs::path& name, const fs::path& itemPath ) {
    if ( ::unlinkat( directory.get(), name.c_str(), 0 ) != 0 && errno != ENOENT ) {
        throw_system_error( "Cannot replace the file", errno, itemPath );
    }
    FileDescriptor file{ ::openat( directory.get(), name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666 ) };
    if ( !file.isValid() ) {
        throw_system_error( "Cannot create the file", errno, itemPath );
    }
    return file;
}

bool OutputDirectory::entryExists( const FileDescriptor& directory, const fs::path& name ) noexcept {
    struct stat status {};
    return ::fstatat( directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW ) == 0;
}

void OutputDirectory::removeEntry( const FileDescriptor& directory, const fs::path& name ) noexcept {
    ::unlinkat( directory.get(), name.c_str(), 0 );
}

} // namespace zolta
