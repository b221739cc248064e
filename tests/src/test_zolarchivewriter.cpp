/*
 * Writes archives through ZolArchiveWriter with many formats, inputs and settings, then checks
 * what landed on disk or in memory. A typical case loads the 7-Zip library, makes a scratch
 * directory, adds inputs to a writer and calls compressTo, after which the command line helpers,
 * and in several cases the library itself, read the result back. Test data comes from a seeded
 * generator, so a case can build the expected content again instead of keeping a copy. Catch runs
 * a test case from the top for each generated value and each section, so archives, writers and
 * scratch files are made afresh on each run and cases share no state.
 */
#include <catch2/catch.hpp>

#include "file_permissions.hpp"
#include "sevenzip_cli.hpp"
#include "test_content.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zoltalibrary.hpp>

#include <map>
#include <sstream>

#include <unistd.h>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

using Contents = std::map< std::string, std::string >;

// Some text that compresses, and some bytes that do not.
std::string sample_content( std::size_t size, unsigned seed ) {
    // The same size and seed give the same text, which lets the tests call this again for the
    // expected value. Each round steps a linear congruential generator, whose unsigned overflow
    // wraps by definition, and appends either one byte from bits 8 to 15 or the 27-character
    // phrase. With seed 1 the first state is 1103527590; shifted right by 16 that is 16838, which
    // leaves 2 modulo 3, so the text begins with the phrase.
    std::string content;
    unsigned state = seed;
    while ( content.size() < size ) {
        state = state * 1103515245u + 12345u;
        content += ( state >> 16 ) % 3 == 0 ? std::string( 1, static_cast< char >( state >> 8 ) )
                                            : std::string{ "lorem ipsum dolor sit amet " };
    }
    // The last phrase can overshoot the size by up to 26 characters, so the text is cut to the
    // exact length.
    content.resize( size );
    return content;
}

// Decides which shape of test a format gets: a tree of several inputs, or one single item for
// formats that cannot hold more.
bool holds_several_files( const ZolInOutFormat& format ) {
    return format.hasFeature( ZolFormatFeature::MultipleFiles );
}

} // namespace

TEST_CASE( "ZolArchiveWriter: Writing every writable format from files, folders, buffers and streams",
           "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // The generator reruns the whole case for each format, and the name in the dynamic section
    // tells the runs apart in the report.
    auto testFormat = GENERATE( from_range( all_writable_formats() ) );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_zolarchivewriter" };
        const fs::path archive = scratch.path() / ( std::string{ "out" } + testFormat.format.extension() );
        const std::string bufferText = sample_content( 70000, 1 );
        const std::vector< byte_t > buffer = as_bytes( bufferText );

        ZolArchiveWriter writer{ lib, testFormat.format };
        Contents expected;
        // Formats with several items get one input of each kind in a single archive, so a clash
        // between the kinds would show. The others get only the buffer.
        if ( holds_several_files( testFormat.format ) ) {
            const fs::path input = scratch.path() / "input";
            fs::create_directories( input / "folder" / "deep" );
            write_text_file( input / "notes.txt", sample_content( 5000, 2 ) );
            write_text_file( input / "folder" / "deep" / "leaf.txt", sample_content( 300, 3 ) );
            // The stream is local to this branch, and compressTo is called within the branch while
            // the stream is still alive.
            std::istringstream stream{ sample_content( 12345, 4 ) };

            writer.addFile( to_tstring( input / "notes.txt" ) );
            // The folder is stored under its own name with its contents below it, so the expected
            // paths start at "folder" and not at the scratch path.
            writer.addDirectory( to_tstring( input / "folder" ) );
            writer.addFile( buffer, "buffer.bin" );
            writer.addFile( stream, "streamed/text.txt" );
            writer.compressTo( to_tstring( archive ) );

            // The contents are generated again from the same sizes and seeds, not read back from
            // the input files. The folders are listed as entries of their own because the
            // comparison below is on the whole map, where a missing or an extra path fails.
            expected = { { "notes.txt", sample_content( 5000, 2 ) },
                         { "folder", "" },
                         { "folder/deep", "" },
                         { "folder/deep/leaf.txt", sample_content( 300, 3 ) },
                         { "buffer.bin", bufferText },
                         { "streamed", "" },
                         { "streamed/text.txt", sample_content( 12345, 4 ) } };
        } else {
            writer.addFile( buffer, "buffer.bin" );
            writer.compressTo( to_tstring( archive ) );
            expected = { { "buffer.bin", bufferText } };
        }

        REQUIRE( cli_tests_ok( archive ) );
        // Extraction goes to a folder of its own, so the inputs and the archive in the scratch
        // directory cannot mix with the extracted items.
        const Contents extracted = cli_extract( archive, scratch.path() / "extracted" );
        const Contents readBack = library_read_back( lib, archive, testFormat.format );
        if ( holds_several_files( testFormat.format ) ) {
            // Unpacking "streamed/text.txt" has to create the folder "streamed" on disk, so the
            // extracted tree matches the full list in each of these formats, even where the
            // archive has no entry for that folder.
            REQUIRE( extracted == expected );
            // "streamed" is a folder only because an item lies in it: Wim lists it, the others not.
            Contents stored = expected;
            if ( !( testFormat.format == ZolFormat::Wim ) ) {
                stored.erase( "streamed" );
            }
            REQUIRE( readBack == stored );
        } else {
            // These formats keep no (or their own) item name: only the content counts.
            REQUIRE( values_of( extracted ) == values_of( expected ) );
            REQUIRE( values_of( readBack ) == values_of( expected ) );
        }
    }
}

