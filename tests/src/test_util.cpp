/*
 * Checks the integer helpers check_overflow, seek_to_offset and clamp_cast, chiefly at the limits
 * of their types, where plain arithmetic would wrap or truncate. The overflow tests use fixed
 * pairs around the signed 64-bit limits. The seek test carries one position through a chain of
 * calls, so its steps depend on their order. The clamp tests are templates that run once for each
 * listed source type, and most use reaches_max to choose between expecting the target's limit and
 * expecting the value unchanged.
 */
#include <catch2/catch.hpp>

#include "internal/util.hpp"

#include <cstdint>
#include <limits>

using namespace zolta;
using std::int64_t;
using std::uint64_t;

namespace {
// The upper end of the signed 64-bit range, 2^63 - 1. Adding 1 to it is the smallest step that
// overflows upwards.
constexpr std::int64_t kMaxValue = std::numeric_limits< std::int64_t >::max();
// The lower end, -2^63. Its magnitude is one more than that of kMaxValue, so it cannot be negated
// within the type.
constexpr std::int64_t kMinValue = std::numeric_limits< std::int64_t >::min();
} // namespace

// Each pair has a sum that fits into a signed 64-bit integer, so the answer must be false.
// Operands of opposite sign can never overflow, however large they are, and zero on either side
// leaves the other value as it is.
TEST_CASE( "util: Calling check_overflow on a non-overflowing offset", "[util][check_overflow]" ) {
    REQUIRE_FALSE( check_overflow( kMaxValue, 0 ) );
    REQUIRE_FALSE( check_overflow( kMaxValue, -1 ) );
    REQUIRE_FALSE( check_overflow( kMaxValue, -42 ) );
    // The two extremes together give 2^63 - 1 - 2^63 = -1, well inside the range.
    REQUIRE_FALSE( check_overflow( kMaxValue, kMinValue ) );
    REQUIRE_FALSE( check_overflow( 42, 42 ) );
    REQUIRE_FALSE( check_overflow( 42, 1 ) );
    REQUIRE_FALSE( check_overflow( 42, 0 ) );
    REQUIRE_FALSE( check_overflow( 42, -1 ) );
    REQUIRE_FALSE( check_overflow( 42, -42 ) );
    REQUIRE_FALSE( check_overflow( 42, kMinValue ) );
    REQUIRE_FALSE( check_overflow( 1, 42 ) );
    REQUIRE_FALSE( check_overflow( 1, 1 ) );
    REQUIRE_FALSE( check_overflow( 1, 0 ) );
    REQUIRE_FALSE( check_overflow( 1, -1 ) );
    REQUIRE_FALSE( check_overflow( 1, -42 ) );
    REQUIRE_FALSE( check_overflow( 1, kMinValue ) );
    // The sum is exactly the maximum, the largest result that still counts as fitting.
    REQUIRE_FALSE( check_overflow( 0, kMaxValue ) );
    REQUIRE_FALSE( check_overflow( 0, 42 ) );
    REQUIRE_FALSE( check_overflow( 0, 1 ) );
    REQUIRE_FALSE( check_overflow( 0, 0 ) );
    REQUIRE_FALSE( check_overflow( 0, -1 ) );
    REQUIRE_FALSE( check_overflow( 0, -42 ) );
    // The sum is exactly the minimum, the lowest result that still counts as fitting.
    REQUIRE_FALSE( check_overflow( 0, kMinValue ) );
    REQUIRE_FALSE( check_overflow( -1, kMaxValue ) );
    REQUIRE_FALSE( check_overflow( -1, 42 ) );
    REQUIRE_FALSE( check_overflow( -1, 1 ) );
    REQUIRE_FALSE( check_overflow( -1, 0 ) );
    REQUIRE_FALSE( check_overflow( -1, -1 ) );
    REQUIRE_FALSE( check_overflow( -1, -42 ) );
    REQUIRE_FALSE( check_overflow( -42, kMaxValue ) );
    REQUIRE_FALSE( check_overflow( -42, 42 ) );
    REQUIRE_FALSE( check_overflow( -42, 1 ) );
    REQUIRE_FALSE( check_overflow( -42, 0 ) );
    REQUIRE_FALSE( check_overflow( -42, -1 ) );
    REQUIRE_FALSE( check_overflow( -42, -42 ) );
    REQUIRE_FALSE( check_overflow( kMinValue, 0 ) );
    REQUIRE_FALSE( check_overflow( kMinValue, 1 ) );
    REQUIRE_FALSE( check_overflow( kMinValue, 42 ) );
    // The same pair of extremes in the other order, again with the sum -1.
    REQUIRE_FALSE( check_overflow( kMinValue, kMaxValue ) );
}

