/*
 * Compresses small input trees from disk with ZolFileCompressor and compares the result with exact
 * names and contents. The cases that succeed first ask cli_tests_ok to accept the archive, then
 * compare the map from cli_extract, in which a folder is a path with empty text. The other two
 * cases cover refusals and check that no archive is left behind. Each run builds its own
 * ScratchDirectory and, where the case needs input, writes the tree again before compressing.
 */
#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolexception.hpp>
#include <zolta/zolfilecompressor.hpp>
#include <zolta/zoltalibrary.hpp>

#include <map>
#include <string>

using namespace zolta;
using namespace zolta::test;

namespace {

using Contents = std::map< std::string, std::string >;

// input/ with two files at the top and one two folders down.
void make_input_tree( const fs::path& root ) {
    // One call makes input, docs and old. It has to come before the writes, as opening a file for
    // writing makes no folders.
    fs::create_directories( root / "input" / "docs" / "old" );
    write_text_file( root / "input" / "readme.txt", "read me first\n" );
    write_text_file( root / "input" / "data.csv", "a;b;c\n1;2;3\n" );
    write_text_file( root / "input" / "docs" / "old" / "letter.txt", std::string( 5000, 'x' ) );
}

} // namespace

TEST_CASE( "ZolFileCompressor: Compressing a single file in every writable format", "[zolfilecompressor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testFormat = GENERATE( from_range( all_writable_formats() ) );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_zolfilecompressor" };
        make_input_tree( scratch.path() );
        // With the extension ".gz" this gives "readme.txt.gz", whose stem is again "readme.txt".
        // One expected map therefore serves both the formats that store a name and those that do
        // not.
        const fs::path archive = scratch.path() / ( std::string{ "readme.txt" } + testFormat.format.extension() );
        const ZolFileCompressor compressor{ lib, testFormat.format };
        compressor.compressFile( to_tstring( scratch.path() / "input" / "readme.txt" ), to_tstring( archive ) );

        REQUIRE( cli_tests_ok( archive ) );
        // The file keeps only its own name; formats without names take the archive's stem.
        REQUIRE( cli_extract( archive, scratch.path() / "x" ) == Contents{ { "readme.txt", "read me first\n" } } );
        // Only the number of items and the content are checked here; the name under which the
        // library lists the item is left open.
        const Contents readBack = library_read_back( lib, archive, testFormat.format );
        REQUIRE( readBack.size() == 1u );
        REQUIRE( readBack.begin()->second == "read me first\n" );
    }
}

TEST_CASE( "ZolFileCompressor: Compressing directories, filtered files and file lists", "[zolfilecompressor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testFormat = GENERATE( as< WritableFormat >(),
                                WritableFormat{ "7Z", ZolFormat::SevenZip },
                                WritableFormat{ "ZIP", ZolFormat::Zip },
                                WritableFormat{ "TAR", ZolFormat::Tar },
                                WritableFormat{ "WIM", ZolFormat::Wim } );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_zolfilecompressor" };
        make_input_tree( scratch.path() );
        // The inputs below are relative ("input"), so they are found only while the scratch folder
        // is the working directory. Being declared after scratch, the guard is destroyed before
        // it.
        const WorkingDirectoryGuard guard{ scratch.path() };
        const fs::path archive = scratch.path() / ( std::string{ "out" } + testFormat.format.extension() );
        const ZolFileCompressor compressor{ lib, testFormat.format };

        SECTION( "A whole directory" ) {
            compressor.compressDirectory( "input", to_tstring( archive ) );
            REQUIRE( cli_tests_ok( archive ) );
            // Two readers must agree on the archive, yet both could miss the same item, so the
            // next check spells out the tree. It extracts to "y" to keep clear of the files
            // already in "x".
            REQUIRE( library_read_back( lib, archive, testFormat.format ) == cli_extract( archive, scratch.path() / "x" ) );
            REQUIRE( cli_extract( archive, scratch.path() / "y" ) ==
                     Contents{ { "input", "" },
                               { "input/readme.txt", "read me first\n" },
                               { "input/data.csv", "a;b;c\n1;2;3\n" },
                               { "input/docs", "" },
                               { "input/docs/old", "" },
                               { "input/docs/old/letter.txt", std::string( 5000, 'x' ) } } );
        }
        SECTION( "The files matching a filter, at every depth" ) {
            // The fourth argument is left at its default, which descends into subfolders:
            // letter.txt is found two levels down, while data.csv fails the filter.
            compressor.compressFiles( "input", "*.txt", to_tstring( archive ) );
            REQUIRE( cli_tests_ok( archive ) );
            // The folders are made by the extraction, as the files' parents.
            REQUIRE( cli_extract( archive, scratch.path() / "x" ) ==
                     Contents{ { "input", "" },
                               { "input/readme.txt", "read me first\n" },
                               { "input/docs", "" },
                               { "input/docs/old", "" },
                               { "input/docs/old/letter.txt", std::string( 5000, 'x' ) } } );
        }
        SECTION( "The files matching a filter, at the top only" ) {
            compressor.compressFiles( "input", "*.txt", to_tstring( archive ), false );
            REQUIRE( cli_tests_ok( archive ) );
            REQUIRE( cli_extract( archive, scratch.path() / "x" ) ==
                     Contents{ { "input", "" }, { "input/readme.txt", "read me first\n" } } );
        }
        SECTION( "A list of files and folders" ) {
            // A listed folder brings everything below it and a listed file only itself, so
            // readme.txt stays out. Stored paths keep the "input/" they were given with.
            compressor.compressFiles( { "input/data.csv", "input/docs" }, to_tstring( archive ) );
            REQUIRE( cli_tests_ok( archive ) );
            REQUIRE( cli_extract( archive, scratch.path() / "x" ) ==
                     Contents{ { "input", "" },
                               { "input/data.csv", "a;b;c\n1;2;3\n" },
                               { "input/docs", "" },
                               { "input/docs/old", "" },
                               { "input/docs/old/letter.txt", std::string( 5000, 'x' ) } } );
        }
    }
}

TEST_CASE( "ZolFileCompressor: A missing input fails before anything is written", "[zolfilecompressor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolfilecompressor" };
    const fs::path missing = scratch.path() / "missing.txt";
    const fs::path archive = scratch.path() / "out.7z";
    const ZolFileCompressor compressor{ lib, ZolFormat::SevenZip };

    try {
        compressor.compressFile( to_tstring( missing ), to_tstring( archive ) );
        // FAIL throws a type of Catch's own, so the handler below does not swallow it.
        FAIL( "compressing a missing file should fail" );
    } catch ( const ZolException& error ) {
        // Comparing with std::errc matches by meaning, whichever category the code belongs to.
        REQUIRE( error.code() == std::errc::no_such_file_or_directory );
        REQUIRE( error.failedFiles().size() == 1u );
        REQUIRE( error.failedFiles().front().first == to_tstring( missing ) );
    }
    // No input tree was made here, so an empty folder rules out a temporary file as well as
    // out.7z.
    REQUIRE( fs::is_empty( scratch.path() ) );
}

TEST_CASE( "ZolFileCompressor: Single-file formats refuse a directory", "[zolfilecompressor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolfilecompressor" };
    make_input_tree( scratch.path() );
    const ZolFileCompressor compressor{ lib, ZolFormat::GZip };
    REQUIRE_THROWS_AS( compressor.compressDirectory( to_tstring( scratch.path() / "input" ),
                                                     to_tstring( scratch.path() / "out.gz" ) ),
                       ZolException );
    REQUIRE_FALSE( fs::exists( scratch.path() / "out.gz" ) );
}