TEST_CASE( "ZolArchiveWriter: Writing to a buffer and to a stream gives the same archive as a file",
           "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // GZip holds a single item, so all four formats get one buffer, and the checks below compare
    // contents without names.
    auto testFormat = GENERATE( as< WritableFormat >(),
                                WritableFormat{ "7Z", ZolFormat::SevenZip },
                                WritableFormat{ "ZIP", ZolFormat::Zip },
                                WritableFormat{ "TAR", ZolFormat::Tar },
                                WritableFormat{ "GZIP", ZolFormat::GZip } );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_zolarchivewriter" };
        const std::vector< byte_t > buffer = as_bytes( sample_content( 40000, 5 ) );
        ZolArchiveWriter writer{ lib, testFormat.format };
        writer.addFile( buffer, "data.bin" );

        // One writer serves both outputs: the first compressTo must leave the added item in place,
        // or the second archive would lack it.
        std::vector< byte_t > outBuffer;
        writer.compressTo( outBuffer );
        std::ostringstream outStream;
        writer.compressTo( outStream );

        const fs::path fromBuffer = scratch.path() / ( std::string{ "buffer" } + testFormat.format.extension() );
        const fs::path fromStream = scratch.path() / ( std::string{ "stream" } + testFormat.format.extension() );
        // Both results are saved as files because the command line helpers work on paths. The
        // extension comes from the format, as it does for archives written directly.
        write_text_file( fromBuffer, std::string( outBuffer.begin(), outBuffer.end() ) );
        write_text_file( fromStream, outStream.str() );
        REQUIRE( cli_tests_ok( fromBuffer ) );
        REQUIRE( cli_tests_ok( fromStream ) );
        // What is compared is the extracted content, not the bytes of the two archives. Each
        // extraction has its own folder, so the second cannot pick up the item of the first.
        REQUIRE( values_of( cli_extract( fromBuffer, scratch.path() / "x1" ) ) ==
                 std::vector< std::string >{ sample_content( 40000, 5 ) } );
        REQUIRE( values_of( cli_extract( fromStream, scratch.path() / "x2" ) ) ==
                 std::vector< std::string >{ sample_content( 40000, 5 ) } );
    }
}

