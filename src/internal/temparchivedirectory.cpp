#include "internal/temparchivedirectory.hpp"

#include "zolta/zolexception.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace zolta {

namespace {

fs::path target_directory( const fs::path& archivePath ) {
    const fs::path parent = archivePath.parent_path();
    return parent.empty() ? fs::path{ "." } : parent;
}

// The new file keeps the access rights of the one it replaces.
void copy_permissions( const fs::path& from, const fs::path& to ) {
    std::error_code error;
    const fs::file_status status = fs::status( from, error );
    if ( !error && fs::is_regular_file( status ) ) {
        fs::permissions( to, status.permissions(), fs::perm_options::replace, error );
    }
}

} // namespace

TempArchiveDirectory::TempArchiveDirectory( const fs::path& archivePath )
    : mTargetDirectory{ target_directory( archivePath ) } {
    const fs::path fileName = archivePath.filename();
    if ( fileName.empty() || fileName == "." || fileName == ".." ) {
        throw ZolException( "Invalid output archive path",
                            std::make_error_code( std::errc::invalid_argument ),
                            to_tstring( archivePath ) );
    }
    std::string pattern = to_tstring( mTargetDirectory / ( "." + to_tstring( fileName ) + ".XXXXXX" ) );
    if ( ::mkdtemp( &pattern[ 0 ] ) == nullptr ) {
        throw ZolException( "Cannot create the temporary output directory",
                            std::error_code{ errno, std::system_category() },
                            to_tstring( archivePath ) );
    }
    mDirectory = pattern;
    mArchivePath = mDirectory / fileName;
}

TempArchiveDirectory::~TempArchiveDirectory() {
    std::error_code ignored;
    fs::remove_all( mDirectory, ignored );
}

const fs::path& TempArchiveDirectory::archivePath() const noexcept {
    return mArchivePath;
}

void TempArchiveDirectory::commit( const std::vector< fs::path >& files ) const {
    for ( const auto& file : files ) {
        const fs::path target = mTargetDirectory / file.filename();
        copy_permissions( target, file );
        if ( std::rename( file.c_str(), target.c_str() ) != 0 ) {
            throw ZolException( "Cannot move the new archive into place",
                                std::error_code{ errno, std::system_category() },
                                to_tstring( target ) );
        }
    }
}

} // namespace zolta