// Each pair has two operands of the same sign whose sum leaves the signed 64-bit range, above the
// maximum in the first group and below the minimum in the second.
TEST_CASE( "util: Calling check_overflow on an overflowing offset", "[util][check_overflow]" ) {
    // The true sum is 2^64 - 2, which 64-bit wrapping would turn into -2.
    REQUIRE( check_overflow( kMaxValue, kMaxValue ) );
    REQUIRE( check_overflow( kMaxValue, 42 ) );
    // The narrowest case upwards: the sum is one above the maximum.
    REQUIRE( check_overflow( kMaxValue, 1 ) );
    REQUIRE( check_overflow( 42, kMaxValue ) );
    REQUIRE( check_overflow( 1, kMaxValue ) );
    // The narrowest case downwards: the sum is one below the minimum.
    REQUIRE( check_overflow( -1, kMinValue ) );
    REQUIRE( check_overflow( -42, kMinValue ) );
    REQUIRE( check_overflow( kMinValue, -1 ) );
    REQUIRE( check_overflow( kMinValue, -42 ) );
    // The true sum is -2^64, which wraps to 0 in 64 bits. A check that merely looked for a wrapped
    // result above zero would miss it.
    REQUIRE( check_overflow( kMinValue, kMinValue ) );
}

// The position is passed by reference and is both input and output. On S_OK it holds the new
// place; on an error it must keep its old value, which is why each failing call is followed by a
// check of the position. Going below zero and going beyond the unsigned 64-bit range are reported
// with different codes. Later steps start from what earlier ones left, so lines cannot be
// reordered freely.
TEST_CASE( "util: Calculate the absolute position from the given position, and the offset", "[util][seek_to_offset]" ) {
    std::uint64_t position = 0;
    REQUIRE( seek_to_offset( position, 0 ) == S_OK );
    REQUIRE( position == 0 );
    REQUIRE( seek_to_offset( position, 1 ) == S_OK );
    REQUIRE( position == 1 );
    REQUIRE( seek_to_offset( position, -1 ) == S_OK );
    REQUIRE( position == 0 );
    // From 0 there is nothing before the start, so a single step back is already an error.
    REQUIRE( seek_to_offset( position, -1 ) == HRESULT_WIN32_ERROR_NEGATIVE_SEEK );
    REQUIRE( position == 0 );
    REQUIRE( seek_to_offset( position, 42 ) == S_OK );
    REQUIRE( position == 42 );
    REQUIRE( seek_to_offset( position, -42 ) == S_OK );
    REQUIRE( position == 0 );
    REQUIRE( seek_to_offset( position, -42 ) == HRESULT_WIN32_ERROR_NEGATIVE_SEEK );
    REQUIRE( position == 0 );
    // The lowest offset deserves its own check, because negating it to get a distance would
    // overflow the signed type.
    REQUIRE( seek_to_offset( position, std::numeric_limits< int64_t >::min() ) == HRESULT_WIN32_ERROR_NEGATIVE_SEEK );
    REQUIRE( position == 0 );
    // One above the lowest offset, -(2^63 - 1), is the most negative value that can be negated.
    // From position 0 it is still a seek before the start.
    REQUIRE( seek_to_offset( position, std::numeric_limits< int64_t >::min() + 1 ) == HRESULT_WIN32_ERROR_NEGATIVE_SEEK );
    REQUIRE( position == 0 );
    REQUIRE( seek_to_offset( position, std::numeric_limits< int64_t >::max() ) == S_OK );
    REQUIRE( position == static_cast< std::uint64_t >( std::numeric_limits< int64_t >::max() ) );
    // Takes back exactly the distance of the seek before it: (2^63 - 1) - (2^63 - 1) = 0, so
    // landing on the start is allowed.
    REQUIRE( seek_to_offset( position, std::numeric_limits< int64_t >::min() + 1 ) == S_OK );
    REQUIRE( position == 0 );
    // Sets the position directly to begin a new chain, this time from a place that is not zero but
    // still smaller than the distances sought backwards.
    position = 1;
    REQUIRE( seek_to_offset( position, -42 ) == HRESULT_WIN32_ERROR_NEGATIVE_SEEK );
    REQUIRE( position == 1 );
    REQUIRE( seek_to_offset( position, std::numeric_limits< int64_t >::min() ) == HRESULT_WIN32_ERROR_NEGATIVE_SEEK );
    REQUIRE( position == 1 );
    // 1 + (2^63 - 1) = 2^63, which a signed 64-bit integer cannot hold. Positions use the full
    // unsigned range, so the result is valid.
    REQUIRE( seek_to_offset( position, std::numeric_limits< int64_t >::max() ) == S_OK );
    REQUIRE( position == ( 1u + static_cast< std::uint64_t >( std::numeric_limits< int64_t >::max() ) ) );
    REQUIRE( seek_to_offset( position, std::numeric_limits< int64_t >::min() ) == HRESULT_WIN32_ERROR_NEGATIVE_SEEK );
    REQUIRE( position == ( 1u + static_cast< std::uint64_t >( std::numeric_limits< int64_t >::max() ) ) );
    // 2^63 - (2^63 - 1) = 1, so a position above the signed range can be brought back by a signed
    // offset.
    REQUIRE( seek_to_offset( position, std::numeric_limits< int64_t >::min() + 1 ) == S_OK );
    REQUIRE( position == 1 );
    position = 64;
    REQUIRE( seek_to_offset( position, -1 ) == S_OK );
    REQUIRE( position == 63 );
    position = 64;
    REQUIRE( seek_to_offset( position, 0 ) == S_OK );
    REQUIRE( position == 64 );
    REQUIRE( seek_to_offset( position, 1 ) == S_OK );
    REQUIRE( position == 65 );
    // One below the highest position, so that the next step lands exactly on the limit and the one
    // after it is the first to go too far.
    position = std::numeric_limits< uint64_t >::max() - 1;
    REQUIRE( seek_to_offset( position, 1 ) == S_OK );
    REQUIRE( position == std::numeric_limits< uint64_t >::max() );
    // The sum would wrap round to 0. It is reported as an invalid argument, not as a negative
    // seek, and the position stays at the maximum.
    REQUIRE( seek_to_offset( position, 1 ) == E_INVALIDARG );
    REQUIRE( position == std::numeric_limits< uint64_t >::max() );
    // Leads from the highest position down by 2^63 - 1: (2^64 - 1) - (2^63 - 1) = 2^63.
    REQUIRE( seek_to_offset( position, std::numeric_limits< int64_t >::min() + 1 ) == S_OK );
    REQUIRE( position == ( std::numeric_limits< uint64_t >::max() - static_cast< uint64_t >( std::numeric_limits< int64_t >::max() ) ) );
    position = std::numeric_limits< uint64_t >::max();
    // The wrapped sum would be 2^63 - 2, a plausible position, so the overflow has to be noticed
    // by more than a result of zero.
    REQUIRE( seek_to_offset( position, std::numeric_limits< int64_t >::max() ) == E_INVALIDARG );
    REQUIRE( position == std::numeric_limits< uint64_t >::max() );
}