TEST_CASE( "ZolArchiveWriter: Inputs that cannot be read fail the write and leave no archive",
           "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchivewriter" };
    const fs::path good = scratch.path() / "good.txt";
    const fs::path lost = scratch.path() / "lost.txt";
    const fs::path gone = scratch.path() / "gone.txt";
    const fs::path locked = scratch.path() / "locked.txt";
    write_text_file( good, "kept" );
    write_text_file( lost, "soon missing" );
    write_text_file( gone, "soon missing too" );
    write_text_file( locked, "not readable" );
    // Unlike the two files removed later, this one stays on disk, which makes it the input that
    // can be found but not opened.
    fs::permissions( locked, fs::perms::none );

    // The files are set up above the generator, yet each format still finds them: a rerun starts
    // at the top of the case and writes them again after the previous run removed two.
    auto testFormat = GENERATE( from_range( all_writable_formats() ) );
    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        ZolArchiveWriter writer{ lib, testFormat.format };
        // Gathers the paths that compressTo has to report. A format with one item adds only the
        // lost file, so one failure is expected there and three in the others; the good file must
        // not be among them.
        std::vector< tstring > expectedFailures{ to_tstring( lost ) };
        if ( holds_several_files( testFormat.format ) ) {
            writer.addFile( to_tstring( good ) );
            writer.addFile( to_tstring( lost ) );
            writer.addFile( to_tstring( gone ) );
            expectedFailures.push_back( to_tstring( gone ) );
            writer.addFile( to_tstring( locked ) );
            expectedFailures.push_back( to_tstring( locked ) );
        } else {
            writer.addFile( to_tstring( lost ) );
        }
        // The files are removed after addFile and before compressTo, so they exist when they are
        // added and the failure falls in the write itself.
        fs::remove( lost );
        fs::remove( gone );

        const fs::path archive = scratch.path() / ( std::string{ "out" } + testFormat.format.extension() );
        // An older file sits at the output path, so the test can tell a write that fails before
        // touching its target from one that truncates or deletes it.
        write_text_file( archive, "an older file that must survive" );
        try {
            // File permissions bind the superuser too on this thread, so the locked file fails.
            run_bound_by_file_permissions( [ & ] { writer.compressTo( to_tstring( archive ) ); } );
            // FAIL throws an exception type of Catch's own, which the handler below does not
            // catch, so an unexpected success still fails the test.
            FAIL( "the write should have failed" );
        } catch ( const ZolException& error ) {
            // A position of 0 means that the message starts with this text; whatever follows it is
            // left open.
            REQUIRE( std::string{ error.what() }.find( "Error while compressing files" ) == 0 );
            std::vector< tstring > failedPaths;
            // Each entry pairs a path with its error code. The extra parentheses around the
            // condition are needed because Catch cannot take apart an expression with a bare || in
            // it.
            for ( const auto& failed : error.failedFiles() ) {
                failedPaths.push_back( failed.first );
                REQUIRE( ( failed.second == std::errc::no_such_file_or_directory ||
                           failed.second == std::errc::permission_denied ) );
            }
            // The failures are compared in any order but as a complete list: a writer that stopped
            // at the first unreadable input would report one path where three are expected.
            REQUIRE_THAT( failedPaths, Catch::UnorderedEquals( expectedFailures ) );
        }
        REQUIRE( read_text_file( archive ) == "an older file that must survive" );
        // Nothing but the inputs and the old file: no temporary files or volumes.
        std::vector< fs::path > left;
        for ( const auto& entry : fs::directory_iterator( scratch.path() ) ) {
            left.push_back( entry.path().filename() );
        }
        REQUIRE_THAT( left,
                      Catch::UnorderedEquals( std::vector< fs::path >{ "good.txt", "locked.txt", archive.filename() } ) );
    }
    // Gives the owner access again while the scratch directory still exists.
    fs::permissions( locked, fs::perms::owner_all );
}

namespace {

// One row of the settings table. The format is held by reference, so it must name an object that
// outlives the row, not a temporary. The configure step is a plain function pointer, which a
// lambda converts to only when it captures nothing.
struct SettingCase {
    const char* name;
    const ZolInOutFormat& format;
    void ( *configure )( ZolArchiveWriter& writer );
    const char* expectedMethod;  // what "7z l -slt" shows as each item's method, at its start
};

} // namespace

