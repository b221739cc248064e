/*
 * Checks archives written as numbered volumes: a long set replaced by a shorter one, a set edited
 * in place, and a set updated through a writer. Each case has its own scratch directory, so its
 * listing can be compared with the exact names expected. The sets come from write_volumes, which
 * stores without compression so that the content's length decides how many volumes appear. Results
 * are then read back through the library.
 */
#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"
#include "test_content.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchiveeditor.hpp>
#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zoltalibrary.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

// Small enough that 100000 bytes need several volumes: three full ones, and a fourth for the
// remaining 10000 and the archive's headers.
constexpr std::uint64_t kVolumeSize = 30000;

// Gives the names in the order of a sorted listing. The prefix pads to three digits for counts up
// to 99: 9 becomes .009 and 10 becomes .010.
std::vector< std::string > volume_names( const std::string& base, std::size_t count ) {
    std::vector< std::string > names;
    for ( std::size_t number = 1; number <= count; ++number ) {
        names.push_back( base + ( number < 10 ? ".00" : ".0" ) + std::to_string( number ) );
    }
    return names;
}

void write_volumes( const ZoltaLibrary& lib, const fs::path& archive, const std::map< std::string, std::string >& files ) {
    // The buffers are declared before the writer and so outlive it. The map iterates in the same
    // sorted order in both loops, so index pairs each buffer with its own name.
    std::vector< std::vector< byte_t > > buffers;
    for ( const auto& file : files ) {
        buffers.push_back( as_bytes( file.second ) );
    }
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    writer.setCompressionLevel( ZolCompressionLevel::None );
    writer.setVolumeSize( kVolumeSize );
    std::size_t index = 0;
    for ( const auto& file : files ) {
        writer.addFile( buffers[ index++ ], file.first );
    }
    writer.compressTo( to_tstring( archive ) );
}

// The set of the first volume: every volume but the last as large as the first.
void require_volume_set( const ZoltaLibrary& lib, const fs::path& firstVolume, std::uint64_t volumeSize ) {
    const ZolArchiveReader reader{ lib, to_tstring( firstVolume ), ZolFormat::SevenZip };
    // The count comes from the opened archive and is then held against the directory, which must
    // therefore contain nothing but this set.
    const std::uint32_t count = reader.volumesCount();
    // stem() drops just the last extension: edited.7z.001 gives edited.7z.
    const std::string base = firstVolume.stem().string();
    REQUIRE( sorted_entry_names( firstVolume.parent_path() ) == volume_names( base, count ) );
    for ( std::uint32_t number = 1; number < count; ++number ) {
        REQUIRE( fs::file_size( firstVolume.parent_path() / volume_names( base, count )[ number - 1 ] ) == volumeSize );
    }
    REQUIRE( cli_tests_ok( firstVolume ) );
}

} // namespace

TEST_CASE( "CMultiVolumeOutStream: A set written over a longer one leaves none of its volumes", "[cmultivolumeoutstream]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_cmultivolumeoutstream" };
    const fs::path archive = scratch.path() / "set.7z";
    write_volumes( lib, archive, { { "long.txt", incompressible_text( 170000, 1 ) } } );
    // 170000 bytes fill five volumes of 30000 and leave 20000 for a sixth.
    REQUIRE( sorted_entry_names( scratch.path() ).size() == 6u );

    const std::string shorter = incompressible_text( 80000, 2 );
    write_volumes( lib, archive, { { "short.txt", shorter } } );
    // 80000 bytes need three volumes, so .004 to .006 of the first set must be gone.
    REQUIRE( sorted_entry_names( scratch.path() ) == volume_names( "set.7z", 3 ) );
    const fs::path firstVolume = scratch.path() / "set.7z.001";
    REQUIRE( library_read_back( lib, firstVolume, ZolFormat::SevenZip ) == std::map< std::string, std::string >{ { "short.txt", shorter } } );
    // Opened as Split, the volumes are pieces of one item whose size is the sum of the three
    // files. The first two are equally large, hence the factor of two.
    const ZolArchiveReader split{ lib, to_tstring( firstVolume ), ZolFormat::Split };
    REQUIRE( split.volumesCount() == 3 );
    REQUIRE( split.items()[ 0 ].size() == fs::file_size( firstVolume ) * 2 + fs::file_size( scratch.path() / "set.7z.003" ) );
}