namespace {
// Whether the source type's maximum is at least the target type's, which decides the limit check.
template< typename Source, typename Target >
constexpr bool reaches_max = static_cast< std::uintmax_t >( std::numeric_limits< Source >::max() ) >=
                             static_cast< std::uintmax_t >( std::numeric_limits< Target >::max() );
} // namespace

// Each listed type takes its turn as TestType. Small values must pass unchanged; 42 fits into
// every type involved, so the same literals serve throughout.
TEMPLATE_TEST_CASE( "util: Clamp cast from any unsigned type to std::uint8_t", "[util][clamp_cast]", std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t ) {
    REQUIRE( clamp_cast< std::uint8_t >( TestType{ 0u } ) == std::uint8_t{ 0u } );
    REQUIRE( clamp_cast< std::uint8_t >( TestType{ 1u } ) == std::uint8_t{ 1u } );
    REQUIRE( clamp_cast< std::uint8_t >( TestType{ 42u } ) == std::uint8_t{ 42u } );
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    // For std::uint8_t the largest source value is already the target's limit, so there is nothing
    // above it to clamp.
    if constexpr ( sizeof( TestType ) == 1 ) {
        REQUIRE( clamp_cast< std::uint8_t >( maxValue ) == std::numeric_limits< std::uint8_t >::max() );
    } else {
        // The exact limit, 255, must come through as it is, while the source's own maximum, such
        // as 65535, must be brought down to it. Plain truncation would pass both, as the low eight
        // bits of each are set.
        constexpr TestType maxValue8bit = 255;
        REQUIRE( clamp_cast< std::uint8_t >( maxValue8bit ) == std::numeric_limits< std::uint8_t >::max() );
        REQUIRE( clamp_cast< std::uint8_t >( maxValue ) == std::numeric_limits< std::uint8_t >::max() );
    }
}