TEST_CASE( "ZolArchiveWriter: Compression settings reach the engine", "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // 7-Zip shows an LZMA dictionary as a power of two when it is one, which gives the numbers in
    // the expected methods: 64 KiB is 2^16 and appears as 16, 128 KiB is 2^17 and appears as 17.
    auto testCase = GENERATE(
        as< SettingCase >(),
        SettingCase{ "7z default", ZolFormat::SevenZip, []( ZolArchiveWriter& ) {}, "LZMA2:" },
        SettingCase{ "7z level None",
                     ZolFormat::SevenZip,
                     []( ZolArchiveWriter& w ) { w.setCompressionLevel( ZolCompressionLevel::None ); },
                     "Copy" },
        SettingCase{ "7z Lzma, 64 KiB dictionary",
                     ZolFormat::SevenZip,
                     []( ZolArchiveWriter& w ) {
                         // The default method here is LZMA2, as the first row shows, so plain LZMA
                         // has to be chosen explicitly. The word size does not appear in the
                         // expected text; for it the row only shows that the value is accepted and
                         // the archive stays readable.
                         w.setCompressionMethod( ZolCompressionMethod::Lzma );
                         w.setDictionarySize( 64 * 1024 );
                         w.setWordSize( 100 );
                     },
                     "LZMA:16" },
        SettingCase{ "7z Lzma2, 128 KiB dictionary",
                     ZolFormat::SevenZip,
                     []( ZolArchiveWriter& w ) { w.setDictionarySize( 128 * 1024 ); },
                     "LZMA2:17" },
        SettingCase{ "7z Ppmd, order 8",
                     ZolFormat::SevenZip,
                     []( ZolArchiveWriter& w ) {
                         w.setCompressionMethod( ZolCompressionMethod::Ppmd );
                         // For PPMd the word size is the model order, so 8 becomes "o8" in the
                         // method; the dictionary size is the memory the model may use, here 1
                         // MiB.
                         w.setWordSize( 8 );
                         w.setDictionarySize( 1 << 20 );
                     },
                     "PPMD:o8" },
        SettingCase{ "7z BZip2",
                     ZolFormat::SevenZip,
                     []( ZolArchiveWriter& w ) {
                         w.setCompressionMethod( ZolCompressionMethod::BZip2 );
                         // BZip2 takes the dictionary size as its block size, and 100000 bytes is
                         // the smallest block the format knows.
                         w.setDictionarySize( 100000 );
                     },
                     "BZip2" },
        SettingCase{ "7z with a password",
                     ZolFormat::SevenZip,
                     []( ZolArchiveWriter& w ) { w.setPassword( "s3cret" ); },
                     "LZMA2:" },
        SettingCase{ "Zip default", ZolFormat::Zip, []( ZolArchiveWriter& ) {}, "Deflate" },
        SettingCase{ "Zip Copy",
                     ZolFormat::Zip,
                     []( ZolArchiveWriter& w ) { w.setCompressionMethod( ZolCompressionMethod::Copy ); },
                     "Store" },
        SettingCase{ "Zip Deflate64, word size 64",
                     ZolFormat::Zip,
                     []( ZolArchiveWriter& w ) {
                         w.setCompressionMethod( ZolCompressionMethod::Deflate64 );
                         w.setWordSize( 64 );
                     },
                     "Deflate64" },
        SettingCase{ "Zip BZip2",
                     ZolFormat::Zip,
                     []( ZolArchiveWriter& w ) { w.setCompressionMethod( ZolCompressionMethod::BZip2 ); },
                     "BZip2" },
        SettingCase{ "Zip Lzma",
                     ZolFormat::Zip,
                     []( ZolArchiveWriter& w ) { w.setCompressionMethod( ZolCompressionMethod::Lzma ); },
                     "LZMA" },
        SettingCase{ "Zip Ppmd",
                     ZolFormat::Zip,
                     []( ZolArchiveWriter& w ) {
                         w.setCompressionMethod( ZolCompressionMethod::Ppmd );
                         // Order 6 and 16 MiB of memory are passed on, but the expected text names
                         // only the method, so the order is not compared as it is in the 7z row.
                         w.setWordSize( 6 );
                         w.setDictionarySize( 1 << 24 );
                     },
                     "PPMd" },
        SettingCase{ "Zip with a password",
                     ZolFormat::Zip,
                     []( ZolArchiveWriter& w ) { w.setPassword( "s3cret" ); },
                     "ZipCrypto Deflate" },
        SettingCase{ "Xz, 64 KiB dictionary",
                     ZolFormat::Xz,
                     []( ZolArchiveWriter& w ) { w.setDictionarySize( 64 * 1024 ); },
                     "LZMA2:16" },
        SettingCase{ "BZip2, smallest block",
                     ZolFormat::BZip2,
                     []( ZolArchiveWriter& w ) {
                         w.setCompressionLevel( ZolCompressionLevel::Fastest );
                         w.setDictionarySize( 100000 );
                         w.setThreadsCount( 2 );
                     },
                     "" },
        SettingCase{ "Tar, level and threads",
                     ZolFormat::Tar,
                     []( ZolArchiveWriter& w ) {
                         // Tar does not compress, so these settings have nothing to change. The
                         // row checks that they do not make the write fail.
                         w.setCompressionLevel( ZolCompressionLevel::Ultra );
                         w.setThreadsCount( 4 );
                         w.setSolidMode( true );
                     },
                     "" },
        SettingCase{ "Wim, level and threads",
                     ZolFormat::Wim,
                     []( ZolArchiveWriter& w ) {
                         w.setCompressionLevel( ZolCompressionLevel::Fast );
                         w.setThreadsCount( 4 );
                     },
                     "" },
        SettingCase{ "GZip, word size 128",
                     ZolFormat::GZip,
                     []( ZolArchiveWriter& w ) {
                         w.setCompressionLevel( ZolCompressionLevel::Ultra );
                         w.setWordSize( 128 );
                     },
                     "" } );

    DYNAMIC_SECTION( testCase.name ) {
        const ScratchDirectory scratch{ "test_zolarchivewriter" };
        const std::string content = sample_content( 200000, 7 );
        const std::vector< byte_t > buffer = as_bytes( content );
        ZolArchiveWriter writer{ lib, testCase.format };
        // The settings are applied before the item is added and before anything is written.
        testCase.configure( writer );
        writer.addFile( buffer, "data.txt" );
        const fs::path archive = scratch.path() / ( std::string{ "out" } + testCase.format.extension() );
        // A setting that the engine refuses surfaces as an exception here, before the checks on
        // the archive begin.
        REQUIRE_NOTHROW( writer.compressTo( to_tstring( archive ) ) );

        // Only the configure function knows the password of its row, so it is read back from the
        // writer and handed to each reader below, in rows with and without encryption alike.
        const std::string password = writer.password();
        REQUIRE( cli_tests_ok( archive, password ) );
        REQUIRE( values_of( cli_extract( archive, scratch.path() / "x", password ) ) == std::vector< std::string >{ content } );
        REQUIRE( values_of( library_read_back( lib, archive, testCase.format, password ) ) ==
                 std::vector< std::string >{ content } );
        // Only the start of the method is compared. "LZMA2:" therefore accepts any dictionary size
        // and further methods behind it, such as encryption, while "LZMA2:17" also pins the size.
        for ( const auto& method : cli_item_values( archive, "Method", password ) ) {
            REQUIRE_THAT( method, Catch::StartsWith( testCase.expectedMethod ) );
        }
    }
}

