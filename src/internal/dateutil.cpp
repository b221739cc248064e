/*
 * Converts between FILETIME ticks, Unix times and the clocks of std::chrono. Conversions to
 * FILETIME all end in timespec_to_filetime. Those to chrono types go through unix_nanoseconds,
 * whose signed 64-bit count reaches about 292 years either side of 1970, whereas
 * filetime_to_timespec keeps seconds apart and is not bound by that.
 */
#include "internal/dateutil.hpp"

#include <cstdint>
#include <limits>

namespace zolta {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000ULL;
constexpr std::uint64_t kNanosecondsPerTick = 100ULL;
// Ticks from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ULL;
// The division is exact: 11644473600 seconds, with no ticks left over.
constexpr std::int64_t kUnixEpochSeconds = static_cast< std::int64_t >( kUnixEpochTicks / kTicksPerSecond );

constexpr std::int64_t kMaxInt64 = std::numeric_limits< std::int64_t >::max();
constexpr std::int64_t kMinInt64 = std::numeric_limits< std::int64_t >::min();

std::uint64_t ticks_of( const FILETIME& fileTime ) noexcept {
    return ( static_cast< std::uint64_t >( fileTime.dwHighDateTime ) << 32U ) | fileTime.dwLowDateTime;
}

// Nanoseconds since the Unix epoch, clamped to the 64-bit range.
std::int64_t unix_nanoseconds( const FILETIME& fileTime ) noexcept {
    const std::uint64_t ticks = ticks_of( fileTime );
    constexpr std::uint64_t kMaxTicksSpan = static_cast< std::uint64_t >( kMaxInt64 ) / kNanosecondsPerTick;
    // Comparing first keeps the unsigned subtraction from wrapping, and each span is checked
    // before it is multiplied. One tick after the epoch gives 100, one tick before it gives -100.
    if ( ticks >= kUnixEpochTicks ) {
        const std::uint64_t span = ticks - kUnixEpochTicks;
        return span > kMaxTicksSpan ? kMaxInt64 : static_cast< std::int64_t >( span * kNanosecondsPerTick );
    }
    const std::uint64_t span = kUnixEpochTicks - ticks;
    return span > kMaxTicksSpan ? kMinInt64 : -static_cast< std::int64_t >( span * kNanosecondsPerTick );
}

// Each test moves the limit by the amount, because value - amount could itself overflow. For a
// value of kMinInt64 + 5 and an amount of 10, the value is below kMinInt64 + 10, so the result is
// kMinInt64.
std::int64_t saturating_subtract( std::int64_t value, std::int64_t amount ) noexcept {
    if ( amount > 0 && value < kMinInt64 + amount ) {
        return kMinInt64;
    }
    if ( amount < 0 && value > kMaxInt64 + amount ) {
        return kMaxInt64;
    }
    return value - amount;
}

} // namespace

FILETIME timespec_to_filetime( const timespec& time ) noexcept {
    // One second is held back so that the ticks from tv_nsec still fit on top of the last accepted
    // second.
    constexpr std::int64_t kMaxSeconds =
        static_cast< std::int64_t >( ( std::numeric_limits< std::uint64_t >::max() - kUnixEpochTicks ) / kTicksPerSecond ) - 1;
    const auto unixSeconds = static_cast< std::int64_t >( time.tv_sec );
    std::uint64_t ticks = 0; // times before 1601 saturate to the FILETIME epoch
    if ( unixSeconds > kMaxSeconds ) {
        ticks = std::numeric_limits< std::uint64_t >::max();
    } else if ( unixSeconds >= -kUnixEpochSeconds ) {
        // Nanoseconds count forward before 1970 too: -1 second and 500000000 nanoseconds give
        // 11644473599 * 10000000 + 5000000 ticks, half a second before the epoch.
        ticks = static_cast< std::uint64_t >( unixSeconds + kUnixEpochSeconds ) * kTicksPerSecond +
                static_cast< std::uint64_t >( time.tv_nsec ) / kNanosecondsPerTick;
    }
    FILETIME fileTime{};
    fileTime.dwLowDateTime = static_cast< DWORD >( ticks & 0xFFFFFFFFULL );
    fileTime.dwHighDateTime = static_cast< DWORD >( ticks >> 32U );
    return fileTime;
}

FILETIME unix_time_to_filetime( std::time_t seconds ) noexcept {
    timespec time{};
    time.tv_sec = seconds;
    return timespec_to_filetime( time );
}

FILETIME current_filetime() noexcept {
    timespec now{};
    ::clock_gettime( CLOCK_REALTIME, &now );
    return timespec_to_filetime( now );
}

std::chrono::seconds file_clock_epoch_offset() noexcept {
    // Both clocks tick together; only their epochs differ, by whole seconds.
    const auto systemNow = std::chrono::system_clock::now().time_since_epoch();
    const auto fileNow = fs::file_time_type::clock::now().time_since_epoch();
    // The clocks are read one after the other, so the difference falls slightly short. A true
    // offset of 100 seconds may come out as 99.9999998, which rounds to 100 but would truncate to
    // 99.
    return std::chrono::round< std::chrono::seconds >( systemNow - fileNow );
}

fs::file_time_type filetime_to_file_time( const FILETIME& fileTime ) noexcept {
    using namespace std::chrono;
    // Measured on the first call and then reused, so that equal FILETIMEs keep giving equal file
    // times.
    static const std::int64_t offsetNanoseconds = duration_cast< nanoseconds >( file_clock_epoch_offset() ).count();
    // The nanoseconds may already be clamped to a limit, where a plain subtraction could overflow.
    const std::int64_t nanosecondsSinceFileEpoch = saturating_subtract( unix_nanoseconds( fileTime ), offsetNanoseconds );
    return fs::file_time_type{
        duration_cast< fs::file_time_type::duration >( nanoseconds{ nanosecondsSinceFileEpoch } ) };
}

time_type filetime_to_system_time( const FILETIME& fileTime ) noexcept {
    using namespace std::chrono;
    return time_type{ duration_cast< time_type::duration >( nanoseconds{ unix_nanoseconds( fileTime ) } ) };
}

timespec filetime_to_timespec( const FILETIME& fileTime ) noexcept {
    const std::uint64_t ticks = ticks_of( fileTime );
    timespec result{};
    // Splitting the unsigned count from 1601 before shifting to 1970 keeps tv_nsec from going
    // negative: one tick before 1970 gives -1 second and 999999900 nanoseconds.
    result.tv_sec = static_cast< time_t >( static_cast< std::int64_t >( ticks / kTicksPerSecond ) - kUnixEpochSeconds );
    result.tv_nsec = static_cast< long >( ( ticks % kTicksPerSecond ) * kNanosecondsPerTick );
    return result;
}

} // namespace zolta