// std::uint8_t cannot reach the target's limit and takes the second branch; the wider types take
// the first, with std::uint16_t just meeting the limit.
TEMPLATE_TEST_CASE( "util: Clamp cast from any unsigned type to std::uint16_t", "[util][clamp_cast]", std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t ) {
    REQUIRE( clamp_cast< std::uint16_t >( TestType{ 0u } ) == std::uint16_t{ 0u } );
    REQUIRE( clamp_cast< std::uint16_t >( TestType{ 1u } ) == std::uint16_t{ 1u } );
    REQUIRE( clamp_cast< std::uint16_t >( TestType{ 42u } ) == std::uint16_t{ 42u } );
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::uint16_t maxDestinationValue = std::numeric_limits< std::uint16_t >::max();
    if constexpr ( reaches_max< TestType, std::uint16_t > ) {
        REQUIRE( clamp_cast< std::uint16_t >( maxValue ) == maxDestinationValue );
        // The limit itself must not be changed. The cast is valid in this branch alone: in
        // std::uint8_t the value 65535 would shrink to 255.
        REQUIRE( clamp_cast< std::uint16_t >( static_cast< TestType >( maxDestinationValue ) ) == maxDestinationValue );
    } else {
        // A narrower source has no value to clamp, so its maximum, 255, must arrive unchanged.
        REQUIRE( clamp_cast< std::uint16_t >( maxValue ) == maxValue );
    }
}

// Here the two narrower sources keep their maximum, 255 and 65535, std::uint32_t meets the limit
// exactly, and std::uint64_t is clamped to 4294967295.
TEMPLATE_TEST_CASE( "util: Clamp cast from any unsigned type to std::uint32_t", "[util][clamp_cast]", std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t ) {
    REQUIRE( clamp_cast< std::uint32_t >( TestType{ 0u } ) == std::uint32_t{ 0u } );
    REQUIRE( clamp_cast< std::uint32_t >( TestType{ 1u } ) == std::uint32_t{ 1u } );
    REQUIRE( clamp_cast< std::uint32_t >( TestType{ 42u } ) == std::uint32_t{ 42u } );
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::uint32_t maxDestinationValue = std::numeric_limits< std::uint32_t >::max();
    if constexpr ( reaches_max< TestType, std::uint32_t > ) {
        REQUIRE( clamp_cast< std::uint32_t >( maxValue ) == maxDestinationValue );
        REQUIRE( clamp_cast< std::uint32_t >( static_cast< TestType >( maxDestinationValue ) ) == maxDestinationValue );
    } else {
        REQUIRE( clamp_cast< std::uint32_t >( maxValue ) == maxValue );
    }
}

// The target is as wide as the widest source, so there is no limit to apply and no branch. The
// first checks use std::uint64_t in every run; TestType comes into play with maxValue, which is
// deduced as the source type.
TEMPLATE_TEST_CASE( "util: Clamp cast from std::uint64_t to std::uint64_t", "[util][clamp_cast]", std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t ) {
    REQUIRE( clamp_cast< std::uint64_t >( std::uint64_t{ 0u } ) == std::uint64_t{ 0u } );
    REQUIRE( clamp_cast< std::uint64_t >( std::uint64_t{ 1u } ) == std::uint64_t{ 1u } );
    REQUIRE( clamp_cast< std::uint64_t >( std::uint64_t{ 42u } ) == std::uint64_t{ 42u } );
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    REQUIRE( clamp_cast< std::uint64_t >( maxValue ) == maxValue );
}