TEST_CASE( "ZolArchiveWriter: A password for a format without encryption fails the write", "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testFormat = GENERATE( as< WritableFormat >(),
                                WritableFormat{ "TAR", ZolFormat::Tar },
                                WritableFormat{ "WIM", ZolFormat::Wim },
                                WritableFormat{ "BZIP2", ZolFormat::BZip2 },
                                WritableFormat{ "GZIP", ZolFormat::GZip },
                                WritableFormat{ "XZ", ZolFormat::Xz } );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_zolarchivewriter" };
        const std::vector< byte_t > buffer = as_bytes( "private" );
        ZolArchiveWriter writer{ lib, testFormat.format };
        writer.setPassword( "secret" );
        writer.addFile( buffer, "private.txt" );
        // Declared outside the try block because the second write, to memory, is checked after the
        // first has failed.
        std::vector< byte_t > outBuffer;
        try {
            writer.compressTo( to_tstring( scratch.path() / "out" ) );
            FAIL( "an archive that cannot be encrypted should not be written with a password" );
        } catch ( const ZolException& error ) {
            // The code is checked as well as the type, so a failure for another reason, such as a
            // path that cannot be written, does not pass.
            REQUIRE( error.code() == make_error_code( ZolError::UnsupportedOperation ) );
        }
        // The same writer is used again after its failed write, and the password must stop this
        // output too.
        REQUIRE_THROWS_AS( writer.compressTo( outBuffer ), ZolException );
        REQUIRE( outBuffer.empty() );
        // Neither attempt may leave anything behind: the buffer stays empty and the directory
        // holds no partial archive or temporary file.
        REQUIRE( fs::is_empty( scratch.path() ) );
    }
}

