#ifndef ZOLTA_INTERNAL_FILEIDENTITY_HPP
#define ZOLTA_INTERNAL_FILEIDENTITY_HPP

#include "zolta/zoltatypes.hpp"

#include <cstdint>

namespace zolta {

// What tells one version of a file from another: the file itself (device and inode), its size
// and its modification time.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
};

bool operator==( const FileIdentity& left, const FileIdentity& right ) noexcept;
bool operator!=( const FileIdentity& left, const FileIdentity& right ) noexcept;

// The identity of the file at the path, symbolic links followed; one that does not exist when
// the path cannot be read.
FileIdentity file_identity( const fs::path& path ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_FILEIDENTITY_HPP