// A negative source has no counterpart in an unsigned target and must become 0. Ordinary
// conversion would turn -1 into 255 instead.
TEMPLATE_TEST_CASE( "util: Clamp cast from any signed type to std::uint8_t", "[util][clamp_cast]", std::int8_t, std::int16_t, std::int32_t, std::int64_t ) {
    REQUIRE( clamp_cast< std::uint8_t >( TestType{ 0 } ) == std::uint8_t{ 0u } );
    REQUIRE( clamp_cast< std::uint8_t >( TestType{ 1 } ) == std::uint8_t{ 1u } );
    REQUIRE( clamp_cast< std::uint8_t >( TestType{ 42 } ) == std::uint8_t{ 42u } );
    REQUIRE( clamp_cast< std::uint8_t >( TestType{ -1 } ) == std::uint8_t{ 0u } );
    REQUIRE( clamp_cast< std::uint8_t >( TestType{ -42 } ) == std::uint8_t{ 0u } );
    constexpr TestType minValue = std::numeric_limits< TestType >::min();
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::uint8_t maxDestinationValue = std::numeric_limits< std::uint8_t >::max();
    REQUIRE( clamp_cast< std::uint8_t >( minValue ) == 0u );
    // std::int8_t ends at 127, below the target's 255, so its maximum is kept. For the wider
    // types, for example 32767 from std::int16_t, the result must be 255.
    if constexpr ( reaches_max< TestType, std::uint8_t > ) {
        REQUIRE( clamp_cast< std::uint8_t >( maxValue ) == maxDestinationValue );
    } else {
        // The cast to the target type loses nothing here, as the maximum is positive and small
        // enough, and it keeps the comparison between values of one type.
        REQUIRE( clamp_cast< std::uint8_t >( maxValue ) == static_cast< std::uint8_t >( maxValue ) );
    }
}

// Equal width is not enough to reach the limit: std::int16_t ends at 32767 while the target goes
// up to 65535. So both std::int8_t and std::int16_t keep their maximum, and the two wider types
// are clamped.
TEMPLATE_TEST_CASE( "util: Clamp cast from any signed type to std::uint16_t", "[util][clamp_cast]", std::int8_t, std::int16_t, std::int32_t, std::int64_t ) {
    REQUIRE( clamp_cast< std::uint16_t >( TestType{ 0 } ) == std::uint16_t{ 0u } );
    REQUIRE( clamp_cast< std::uint16_t >( TestType{ 1 } ) == std::uint16_t{ 1u } );
    REQUIRE( clamp_cast< std::uint16_t >( TestType{ 42 } ) == std::uint16_t{ 42u } );
    REQUIRE( clamp_cast< std::uint16_t >( TestType{ -1 } ) == std::uint16_t{ 0u } );
    REQUIRE( clamp_cast< std::uint16_t >( TestType{ -42 } ) == std::uint16_t{ 0u } );
    constexpr TestType minValue = std::numeric_limits< TestType >::min();
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::uint16_t maxDestinationValue = std::numeric_limits< std::uint16_t >::max();
    // The lowest source value is clamped to 0 for every type, independent of the branch below,
    // which concerns the upper limit.
    REQUIRE( clamp_cast< std::uint16_t >( minValue ) == 0u );
    if constexpr ( reaches_max< TestType, std::uint16_t > ) {
        REQUIRE( clamp_cast< std::uint16_t >( maxValue ) == maxDestinationValue );
    } else {
        REQUIRE( clamp_cast< std::uint16_t >( maxValue ) == static_cast< std::uint16_t >( maxValue ) );
    }
}