TEST_CASE( "ZolArchiveWriter: Solid mode and header encryption of 7z archives", "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchivewriter" };
    const std::vector< byte_t > first = as_bytes( sample_content( 30000, 8 ) );
    const std::vector< byte_t > second = as_bytes( sample_content( 30000, 9 ) );
    const fs::path archive = scratch.path() / "out.7z";
    // Each section below starts with this writer newly made and its two items added. Two items
    // matter here, since solid mode is about packing several items together.
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    writer.addFile( first, "first.txt" );
    writer.addFile( second, "second.txt" );

    SECTION( "Not solid by default" ) {
        writer.compressTo( to_tstring( archive ) );
        REQUIRE( cli_archive_value( archive, "Solid" ) == "-" );
    }
    SECTION( "Solid when asked" ) {
        writer.setSolidMode( true );
        writer.compressTo( to_tstring( archive ) );
        REQUIRE( cli_archive_value( archive, "Solid" ) == "+" );
    }
    SECTION( "Storing symbolic links leaves solid mode alone" ) {
        writer.setSolidMode( true );
        // The order is the point: this call comes after solid mode is switched on, so if it
        // overwrote that setting the archive would be listed with "-".
        writer.setStoreSymbolicLinks( false );
        writer.compressTo( to_tstring( archive ) );
        REQUIRE( cli_archive_value( archive, "Solid" ) == "+" );
    }
    SECTION( "Encrypted headers need the password even to list the items" ) {
        // The second argument asks for encrypted headers. The names then lie inside the encrypted
        // part, so listing without a password must end with a nonzero exit code.
        writer.setPassword( "pa55 word", true );
        writer.compressTo( to_tstring( archive ) );
        REQUIRE( run_7z( { "l", to_tstring( archive ) } ).exitCode != 0 );
        REQUIRE( cli_tests_ok( archive, "pa55 word" ) );
        REQUIRE( cli_item_values( archive, "Path", "pa55 word" ) ==
                 std::vector< std::string >{ "first.txt", "second.txt" } );
    }
    SECTION( "Without header encryption the items are listed without the password" ) {
        writer.setPassword( "pa55 word", false );
        writer.compressTo( to_tstring( archive ) );
        // The names are readable without a password, and only the contents are encrypted, with one
        // "+" for each of the two items. A wrong password must therefore still fail the test of
        // the archive, which has to decrypt the data.
        REQUIRE( cli_item_values( archive, "Path" ) == std::vector< std::string >{ "first.txt", "second.txt" } );
        REQUIRE( cli_item_values( archive, "Encrypted" ) == std::vector< std::string >{ "+", "+" } );
        REQUIRE_FALSE( cli_tests_ok( archive, "wrong" ) );
    }
}

