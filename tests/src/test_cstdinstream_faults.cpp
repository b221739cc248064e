/*
 * Reads and compresses through standard input streams where they behave unlike plain files: with
 * exceptions enabled, and when a seek goes beyond the data. For reading, the same bytes are opened
 * once from a buffer and once from a stream, and the two readers must agree. Where exceptions are
 * enabled, the stream's mask must also be the same after use as before.
 */
#include <catch2/catch.hpp>

#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolcompressor.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

struct StreamedArchive {
    const char* extension;
    // A reference, so the copies that GENERATE hands out still refer to the same format object.
    const ZolInFormat& format;
};

const fs::path single_file_dir = test_archives_dir / "extraction" / "single_file";

// With eofbit in the mask, even running into the end of the data throws from the stream itself.
constexpr std::ios::iostate kEveryException = std::ios::failbit | std::ios::badbit | std::ios::eofbit;

std::vector< byte_t > first_item_of( const ZolArchiveReader& reader ) {
    std::vector< byte_t > content;
    reader.extractTo( content, 0 );
    return content;
}

} // namespace

TEST_CASE( "CStdInStream: A stream with exceptions enabled reads as any other input and keeps its mask",
           "[cstdinstream]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto archive = GENERATE( as< StreamedArchive >(),
                                   StreamedArchive{ "gz", ZolFormat::GZip },
                                   StreamedArchive{ "tar", ZolFormat::Tar },
                                   StreamedArchive{ "lzh", ZolFormat::Lzh },
                                   StreamedArchive{ "bz2", ZolFormat::BZip2 },
                                   StreamedArchive{ "xz", ZolFormat::Xz },
                                   StreamedArchive{ "lzma", ZolFormat::Lzma },
                                   StreamedArchive{ "7z", ZolFormat::SevenZip },
                                   StreamedArchive{ "zip", ZolFormat::Zip } );

    DYNAMIC_SECTION( "Archive: clouds.jpg." << archive.extension ) {
        const fs::path path = single_file_dir / ( std::string{ "clouds.jpg." } + archive.extension );
        const std::vector< byte_t > bytes = read_file_bytes( path );
        const ZolArchiveReader fromBuffer{ lib, bytes, archive.format };

        std::ifstream stream{ path, std::ios::binary };
        // Set after opening: had the open failed, this call would throw at once, because failbit
        // would already be set.
        stream.exceptions( kEveryException );
        const ZolArchiveReader fromStream{ lib, stream, archive.format };
        REQUIRE( fromStream.itemsCount() == 1 );
        REQUIRE( first_item_of( fromStream ) == first_item_of( fromBuffer ) );
        fromStream.test();
        // Checked while fromStream is still alive, so the mask has to be back after the calls and
        // not just once the reader is destroyed.
        REQUIRE( stream.exceptions() == kEveryException );
    }
}

TEST_CASE( "CStdInStream: A stream with exceptions enabled can be compressed", "[cstdinstream]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const std::string text( 100000, 'z' );
    std::istringstream input{ text };
    input.exceptions( kEveryException );

    std::vector< byte_t > archive;
    const ZolStreamCompressor compressor{ lib, ZolFormat::GZip };
    // Compressing consumes all 100000 characters, so the input runs into its end, which the mask
    // would turn into an exception.
    compressor.compressFile( input, archive, "z.txt" );
    REQUIRE( input.exceptions() == kEveryException );

    const ZolArchiveReader reader{ lib, archive, ZolFormat::GZip };
    REQUIRE( first_item_of( reader ) == std::vector< byte_t >( text.begin(), text.end() ) );
}

TEST_CASE( "CStdInStream: A seek past the end of a string stream is allowed, as on a file", "[cstdinstream]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto archive = GENERATE( as< StreamedArchive >(),
                                   StreamedArchive{ "tar", ZolFormat::Tar },
                                   StreamedArchive{ "lzh", ZolFormat::Lzh } );

    DYNAMIC_SECTION( "Archive: clouds.jpg." << archive.extension << " cut in half" ) {
        std::vector< byte_t > bytes = read_file_bytes( single_file_dir / ( std::string{ "clouds.jpg." } + archive.extension ) );
        // Tar and lzh put an item's header before its data. With half the file gone the header
        // still announces the full size, so skipping over the data leads past the end of the
        // stream.
        bytes.resize( bytes.size() / 2 );
        const ZolArchiveReader fromBuffer{ lib, bytes, archive.format };

        std::istringstream stream{ std::string( bytes.begin(), bytes.end() ) };
        const ZolArchiveReader fromStream{ lib, stream, archive.format };
        REQUIRE( fromStream.itemsCount() == fromBuffer.itemsCount() );
        REQUIRE( fromStream.items()[ 0 ].path() == fromBuffer.items()[ 0 ].path() );
        REQUIRE( fromStream.items()[ 0 ].size() == fromBuffer.items()[ 0 ].size() );
    }
}
