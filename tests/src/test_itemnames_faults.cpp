/*
 * Checks that item names outside the Basic Multilingual Plane, and names that are not valid UTF-8,
 * keep their bytes through writing, listing and extraction. The 7z command line is the second
 * opinion: it reads what the library wrote, writes archives for the library to read, and supplies
 * the expected result for the crafted tar and the patched zip. The helpers reduce results to a
 * sorted path list or a map of path to bytes, so item order inside an archive does not matter. The
 * last test turns to volume file names.
 */
#include <catch2/catch.hpp>

#include "crafted_tar.hpp"
#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zoltalibrary.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

using Contents = std::map< std::string, std::string >;

// These code points take four bytes in UTF-8 and two units in UTF-16. The three share the high
// surrogate D83D and differ only in the low one (DE00, DE01, DE02), so names that lost the low
// half would collide.
const std::string kGrinning = "\xF0\x9F\x98\x80";     // U+1F600
const std::string kBeaming = "\xF0\x9F\x98\x81";      // U+1F601
const std::string kTearsOfJoy = "\xF0\x9F\x98\x82";   // U+1F602

// The writable formats that hold more than one item.
std::vector< WritableFormat > multiple_files_formats() {
    std::vector< WritableFormat > formats;
    for ( const WritableFormat& format : all_writable_formats() ) {
        if ( format.format.hasFeature( ZolFormatFeature::MultipleFiles ) ) {
            formats.push_back( format );
        }
    }
    return formats;
}

std::vector< std::string > library_paths( const ZoltaLibrary& lib, const fs::path& archive, const ZolInFormat& format ) {
    const ZolArchiveReader reader{ lib, to_tstring( archive ), format };
    std::vector< std::string > paths;
    for ( const auto& item : reader ) {
        paths.push_back( item.path() );
    }
    // std::string orders by unsigned byte value, as the keys of Contents do, so the result can be
    // compared with map keys directly.
    std::sort( paths.begin(), paths.end() );
    return paths;
}

Contents library_extracted( const ZoltaLibrary& lib, const fs::path& archive, const ZolInFormat& format,
                            const fs::path& outDir ) {
    const ZolArchiveReader reader{ lib, to_tstring( archive ), format };
    reader.extractTo( to_tstring( outDir ) );
    return folder_contents( outDir );
}

// The folders that Wim stores, and that extraction makes, are not among the written files.
Contents without_folders( Contents contents ) {
    contents.erase( "dir" );
    contents.erase( "dir/" + kTearsOfJoy );
    return contents;
}

std::vector< std::string > sorted( std::vector< std::string > values ) {
    std::sort( values.begin(), values.end() );
    return values;
}

void write_bytes( const fs::path& path, const std::vector< byte_t >& bytes ) {
    write_text_file( path, std::string( bytes.begin(), bytes.end() ) );
}

// Every occurrence of `from` replaced by `to` (of the same length) in the file.
void patch_file( const fs::path& path, const std::string& from, const std::string& to ) {
    // The lengths have to match because a zip records name lengths and offsets that the patch
    // leaves alone. All occurrences are replaced since a zip holds a name in the local header and
    // again in the central directory. `from` must not be empty, or the search would stay at one
    // position forever.
    std::string bytes = read_text_file( path );
    for ( auto at = bytes.find( from ); at != std::string::npos; at = bytes.find( from, at + to.size() ) ) {
        bytes.replace( at, from.size(), to );
    }
    write_text_file( path, bytes );
}

} // namespace

TEST_CASE( "ZolArchiveWriter: Names beyond the Basic Multilingual Plane and stray bytes are stored as given",
           "[zolarchivewriter][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testFormat = GENERATE( from_range( multiple_files_formats() ) );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_itemnames" };
        const fs::path archive = scratch.path() / ( std::string{ "out" } + testFormat.format.extension() );
        const Contents written{ { kGrinning + ".txt", "one" },
                                { kBeaming + ".txt", "two" },
                                { "dir/" + kTearsOfJoy + "/b.txt", "three" },
                                { "caf\xE9.txt", "four" } };
        // The buffers follow the map's sorted order and the loop below walks the same map, so
        // index pairs them: the caf name comes first with "four", then dir with "three". All are
        // filled before the first addFile, so growth of the outer vector cannot move one already
        // handed over.
        std::vector< std::vector< byte_t > > buffers;
        for ( const auto& file : written ) {
            buffers.emplace_back( file.second.begin(), file.second.end() );
        }
        ZolArchiveWriter writer{ lib, testFormat.format };
        std::size_t index = 0;
        for ( const auto& file : written ) {
            writer.addFile( buffers[ index++ ], file.first );
        }
        writer.compressTo( to_tstring( archive ) );

        // Reading back with 7z as well exposes a name that the library would alter on writing and
        // restore on reading.
        REQUIRE( without_folders( cli_extract( archive, scratch.path() / "cli" ) ) == written );
        REQUIRE( without_folders( library_read_back( lib, archive, testFormat.format ) ) == written );
    }
}

