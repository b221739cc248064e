#ifndef ZOLTA_DATEUTIL_HPP
#define ZOLTA_DATEUTIL_HPP

#include "zolta/windows.hpp"
#include "zolta/zoltatypes.hpp"

#include <chrono>
#include <ctime>

#include <time.h>

namespace zolta {

// FILETIME counts 100-nanosecond ticks since 1601-01-01; these conversions saturate at the
// limits of the target type instead of overflowing (archive times can hold anything).

FILETIME unix_time_to_filetime( std::time_t seconds ) noexcept;

// A time as stat and clock_gettime give it (seconds and nanoseconds since the Unix epoch).
FILETIME timespec_to_filetime( const timespec& time ) noexcept;

// The current time as the engine counts it.
FILETIME current_filetime() noexcept;

fs::file_time_type filetime_to_file_time( const FILETIME& fileTime ) noexcept;

time_type filetime_to_system_time( const FILETIME& fileTime ) noexcept;

// Seconds and nanoseconds since the Unix epoch, as utimensat and futimens want them.
timespec filetime_to_timespec( const FILETIME& fileTime ) noexcept;

// How far the filesystem clock's epoch lies after the Unix epoch (zero where both clocks agree).
std::chrono::seconds file_clock_epoch_offset() noexcept;

} // namespace zolta

#endif // ZOLTA_DATEUTIL_HPP