TEST_CASE( "CMultiVolumeOutStream: An edited set of volumes is written back in volumes of its size", "[cmultivolumeoutstream]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_cmultivolumeoutstream" };
    const fs::path archive = scratch.path() / "edited.7z";
    const fs::path firstVolume = scratch.path() / "edited.7z.001";
    const std::string big = incompressible_text( 100000, 3 );
    const std::string small = "a small file";
    write_volumes( lib, archive, { { "big.txt", big }, { "small.txt", small } } );
    REQUIRE( sorted_entry_names( scratch.path() ).size() == 4u );

    // No volume size is set on the editor, so the size found after applyChanges has to come from
    // the opened set. Catch runs the test case from its top for each section, so each one edits a
    // fresh set of four volumes.
    ZolArchiveEditor editor{ lib, to_tstring( firstVolume ), ZolFormat::SevenZip };
    editor.setCompressionLevel( ZolCompressionLevel::None );
    SECTION( "Deleting the large item leaves one volume" ) {
        editor.deleteItem( "big.txt" );
        editor.applyChanges();
        REQUIRE( sorted_entry_names( scratch.path() ) == volume_names( "edited.7z", 1 ) );
        REQUIRE( library_read_back( lib, firstVolume, ZolFormat::SevenZip ) == std::map< std::string, std::string >{ { "small.txt", small } } );
        REQUIRE( cli_tests_ok( firstVolume ) );
    }
    SECTION( "Adding an item makes more volumes of the same size" ) {
        const std::string more = incompressible_text( 100000, 4 );
        const std::vector< byte_t > moreBytes = as_bytes( more );
        editor.addFile( moreBytes, "more.txt" );
        editor.applyChanges();
        require_volume_set( lib, firstVolume, kVolumeSize );
        // Two items of 100000 bytes and one of 12 make 200012, more than six volumes of 30000 can
        // hold.
        REQUIRE( sorted_entry_names( scratch.path() ).size() >= 7u );
        REQUIRE( library_read_back( lib, firstVolume, ZolFormat::SevenZip ) ==
                 std::map< std::string, std::string >{ { "big.txt", big }, { "more.txt", more }, { "small.txt", small } } );
    }
    SECTION( "Renaming keeps the volume size" ) {
        editor.renameItem( "small.txt", "renamed.txt" );
        editor.applyChanges();
        require_volume_set( lib, firstVolume, kVolumeSize );
        REQUIRE( sorted_entry_names( scratch.path() ).size() == 4u );
        REQUIRE( library_read_back( lib, firstVolume, ZolFormat::SevenZip ) ==
                 std::map< std::string, std::string >{ { "big.txt", big }, { "renamed.txt", small } } );
    }
}

TEST_CASE( "CMultiVolumeOutStream: Updating a set of volumes through the writer keeps its form", "[cmultivolumeoutstream]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_cmultivolumeoutstream" };
    const fs::path firstVolume = scratch.path() / "updated.7z.001";
    const std::string big = incompressible_text( 100000, 5 );
    write_volumes( lib, scratch.path() / "updated.7z", { { "big.txt", big } } );

    const std::string replacement = "much shorter now";
    const std::vector< byte_t > replacementBytes = as_bytes( replacement );
    // This writer gets no volume size, and its target is the .001 file instead of the base name:
    // the existing set alone has to make it write volumes.
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    writer.setUpdateMode( UpdateMode::Update );
    // The name equals the stored item's, so Update mode replaces that item and adds no second one.
    // The 16 new bytes then fit into one volume.
    writer.addFile( replacementBytes, "big.txt" );
    writer.compressTo( to_tstring( firstVolume ) );
    REQUIRE( sorted_entry_names( scratch.path() ) == volume_names( "updated.7z", 1 ) );
    REQUIRE( library_read_back( lib, firstVolume, ZolFormat::SevenZip ) == std::map< std::string, std::string >{ { "big.txt", replacement } } );
}