TEST_CASE( "ZolArchiveReader: Names beyond the Basic Multilingual Plane written by 7z", "[zolarchivereader][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testFormat = GENERATE( from_range( multiple_files_formats() ) );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_itemnames" };
        const fs::path input = scratch.path() / "in";
        fs::create_directory( input );
        write_text_file( input / ( kGrinning + ".txt" ), "one" );
        write_text_file( input / ( kBeaming + ".txt" ), "two" );
        const fs::path archive = scratch.path() / ( std::string{ "cli" } + testFormat.format.extension() );
        REQUIRE( run_7z( { "a", "-bd", to_tstring( archive ), to_tstring( input / ( kGrinning + ".txt" ) ),
                           to_tstring( input / ( kBeaming + ".txt" ) ) } ).exitCode == 0 );

        const Contents expected{ { kGrinning + ".txt", "one" }, { kBeaming + ".txt", "two" } };
        REQUIRE( library_paths( lib, archive, testFormat.format ) == sorted( cli_item_values( archive, "Path" ) ) );
        REQUIRE( library_read_back( lib, archive, testFormat.format ) == expected );
        REQUIRE( library_extracted( lib, archive, testFormat.format, scratch.path() / "out" ) == expected );
    }
}

TEST_CASE( "ZolArchiveReader: Stored names that are not UTF-8 keep their bytes", "[zolarchivereader][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_itemnames" };
    fs::path archive;
    // Catch enters one of the two sections per run, and that section sets the archive and format
    // used by the shared checks below.
    const ZolInFormat* format = nullptr;

    SECTION( "Latin-1 names in a tar" ) {
        archive = scratch.path() / "latin1.tar";
        format = &ZolFormat::Tar;
        using Kind = TarEntry::Kind;
        // The last name is split into two literals because a hex escape takes in all hex digits
        // that follow: \xC7a would be read as one escape.
        write_bytes( archive, make_tar( { { "caf\xE9.txt", Kind::File, "latin" },
                                          { "d\xE9j\xE0", Kind::Folder },
                                          { "d\xE9j\xE0/\xC7" "a.txt", Kind::File, "cedilla" } } ) );
    }
    SECTION( "A cp437 name in a zip without the UTF-8 flag" ) {
        // The Z keeps the name pure ASCII while 7z writes the zip, so no UTF-8 flag is called for.
        // The file's own text does not contain cafZ, so the patch further down leaves it alone.
        const fs::path input = scratch.path() / "cafZ.txt";
        write_text_file( input, "cp437" );
        archive = scratch.path() / "cp437.zip";
        format = &ZolFormat::Zip;
        REQUIRE( run_7z( { "a", "-bd", "-tzip", to_tstring( archive ), to_tstring( input ) } ).exitCode == 0 );
        patch_file( archive, "cafZ", "caf\x82" ); // 0x82 is cp437's e with acute accent
    }

    const Contents byCli = cli_extract( archive, scratch.path() / "cli" );
    std::vector< std::string > cliPaths;
    for ( const auto& entry : byCli ) {
        cliPaths.push_back( entry.first );
    }
    REQUIRE( library_paths( lib, archive, *format ) == cliPaths );
    REQUIRE( library_extracted( lib, archive, *format, scratch.path() / "out" ) == byCli );
}

TEST_CASE( "ZolArchiveReader: The volumes of a set whose name holds stray bytes are found", "[zolarchivereader][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_itemnames" };
    const fs::path split = test_archives_dir / "extraction" / "split";
    // E9 opens a three-byte UTF-8 sequence but F0 follows, so the name as a whole is not valid
    // UTF-8.
    const std::string setName = "caf\xE9" + kGrinning;
    for ( const char* part : { ".part1.rar", ".part2.rar", ".part3.rar" } ) {
        fs::copy_file( split / ( std::string{ "clouds.jpg" } + part ), scratch.path() / ( setName + part ) );
    }

    const ZolArchiveReader reader{ lib, to_tstring( scratch.path() / ( setName + ".part1.rar" ) ), ZolFormat::Rar5 };
    // Only the first part is named, so the reader has to form the other two names with the stray
    // bytes intact to reach three.
    REQUIRE( reader.volumesCount() == 3 );
    REQUIRE_NOTHROW( reader.test() );
}
