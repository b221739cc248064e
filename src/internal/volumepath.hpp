#ifndef ZOLTA_INTERNAL_VOLUMEPATH_HPP
#define ZOLTA_INTERNAL_VOLUMEPATH_HPP

#include "zolta/zoltatypes.hpp"

#include <cstddef>

namespace zolta {

// The volumes of a set are named after the set with a number from 1, zero-padded to at least
// three digits: "name.7z" gives "name.7z.001", "name.7z.002", ...

// The path names a first volume: it ends in ".001".
bool is_first_volume_path( const tstring& path ) noexcept;

// The path of volume volumeNumber (from 1) of the set setPath.
fs::path volume_path( const fs::path& setPath, std::size_t volumeNumber );

// The set a first volume belongs to: its path without the ".001".
fs::path volume_set_path( const fs::path& firstVolume );

} // namespace zolta

#endif // ZOLTA_INTERNAL_VOLUMEPATH_HPP
