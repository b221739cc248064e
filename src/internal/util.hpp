#ifndef ZOLTA_INTERNAL_UTIL_HPP
#define ZOLTA_INTERNAL_UTIL_HPP

#include "zolta/windows.hpp"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace zolta {

// The value itself when To can hold it, else To's nearest bound; compares values, not bits.
template< typename To, typename From >
constexpr To clamp_cast( From value ) noexcept {
    static_assert( std::is_integral< To >::value && std::is_integral< From >::value, "integers only" );
    using ToLimits = std::numeric_limits< To >;
    using FromLimits = std::numeric_limits< From >;
    // Both maxima are non-negative and both minima fit intmax_t, so these casts keep the values.
    constexpr bool fromMaxAboveTo =
        static_cast< std::uintmax_t >( FromLimits::max() ) > static_cast< std::uintmax_t >( ToLimits::max() );
    constexpr bool fromMinBelowTo =
        static_cast< std::intmax_t >( FromLimits::min() ) < static_cast< std::intmax_t >( ToLimits::min() );
    if constexpr ( fromMinBelowTo ) {
        if ( value < static_cast< From >( ToLimits::min() ) ) {
            return ToLimits::min();
        }
    }
    if constexpr ( fromMaxAboveTo ) {
        if ( value > static_cast< From >( ToLimits::max() ) ) {
            return ToLimits::max();
        }
    }
    return static_cast< To >( value );
}

// True when position + offset lies outside the int64_t range (reaching a bound is fine).
inline bool check_overflow( std::int64_t position, std::int64_t offset ) noexcept {
    return ( offset > 0 && position > std::numeric_limits< std::int64_t >::max() - offset ) ||
           ( offset < 0 && position < std::numeric_limits< std::int64_t >::min() - offset );
}

// Moves position by offset; on failure the position is unchanged and the result says why.
HRESULT seek_to_offset( std::uint64_t& position, std::int64_t offset ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_UTIL_HPP
