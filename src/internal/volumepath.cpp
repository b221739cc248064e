/*
 * Converts between the path of a volume set and the paths of its numbered volumes.
 */
#include "internal/volumepath.hpp"

#include <cstdio>

namespace zolta {

namespace {

constexpr char kFirstVolumeSuffix[] = ".001";
// sizeof counts the closing null, so this is 5 - 1 = 4.
constexpr std::size_t kFirstVolumeSuffixSize = sizeof( kFirstVolumeSuffix ) - 1;

} // namespace

bool is_first_volume_path( const tstring& path ) noexcept {
    // The length test must come first: the unsigned subtraction would wrap on a shorter path.
    return path.size() >= kFirstVolumeSuffixSize &&
           path.compare( path.size() - kFirstVolumeSuffixSize, kFirstVolumeSuffixSize, kFirstVolumeSuffix ) == 0;
}

fs::path volume_path( const fs::path& setPath, std::size_t volumeNumber ) {
    char suffix[ 32 ];
    // Three is a minimum width: 7 gives ".007", 1000 gives ".1000".
    std::snprintf( suffix, sizeof( suffix ), ".%03zu", volumeNumber );
    fs::path result = setPath;
    result += suffix;
    return result;
}

fs::path volume_set_path( const fs::path& firstVolume ) {
    const tstring path = firstVolume.native();
    if ( !is_first_volume_path( path ) ) {
        return firstVolume;
    }
    return fs::path{ path.substr( 0, path.size() - kFirstVolumeSuffixSize ) };
}

} // namespace zolta