TEST_CASE( "ZolArchiveWriter: Writing volumes", "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testFormat = GENERATE( as< WritableFormat >(),
                                WritableFormat{ "7Z", ZolFormat::SevenZip },
                                WritableFormat{ "ZIP", ZolFormat::Zip },
                                WritableFormat{ "TAR", ZolFormat::Tar } );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_zolarchivewriter" };
        std::string content;
        // The product wraps at 32 bits, so successive seeds give numbers of up to ten digits that
        // look scattered. The loop ends at the first length of 100000 or more, which is at most
        // 100009.
        for ( unsigned seed = 0; content.size() < 100000; ++seed ) {
            content += std::to_string( seed * 2654435761u );  // numbers that hardly compress
        }
        const std::vector< byte_t > buffer = as_bytes( content );
        ZolArchiveWriter writer{ lib, testFormat.format };
        // Without compression the archive is no smaller than its content, which is what makes the
        // volume count below predictable.
        writer.setCompressionLevel( ZolCompressionLevel::None );
        writer.setVolumeSize( 30000 );
        writer.addFile( buffer, "data.txt" );
        const fs::path archive = scratch.path() / ( std::string{ "out" } + testFormat.format.extension() );
        writer.compressTo( to_tstring( archive ) );

        // With a volume size set, the given path is only a base name: the parts carry a numbered
        // suffix and no file has the plain name.
        REQUIRE_FALSE( fs::exists( archive ) );
        std::vector< fs::path > volumes;
        // This has to run before the extraction below adds a folder, because each entry found here
        // is counted as a volume.
        for ( const auto& entry : fs::directory_iterator( scratch.path() ) ) {
            volumes.push_back( entry.path().filename() );
            REQUIRE( entry.file_size() <= 30000u );
        }
        // 100000 bytes in parts of at most 30000 need at least four, as three hold only 90000.
        REQUIRE( volumes.size() >= 4u );
        const std::string base = to_tstring( archive.filename() );
        for ( std::size_t index = 1; index <= volumes.size(); ++index ) {
            // Pads the index to three digits, 1 to "001" and 10 to "010", which holds up to 99. As
            // the loop runs to the number of files found, it also proves that the numbering has no
            // gaps and that no other file lies in the directory.
            const std::string number = std::string( index < 10 ? "00" : "0" ) + std::to_string( index );
            REQUIRE( fs::exists( scratch.path() / ( base + "." + number ) ) );
        }
        // Readers are given only the first part and have to find the others beside it by their
        // numbers.
        const fs::path firstVolume = scratch.path() / ( base + ".001" );
        REQUIRE( cli_tests_ok( firstVolume ) );
        REQUIRE( values_of( cli_extract( firstVolume, scratch.path() / "x" ) ) == std::vector< std::string >{ content } );
        REQUIRE( library_read_back( lib, firstVolume, testFormat.format ) == Contents{ { "data.txt", content } } );
    }
}

TEST_CASE( "ZolArchiveWriter: Symbolic links are stored as links only when asked", "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testFormat = GENERATE( as< WritableFormat >(),
                                WritableFormat{ "7Z", ZolFormat::SevenZip },
                                WritableFormat{ "ZIP", ZolFormat::Zip },
                                WritableFormat{ "TAR", ZolFormat::Tar } );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_zolarchivewriter" };
        fs::create_directories( scratch.path() / "input" );
        write_text_file( scratch.path() / "input" / "target.txt", "the link's target" );
        // The target is relative, so it is resolved from the folder that holds the link and does
        // not depend on the scratch path.
        fs::create_symlink( "target.txt", scratch.path() / "input" / "link.txt" );
        const fs::path archive = scratch.path() / ( std::string{ "out" } + testFormat.format.extension() );
        const fs::path extracted = scratch.path() / "x";

        ZolArchiveWriter writer{ lib, testFormat.format };
        SECTION( "Followed by default" ) {
            writer.addFile( to_tstring( scratch.path() / "input" / "link.txt" ) );
            writer.compressTo( to_tstring( archive ) );
            // When followed, the link gives its name to the item and the target gives the content.
            REQUIRE( cli_extract( archive, extracted ) == Contents{ { "link.txt", "the link's target" } } );
            REQUIRE_FALSE( fs::is_symlink( extracted / "link.txt" ) );
        }
        SECTION( "Stored as a link" ) {
            writer.setStoreSymbolicLinks( true );
            writer.addFile( to_tstring( scratch.path() / "input" / "link.txt" ) );
            writer.compressTo( to_tstring( archive ) );
            REQUIRE( cli_tests_ok( archive ) );
            // The contents are not compared here: the target was never added to the archive, so
            // the extracted link points to nothing. The checks below look at the link itself,
            // which works even when it dangles.
            cli_extract( archive, extracted );
            REQUIRE( fs::is_symlink( extracted / "link.txt" ) );
            REQUIRE( fs::read_symlink( extracted / "link.txt" ) == "target.txt" );
        }
    }
}