// Among these sources only std::int64_t goes past 4294967295. The maximum of std::int32_t,
// 2147483647, fits and must be kept.
TEMPLATE_TEST_CASE( "util: Clamp cast from any signed type to std::uint32_t", "[util][clamp_cast]", std::int8_t, std::int16_t, std::int32_t, std::int64_t ) {
    REQUIRE( clamp_cast< std::uint32_t >( TestType{ 0 } ) == std::uint32_t{ 0u } );
    REQUIRE( clamp_cast< std::uint32_t >( TestType{ 1 } ) == std::uint32_t{ 1u } );
    REQUIRE( clamp_cast< std::uint32_t >( TestType{ 42 } ) == std::uint32_t{ 42u } );
    REQUIRE( clamp_cast< std::uint32_t >( TestType{ -1 } ) == std::uint32_t{ 0u } );
    REQUIRE( clamp_cast< std::uint32_t >( TestType{ -42 } ) == std::uint32_t{ 0u } );
    constexpr TestType minValue = std::numeric_limits< TestType >::min();
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::uint32_t maxDestinationValue = std::numeric_limits< std::uint32_t >::max();
    REQUIRE( clamp_cast< std::uint32_t >( minValue ) == 0u );
    if constexpr ( reaches_max< TestType, std::uint32_t > ) {
        REQUIRE( clamp_cast< std::uint32_t >( maxValue ) == maxDestinationValue );
    } else {
        REQUIRE( clamp_cast< std::uint32_t >( maxValue ) == static_cast< std::uint32_t >( maxValue ) );
    }
}

// No signed source reaches the target's maximum, so the upper side needs no clamping and no
// branch. The lower side still does: every negative value must become 0 and not wrap to a huge
// number.
TEMPLATE_TEST_CASE( "util: Clamp cast from any signed type to std::uint64_t", "[util][clamp_cast]", std::int8_t, std::int16_t, std::int32_t, std::int64_t ) {
    REQUIRE( clamp_cast< std::uint64_t >( TestType{ 0 } ) == std::uint64_t{ 0u } );
    REQUIRE( clamp_cast< std::uint64_t >( TestType{ 1 } ) == std::uint64_t{ 1u } );
    REQUIRE( clamp_cast< std::uint64_t >( TestType{ 42 } ) == std::uint64_t{ 42u } );
    REQUIRE( clamp_cast< std::uint64_t >( TestType{ -1 } ) == std::uint64_t{ 0u } );
    REQUIRE( clamp_cast< std::uint64_t >( TestType{ -42 } ) == std::uint64_t{ 0u } );
    constexpr TestType minValue = std::numeric_limits< TestType >::min();
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    REQUIRE( clamp_cast< std::uint64_t >( minValue ) == 0u );
    REQUIRE( clamp_cast< std::uint64_t >( maxValue ) == static_cast< std::uint64_t >( maxValue ) );
}

// Even the narrowest source, std::uint8_t, ends at 255, above the target's 127. So each run
// expects the limit and no branch is needed.
TEMPLATE_TEST_CASE( "util: Clamp cast from any unsigned type to std::int8_t", "[util][clamp_cast]", std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t ) {
    REQUIRE( clamp_cast< std::int8_t >( TestType{ 0u } ) == std::int8_t{ 0 } );
    REQUIRE( clamp_cast< std::int8_t >( TestType{ 1u } ) == std::int8_t{ 1 } );
    REQUIRE( clamp_cast< std::int8_t >( TestType{ 42u } ) == std::int8_t{ 42 } );
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    // Conversion without clamping would give -1 here, since all the low eight bits of the maximum
    // are set.
    REQUIRE( clamp_cast< std::int8_t >( maxValue ) == std::numeric_limits< std::int8_t >::max() );
}

// std::uint8_t ends at 255 and is kept. std::uint16_t has the target's width but ends at 65535, so
// it must be clamped to 32767, like the wider types.
TEMPLATE_TEST_CASE( "util: Clamp cast from any unsigned type to std::int16_t", "[util][clamp_cast]", std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t ) {
    REQUIRE( clamp_cast< std::int16_t >( TestType{ 0u } ) == std::int16_t{ 0 } );
    REQUIRE( clamp_cast< std::int16_t >( TestType{ 1u } ) == std::int16_t{ 1 } );
    REQUIRE( clamp_cast< std::int16_t >( TestType{ 42u } ) == std::int16_t{ 42 } );
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::int16_t maxDestinationValue = std::numeric_limits< std::int16_t >::max();
    // reaches_max compares both maxima as std::uintmax_t, so the sign of the target type does not
    // disturb the comparison.
    if constexpr ( reaches_max< TestType, std::int16_t > ) {
        REQUIRE( clamp_cast< std::int16_t >( maxValue ) == maxDestinationValue );
    } else {
        REQUIRE( clamp_cast< std::int16_t >( maxValue ) == maxValue );
    }
}

