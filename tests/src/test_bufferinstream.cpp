/*
 * Checks reading, seeking, size and interface lookup of CBufferInStream, mostly over one shared
 * ten-byte buffer. Reads advance a position that seeks may also place beyond the end, where reads
 * succeed with zero bytes. The seek table pairs a starting position and a move with the expected
 * result code and final position, including moves at the limits of 64-bit arithmetic. A refused
 * seek must change neither the stream's position nor the caller's output variable.
 */
#include <catch2/catch.hpp>

#include "internal/cbufferinstream.hpp"

#include <cstdint>
#include <limits>
#include <vector>

using namespace zolta;

namespace {

// The expected counts and end-relative positions below rest on these ten bytes.
const std::vector< byte_t > kBuffer{ 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j' };

struct SeekCase {
    const char* description;
    // Reached by real seeks before the move under test, so it may exceed what one signed offset
    // can express.
    std::uint64_t start;
    Int64 offset;
    UInt32 origin;
    HRESULT result;
    std::uint64_t position; // where the stream is afterwards
};

// Its magnitude does not fit into Int64, so a backward move by it cannot be worked out by simply
// negating the offset.
constexpr Int64 kMinOffset = std::numeric_limits< Int64 >::min();
constexpr Int64 kMaxOffset = std::numeric_limits< Int64 >::max();
// Two largest forward moves from 0: one below the largest 64-bit position.
constexpr std::uint64_t kLargestReachable = static_cast< std::uint64_t >( kMaxOffset ) * 2;

} // namespace

TEST_CASE( "CBufferInStream: Reading the buffer", "[cbufferinstream]" ) {
    const auto stream = make_com< CBufferInStream >( kBuffer );
    // Larger than the buffer, so a read can ask for more than there is.
    std::vector< byte_t > data( 16, 0 );
    UInt32 processed = 0;

    SECTION( "Reads come in order and stop at the end" ) {
        REQUIRE( stream->Read( data.data(), 4, &processed ) == S_OK );
        REQUIRE( processed == 4 );
        REQUIRE( std::vector< byte_t >( data.begin(), data.begin() + 4 ) == std::vector< byte_t >{ 'a', 'b', 'c', 'd' } );

        // Four of ten bytes are gone, so a request for 16 is cut to the remaining 6 and still
        // succeeds.
        REQUIRE( stream->Read( data.data(), 16, &processed ) == S_OK );
        REQUIRE( processed == 6 );
        REQUIRE( std::vector< byte_t >( data.begin(), data.begin() + 6 ) ==
                 std::vector< byte_t >{ 'e', 'f', 'g', 'h', 'i', 'j' } );

        // The end is signalled by a count of zero together with S_OK, not by an error code.
        REQUIRE( stream->Read( data.data(), 16, &processed ) == S_OK );
        REQUIRE( processed == 0 );
    }

    SECTION( "A read beyond the end gives nothing" ) {
        // Seeking past the end is allowed. The read must then treat the remainder as zero, since
        // an unsigned 10 - 100 would wrap to a huge count.
        REQUIRE( stream->Seek( 100, STREAM_SEEK_SET, nullptr ) == S_OK );
        REQUIRE( stream->Read( data.data(), 16, &processed ) == S_OK );
        REQUIRE( processed == 0 );
    }

    SECTION( "The processed count is optional" ) {
        REQUIRE( stream->Read( data.data(), 2, nullptr ) == S_OK );
        // Getting 'c' shows that the read without a count still moved the position by two.
        REQUIRE( stream->Read( data.data(), 1, &processed ) == S_OK );
        REQUIRE( data[ 0 ] == 'c' );
    }

    SECTION( "An empty buffer reads as empty" ) {
        const std::vector< byte_t > empty;
        const auto emptyStream = make_com< CBufferInStream >( empty );
        REQUIRE( emptyStream->Read( data.data(), 16, &processed ) == S_OK );
        REQUIRE( processed == 0 );
        // Starts at a wrong value, so the zero below must have been written by GetSize.
        UInt64 size = 1;
        REQUIRE( emptyStream->GetSize( &size ) == S_OK );
        REQUIRE( size == 0 );
    }
}

TEST_CASE( "CBufferInStream: Seeking", "[cbufferinstream]" ) {
    // End-relative moves count from 10: -10 lands on 0, while -11 is refused and leaves the stream
    // at 2. kLargestReachable is 2^64 - 2, so one step forward still fits at 2^64 - 1 and two
    // steps overflow. Origins 0, 1 and 2 are the known ones, which makes 3 invalid.
    const auto seekCase = GENERATE( values< SeekCase >( {
        { "from the start", 0, 3, STREAM_SEEK_SET, S_OK, 3 },
        { "from the start beyond the end", 0, 25, STREAM_SEEK_SET, S_OK, 25 },
        { "from the start before it", 5, -1, STREAM_SEEK_SET, HRESULT_WIN32_ERROR_NEGATIVE_SEEK, 5 },
        { "forward from the current position", 4, 3, STREAM_SEEK_CUR, S_OK, 7 },
        { "back from the current position", 4, -4, STREAM_SEEK_CUR, S_OK, 0 },
        { "back before the start", 4, -5, STREAM_SEEK_CUR, HRESULT_WIN32_ERROR_NEGATIVE_SEEK, 4 },
        { "back by the smallest offset", 4, kMinOffset, STREAM_SEEK_CUR, HRESULT_WIN32_ERROR_NEGATIVE_SEEK, 4 },
        { "forward past the largest position", kLargestReachable, 2, STREAM_SEEK_CUR, E_INVALIDARG, kLargestReachable },
        { "forward to the largest position", kLargestReachable, 1, STREAM_SEEK_CUR, S_OK, kLargestReachable + 1 },
        { "to the end", 2, 0, STREAM_SEEK_END, S_OK, 10 },
        { "back from the end", 2, -10, STREAM_SEEK_END, S_OK, 0 },
        { "back from the end before the start", 2, -11, STREAM_SEEK_END, HRESULT_WIN32_ERROR_NEGATIVE_SEEK, 2 },
        { "with an unknown origin", 2, 0, 3, STG_E_INVALIDFUNCTION, 2 },
    } ) );

    DYNAMIC_SECTION( "Seeking " << seekCase.description ) {
        const auto stream = make_com< CBufferInStream >( kBuffer );
        UInt64 position = 0;
        // A start above kMaxOffset is split into two moves: kLargestReachable takes kMaxOffset
        // twice. For a start of 5, the first move is 5 and the second is 0.
        const Int64 firstMove = seekCase.start > static_cast< std::uint64_t >( kMaxOffset )
                                ? kMaxOffset : static_cast< Int64 >( seekCase.start );
        REQUIRE( stream->Seek( firstMove, STREAM_SEEK_SET, &position ) == S_OK );
        REQUIRE( stream->Seek( static_cast< Int64 >( seekCase.start - static_cast< std::uint64_t >( firstMove ) ),
                               STREAM_SEEK_CUR, &position ) == S_OK );
        REQUIRE( position == seekCase.start );

        // A marker value that no row expects as a position, so a write on failure would show.
        position = 12345;
        REQUIRE( stream->Seek( seekCase.offset, seekCase.origin, &position ) == seekCase.result );
        if ( seekCase.result == S_OK ) {
            REQUIRE( position == seekCase.position );
        } else {
            REQUIRE( position == 12345 ); // untouched on failure
        }

        // The stream's own position, seen through a zero move.
        REQUIRE( stream->Seek( 0, STREAM_SEEK_CUR, &position ) == S_OK );
        // For a refused move the table repeats the start here, so this also proves that the stream
        // stayed where it was.
        REQUIRE( position == seekCase.position );
    }
}

TEST_CASE( "CBufferInStream: Size and interfaces", "[cbufferinstream]" ) {
    const auto stream = make_com< CBufferInStream >( kBuffer );

    UInt64 size = 0;
    REQUIRE( stream->GetSize( &size ) == S_OK );
    REQUIRE( size == kBuffer.size() );
    REQUIRE( stream->GetSize( nullptr ) == E_POINTER );

    ComPtr< IStreamGetSize > sizeInterface;
    // A successful lookup adds a reference to the same object, which the ComPtr holds until the
    // end of the test.
    REQUIRE( stream.queryInterface( sizeInterface ) == S_OK );
    REQUIRE( sizeInterface->GetSize( &size ) == S_OK );
    ComPtr< ISequentialInStream > sequential;
    REQUIRE( stream.queryInterface( sequential ) == S_OK );
    ComPtr< IUnknown > unknown;
    REQUIRE( stream.queryInterface( unknown ) == S_OK );

    ComPtr< IOutStream > notImplemented;
    // A failed lookup must leave the pointer empty and add no reference, or the count below would
    // be off.
    REQUIRE( stream.queryInterface( notImplemented ) == E_NOINTERFACE );
    REQUIRE_FALSE( notImplemented );

    // Four holders now: the stream's own and the three interfaces.
    REQUIRE( stream->AddRef() == 5 );
    // Balances the manual AddRef, which no ComPtr owns; without it the object would never reach
    // zero.
    REQUIRE( stream->Release() == 4 );
}
