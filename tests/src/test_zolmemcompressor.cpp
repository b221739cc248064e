/*
 * Compresses a text held in memory and checks the resulting archive from two sides, with the
 * command-line tool and by reading it back through the library. Whatever the output target, the
 * archive ends up at one path on disk, so a single set of checks serves all three targets.
 */
#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolcompressor.hpp>
#include <zolta/zoltalibrary.hpp>

#include <sstream>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

TEST_CASE( "ZolMemCompressor: Compressing a buffer in every writable format, to a file, a buffer and a stream",
           "[zolmemcompressor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // Each format is combined with each of the three sections below, and every run gets its own
    // scratch directory and compressor.
    auto testFormat = GENERATE( from_range( all_writable_formats() ) );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_zolmemcompressor" };
        const std::string content = sample_text();
        const fs::path archive = scratch.path() / ( std::string{ "out" } + testFormat.format.extension() );
        const ZolMemCompressor compressor{ lib, testFormat.format };

        SECTION( "To a file" ) {
            const std::vector< byte_t > input( content.begin(), content.end() );
            compressor.compressFile( input, to_tstring( archive ), "text.txt" );
        }
        SECTION( "To a buffer" ) {
            const std::vector< byte_t > input( content.begin(), content.end() );
            std::vector< byte_t > outBuffer;
            compressor.compressFile( input, outBuffer, "text.txt" );
            // The command-line checks need a file, so the buffer is saved first. Building the
            // string from iterators keeps zero bytes, which binary archives may contain.
            write_text_file( archive, std::string( outBuffer.begin(), outBuffer.end() ) );
        }
        SECTION( "To a stream" ) {
            const std::vector< byte_t > input( content.begin(), content.end() );
            std::ostringstream outStream;
            compressor.compressFile( input, outStream, "text.txt" );
            write_text_file( archive, outStream.str() );
        }

        REQUIRE( cli_tests_ok( archive ) );
        REQUIRE( contents_of( archive, scratch.path() / "x" ) == std::vector< std::string >{ content } );
        const auto readBack = library_read_back( lib, archive, testFormat.format );
        REQUIRE( readBack.size() == 1u );
        REQUIRE( readBack.begin()->second == content );
        // The stored name is checked only for formats that can hold multiple files; the others are
        // still covered by the content checks above.
        if ( testFormat.format.hasFeature( ZolFormatFeature::MultipleFiles ) ) {
            REQUIRE( cli_item_values( archive, "Path" ) == std::vector< std::string >{ "text.txt" } );
        }
    }
}

TEST_CASE( "ZolMemCompressor: Without a name the item takes the output file's name", "[zolmemcompressor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolmemcompressor" };
    const std::string content = sample_text();
    const std::vector< byte_t > input( content.begin(), content.end() );
    const ZolMemCompressor compressor{ lib, ZolFormat::SevenZip };
    const fs::path archive = scratch.path() / "notes.txt.7z";
    // With no name argument, only the last extension of the output file is dropped: notes.txt.7z
    // gives notes.txt, not notes.
    compressor.compressFile( input, to_tstring( archive ) );
    REQUIRE( cli_item_values( archive, "Path" ) == std::vector< std::string >{ "notes.txt" } );
}