// Sources of up to 16 bits fit completely. From std::uint32_t on the maximum is too large:
// 4294967295 must become 2147483647.
TEMPLATE_TEST_CASE( "util: Clamp cast from any unsigned type to std::int32_t", "[util][clamp_cast]", std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t ) {
    REQUIRE( clamp_cast< std::int32_t >( TestType{ 0u } ) == std::int32_t{ 0 } );
    REQUIRE( clamp_cast< std::int32_t >( TestType{ 1u } ) == std::int32_t{ 1 } );
    REQUIRE( clamp_cast< std::int32_t >( TestType{ 42u } ) == std::int32_t{ 42 } );
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::int32_t maxDestinationValue = std::numeric_limits< std::int32_t >::max();
    if constexpr ( reaches_max< TestType, std::int32_t > ) {
        REQUIRE( clamp_cast< std::int32_t >( maxValue ) == maxDestinationValue );
    } else {
        REQUIRE( clamp_cast< std::int32_t >( maxValue ) == maxValue );
    }
}

// std::uint64_t is the one source that can exceed the target; its maximum, 2^64 - 1, must become
// 2^63 - 1. The others take the second branch and keep theirs.
TEMPLATE_TEST_CASE( "util: Clamp cast from any unsigned type to std::int64_t", "[util][clamp_cast]", std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t ) {
    REQUIRE( clamp_cast< std::int64_t >( TestType{ 0u } ) == std::int64_t{ 0 } );
    REQUIRE( clamp_cast< std::int64_t >( TestType{ 1u } ) == std::int64_t{ 1 } );
    REQUIRE( clamp_cast< std::int64_t >( TestType{ 42u } ) == std::int64_t{ 42 } );
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::int64_t maxDestinationValue = std::numeric_limits< std::int64_t >::max();
    if constexpr ( reaches_max< TestType, std::int64_t > ) {
        REQUIRE( clamp_cast< std::int64_t >( maxValue ) == maxDestinationValue );
    } else {
        REQUIRE( clamp_cast< std::int64_t >( maxValue ) == maxValue );
    }
}

// With a signed target, negative values that fit must be kept, unlike in the casts to unsigned
// types, where they become 0.
TEMPLATE_TEST_CASE( "util: Clamp cast from any signed type to std::int8_t", "[util][clamp_cast]", std::int8_t, std::int16_t, std::int32_t, std::int64_t ) {
    REQUIRE( clamp_cast< std::int8_t >( TestType{ 0 } ) == std::int8_t{ 0 } );
    REQUIRE( clamp_cast< std::int8_t >( TestType{ 1 } ) == std::int8_t{ 1 } );
    REQUIRE( clamp_cast< std::int8_t >( TestType{ 42 } ) == std::int8_t{ 42 } );
    REQUIRE( clamp_cast< std::int8_t >( TestType{ -1 } ) == std::int8_t{ -1 } );
    REQUIRE( clamp_cast< std::int8_t >( TestType{ -42 } ) == std::int8_t{ -42 } );
    constexpr TestType minValue = std::numeric_limits< TestType >::min();
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    // For std::int8_t both limits are simply its own values. A wider source is clamped on each
    // side: -32768 from std::int16_t becomes -128, and 32767 becomes 127.
    REQUIRE( clamp_cast< std::int8_t >( minValue ) == std::numeric_limits< std::int8_t >::min() );
    REQUIRE( clamp_cast< std::int8_t >( maxValue ) == std::numeric_limits< std::int8_t >::max() );
}