TEST_CASE( "ZolArchiveWriter: A write stopped by the progress callback leaves nothing", "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchivewriter" };
    const std::vector< byte_t > buffer = as_bytes( sample_content( 3000000, 11 ) );
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    std::uint64_t total = 0;
    std::vector< tstring > started;
    // The callbacks hold references to the two locals above, which stay in scope until the writes
    // in the sections are done.
    writer.setTotalCallback( [ & ]( std::uint64_t size ) { total = size; } );
    writer.setFileCallback( [ & ]( const tstring& path ) { started.push_back( path ); } );
    writer.addFile( buffer, "big.txt" );

    SECTION( "Going on" ) {
        // Returning true lets the write continue. The announced total must then equal the
        // uncompressed size, and the file callback must have received the item's path once.
        writer.setProgressCallback( []( std::uint64_t ) { return true; } );
        writer.compressTo( to_tstring( scratch.path() / "out.7z" ) );
        REQUIRE( total == buffer.size() );
        REQUIRE( started == std::vector< tstring >{ "big.txt" } );
        REQUIRE( cli_tests_ok( scratch.path() / "out.7z" ) );
    }
    SECTION( "Stopped" ) {
        // Returning false at the first report cancels the write, which reaches the caller as an
        // exception. The empty directory then shows that neither the archive nor a temporary file
        // remains.
        writer.setProgressCallback( []( std::uint64_t ) { return false; } );
        REQUIRE_THROWS_AS( writer.compressTo( to_tstring( scratch.path() / "out.7z" ) ), ZolException );
        REQUIRE( fs::is_empty( scratch.path() ) );
    }
}

TEST_CASE( "ZolArchiveWriter: Appending to and updating an existing archive", "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchivewriter" };
    const fs::path archive = scratch.path() / "existing.zip";
    {
        const std::vector< byte_t > alpha = as_bytes( "alpha content" );
        const std::vector< byte_t > beta = as_bytes( "beta content" );
        // The first archive is made in a scope of its own, so this writer is gone before another
        // one opens the same file.
        ZolArchiveWriter first{ lib, ZolFormat::Zip };
        first.addFile( alpha, "alpha.txt" );
        first.addFile( beta, "beta.txt" );
        first.compressTo( to_tstring( archive ) );
    }
    const std::vector< byte_t > newer = as_bytes( "newer beta" );
    const std::vector< byte_t > extra = as_bytes( "extra" );

    ZolArchiveWriter writer{ lib, ZolFormat::Zip };
    // One path collides with an item in the archive and the other is new, so the three modes give
    // three different results.
    writer.addFile( newer, "beta.txt" );
    writer.addFile( extra, "extra.txt" );

    SECTION( "Update replaces the items of the same path" ) {
        writer.setUpdateMode( UpdateMode::Update );
        writer.compressTo( to_tstring( archive ) );
        // The whole map is compared: the old item that was not added again is kept, the colliding
        // one has its new content, and the new one is there.
        REQUIRE( cli_extract( archive, scratch.path() / "x" ) == Contents{ { "alpha.txt", "alpha content" },
                                                                            { "beta.txt", "newer beta" },
                                                                            { "extra.txt", "extra" } } );
    }
    SECTION( "Append keeps every old item" ) {
        // Passing true selects appending, not updating, as the doubled entry below shows.
        writer.setUpdateMode( true );
        writer.compressTo( to_tstring( archive ) );
        // The paths are listed instead of extracted because the archive now holds two items named
        // "beta.txt", and a folder can hold only one file of that name.
        REQUIRE( cli_item_values( archive, "Path" ) ==
                 std::vector< std::string >{ "alpha.txt", "beta.txt", "beta.txt", "extra.txt" } );
    }
    SECTION( "Without an update mode the archive is replaced" ) {
        writer.compressTo( to_tstring( archive ) );
        REQUIRE( cli_item_values( archive, "Path" ) == std::vector< std::string >{ "beta.txt", "extra.txt" } );
    }
    // Lies outside the sections, so it runs after whichever one was chosen and checks the archive
    // left by each mode.
    REQUIRE( cli_tests_ok( archive ) );
}
