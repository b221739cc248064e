/*
 * Checks CBufferOutStream against a simple model of a growing byte buffer. Each case seeks, writes
 * a patterned piece through the stream and applies the same piece to an expected vector, then
 * compares the two as a whole. The cases vary piece size, reserved room, gaps and overlaps to
 * reach the different ways of placing data. A second check moves a used stream to another buffer
 * with restart.
 */
#include <catch2/catch.hpp>

#include "internal/cbufferoutstream.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace zolta;

namespace {

struct WriteStep {
    std::uint64_t position; // where the piece is written
    std::size_t size;
};

struct WriteCase {
    const char* description;
    // Capacity given to the buffer before the first write; its size still starts at zero.
    std::size_t reserved;
    std::vector< WriteStep > steps;
};

// Large pieces, or any into large room, take the path that makes the destination's pages
// present first.
constexpr std::size_t kLarge = 300000;

std::vector< byte_t > piece_of( std::size_t size, std::size_t seed ) {
    std::vector< byte_t > piece( size );
    for ( std::size_t index = 0; index < size; ++index ) {
        // The pattern repeats after 251 bytes, so data shifted by a 4096-byte page does not match.
        // The seed moves the values by 7 for each piece: the first byte is 8 for seed 1 and 15 for
        // seed 2, which tells an overwrite from older data.
        piece[ index ] = static_cast< byte_t >( ( index * 31 + seed * 7 + 1 ) % 251 );
    }
    return piece;
}

// What the writes must leave: a gap before a piece reads as zeros, later pieces overwrite.
void apply( std::vector< byte_t >& expected, const WriteStep& step, const std::vector< byte_t >& piece ) {
    const auto position = static_cast< std::size_t >( step.position );
    // Grows but never shrinks: 50 bytes written at 100 leave a 300000-byte buffer at its size.
    // After 100 bytes, a piece at 5000 makes resize fill 100 to 4999 with zeros.
    if ( expected.size() < position + piece.size() ) {
        expected.resize( position + piece.size() );
    }
    std::copy( piece.begin(), piece.end(), expected.begin() + static_cast< std::ptrdiff_t >( position ) );
}

} // namespace

TEST_CASE( "CBufferOutStream: Writes keep every byte where it was written", "[cbufferoutstream]" ) {
    // In the overlap case the second piece starts at 299000, so the result has 599000 bytes. In
    // the last case the second piece ends at 80000, beyond the 70000 reserved, so the storage has
    // to move with the earlier bytes intact.
    const WriteCase cases[] = {
        { "small pieces in turn", 0, { { 0, 10 }, { 10, 5 }, { 15, 1 } } },
        { "a large piece into reserved room", kLarge, { { 0, kLarge } } },
        { "large pieces growing the buffer", 0, { { 0, kLarge }, { kLarge, kLarge }, { 2 * kLarge, 17 } } },
        { "a large piece past the end leaves zeros before it", 0, { { 0, 100 }, { 5000, kLarge } } },
        { "overwriting the end and going on", kLarge, { { 0, kLarge }, { kLarge - 1000, kLarge } } },
        { "overwriting inside", 0, { { 0, kLarge }, { 100, 50 } } },
        { "small pieces into large reserved room", kLarge, { { 0, 16384 }, { 16384, 16384 }, { 32768, 5 } } },
        { "small pieces past the reserved room, which moves",
          70000,
          { { 0, 40000 }, { 40000, 40000 }, { 80000, 40000 }, { 10, 20 } } },
    };
    for ( const auto& writeCase : cases ) {
        SECTION( writeCase.description ) {
            // The stream writes into this very vector, so it is declared first and outlives the
            // stream.
            std::vector< byte_t > buffer;
            buffer.reserve( writeCase.reserved );
            std::vector< byte_t > expected;
            const auto stream = make_com< CBufferOutStream >( buffer );
            std::size_t seed = 0;
            for ( const auto& step : writeCase.steps ) {
                const auto piece = piece_of( step.size, ++seed );
                UInt64 newPosition = 0;
                REQUIRE( stream->Seek( static_cast< Int64 >( step.position ), STREAM_SEEK_SET, &newPosition ) == S_OK );
                UInt32 processed = 0;
                REQUIRE( stream->Write( piece.data(), static_cast< UInt32 >( piece.size() ), &processed ) == S_OK );
                REQUIRE( processed == piece.size() );
                apply( expected, step, piece );
            }
            // Vector equality includes the size, so surplus bytes at the end fail as well.
            REQUIRE( buffer == expected );
        }
    }
}

TEST_CASE( "CBufferOutStream: A restarted stream writes into the new buffer from its start", "[cbufferoutstream]" ) {
    std::vector< byte_t > first;
    // Filled beforehand to show that restart keeps the contents: two bytes are overwritten and two
    // nines remain.
    std::vector< byte_t > second( 4, byte_t{ 9 } );
    const auto stream = make_com< CBufferOutStream >( first );
    const auto piece = piece_of( kLarge, 1 );
    UInt32 processed = 0;
    REQUIRE( stream->Write( piece.data(), static_cast< UInt32 >( piece.size() ), &processed ) == S_OK );
    // Must also reset the position, which stands at 300000 after the first write.
    stream->restart( second );
    REQUIRE( stream->Write( piece.data(), 2, &processed ) == S_OK );
    REQUIRE( first == piece );
    REQUIRE( second == std::vector< byte_t >{ piece[ 0 ], piece[ 1 ], 9, 9 } );
    UInt64 end = 0;
    REQUIRE( stream->Seek( 0, STREAM_SEEK_END, &end ) == S_OK );
    // The end is that of the second buffer, neither the two bytes written nor the length of the
    // first.
    REQUIRE( end == 4 );
}