// std::int8_t fits completely and keeps -128 and 127; std::int16_t meets both limits exactly, and
// the wider types are clamped to -32768 and 32767.
TEMPLATE_TEST_CASE( "util: Clamp cast from any signed type to std::int16_t", "[util][clamp_cast]", std::int8_t, std::int16_t, std::int32_t, std::int64_t ) {
    REQUIRE( clamp_cast< std::int16_t >( TestType{ 0 } ) == std::int16_t{ 0 } );
    REQUIRE( clamp_cast< std::int16_t >( TestType{ 1 } ) == std::int16_t{ 1 } );
    REQUIRE( clamp_cast< std::int16_t >( TestType{ 42 } ) == std::int16_t{ 42 } );
    REQUIRE( clamp_cast< std::int16_t >( TestType{ -1 } ) == std::int16_t{ -1 } );
    REQUIRE( clamp_cast< std::int16_t >( TestType{ -42 } ) == std::int16_t{ -42 } );
    constexpr TestType minValue = std::numeric_limits< TestType >::min();
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::int16_t minDestinationValue = std::numeric_limits< std::int16_t >::min();
    constexpr std::int16_t maxDestinationValue = std::numeric_limits< std::int16_t >::max();
    // One condition decides both limits: a signed type whose maximum reaches the target's is at
    // least as wide, so its minimum reaches the target's as well.
    if constexpr ( reaches_max< TestType, std::int16_t > ) {
        REQUIRE( clamp_cast< std::int16_t >( minValue ) == minDestinationValue );
        REQUIRE( clamp_cast< std::int16_t >( maxValue ) == maxDestinationValue );
    } else {
        REQUIRE( clamp_cast< std::int16_t >( minValue ) == minValue );
        REQUIRE( clamp_cast< std::int16_t >( maxValue ) == maxValue );
    }
}

// std::int8_t and std::int16_t keep both ends of their range. std::int32_t equals the target, and
// std::int64_t is clamped at both ends.
TEMPLATE_TEST_CASE( "util: Clamp cast from any signed type to std::int32_t", "[util][clamp_cast]", std::int8_t, std::int16_t, std::int32_t, std::int64_t ) {
    REQUIRE( clamp_cast< std::int32_t >( TestType{ 0 } ) == std::int32_t{ 0 } );
    REQUIRE( clamp_cast< std::int32_t >( TestType{ 1 } ) == std::int32_t{ 1 } );
    REQUIRE( clamp_cast< std::int32_t >( TestType{ 42 } ) == std::int32_t{ 42 } );
    REQUIRE( clamp_cast< std::int32_t >( TestType{ -1 } ) == std::int32_t{ -1 } );
    REQUIRE( clamp_cast< std::int32_t >( TestType{ -42 } ) == std::int32_t{ -42 } );
    constexpr TestType minValue = std::numeric_limits< TestType >::min();
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::int32_t minDestinationValue = std::numeric_limits< std::int32_t >::min();
    constexpr std::int32_t maxDestinationValue = std::numeric_limits< std::int32_t >::max();
    if constexpr ( reaches_max< TestType, std::int32_t > ) {
        REQUIRE( clamp_cast< std::int32_t >( minValue ) == minDestinationValue );
        REQUIRE( clamp_cast< std::int32_t >( maxValue ) == maxDestinationValue );
    } else {
        REQUIRE( clamp_cast< std::int32_t >( minValue ) == minValue );
        REQUIRE( clamp_cast< std::int32_t >( maxValue ) == maxValue );
    }
}

// Every signed source fits into the target, so no value may change, whether negative or positive.
TEMPLATE_TEST_CASE( "util: Clamp cast from std::int64_t to std::int64_t", "[util][clamp_cast]", std::int8_t, std::int16_t, std::int32_t, std::int64_t ) {
    REQUIRE( clamp_cast< std::int64_t >( TestType{ 0 } ) == std::int64_t{ 0 } );
    REQUIRE( clamp_cast< std::int64_t >( TestType{ 1 } ) == std::int64_t{ 1 } );
    REQUIRE( clamp_cast< std::int64_t >( TestType{ 42 } ) == std::int64_t{ 42 } );
    REQUIRE( clamp_cast< std::int64_t >( TestType{ -1 } ) == std::int64_t{ -1 } );
    REQUIRE( clamp_cast< std::int64_t >( TestType{ -42 } ) == std::int64_t{ -42 } );
    constexpr TestType minValue = std::numeric_limits< TestType >::min();
    constexpr TestType maxValue = std::numeric_limits< TestType >::max();
    constexpr std::int64_t maxDestinationValue = std::numeric_limits< std::int64_t >::max();
    // Needs no branch, as the lowest value of each source exists in the target.
    REQUIRE( clamp_cast< std::int64_t >( minValue ) == minValue );
    // The branch is taken for std::int64_t alone, where both maxima are the same number; either
    // way the maximum must come back unchanged.
    if constexpr ( reaches_max< TestType, std::int64_t > ) {
        REQUIRE( clamp_cast< std::int64_t >( maxValue ) == maxDestinationValue );
    } else {
        REQUIRE( clamp_cast< std::int64_t >( maxValue ) == maxValue );
    }
}
