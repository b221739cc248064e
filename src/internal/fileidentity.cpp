/*
 * Takes a snapshot of a path's stat fields and compares two snapshots field by field, so a caller
 * can tell whether the path still names the same unchanged file.
 */
#include "internal/fileidentity.hpp"

#include <sys/stat.h>

namespace zolta {

bool operator==( const FileIdentity& left, const FileIdentity& right ) noexcept {
    // Two paths that could not be read compare equal, as both keep the default zeros with exists
    // false.
    return left.exists == right.exists && left.device == right.device && left.inode == right.inode &&
           left.size == right.size && left.modifiedSeconds == right.modifiedSeconds &&
           left.modifiedNanoseconds == right.modifiedNanoseconds;
}

bool operator!=( const FileIdentity& left, const FileIdentity& right ) noexcept {
    return !( left == right );
}

FileIdentity file_identity( const fs::path& path ) noexcept {
    FileIdentity identity;
    struct stat status {};
    // The reason for a failed stat is dropped, so a missing file and a forbidden folder look
    // alike.
    if ( ::stat( path.c_str(), &status ) != 0 ) {
        return identity;
    }
    identity.exists = true;
    identity.device = static_cast< std::uint64_t >( status.st_dev );
    identity.inode = static_cast< std::uint64_t >( status.st_ino );
    identity.size = static_cast< std::uint64_t >( status.st_size );
    identity.modifiedSeconds = static_cast< std::int64_t >( status.st_mtim.tv_sec );
    identity.modifiedNanoseconds = static_cast< std::int64_t >( status.st_mtim.tv_nsec );
    return identity;
}

} // namespace zolta
