/*
 * Exercises reading, testing and extracting with archives built mostly in memory, by the writer
 * for zip and 7z or by make_tar for tar, and then cut, altered or given unusual entries. The
 * helpers below find byte offsets, shorten archives and save them to disk. The test cases then
 * compare what reaches the caller's buffer, map or stream with what was there before, both when
 * extraction succeeds and when it throws.
 */
#include <catch2/catch.hpp>

#include "crafted_tar.hpp"
#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolcompressionmethod.hpp>
#include <zolta/zolerrorcode.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolextractor.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;
using Catch::Matchers::Contains;

namespace {

using Kind = TarEntry::Kind;
using Buffers = std::map< tstring, std::vector< byte_t > >;

std::vector< byte_t > bytes_of( const std::string& text ) {
    return { text.begin(), text.end() };
}

// Counts matches from zero, so nth 1 gives the second one. A needle with too few matches fails the
// running test through REQUIRE, so callers never get an offset past the data.
std::size_t nth_offset( const std::vector< byte_t >& data, const std::string& needle, int nth ) {
    auto position = data.begin();
    for ( int found = 0;; ++found ) {
        position = std::search( position, data.end(), needle.begin(), needle.end() );
        REQUIRE( position != data.end() );
        if ( found == nth ) {
            return static_cast< std::size_t >( position - data.begin() );
        }
        // Stepping one byte past the match is what moves the search on; without it the same match
        // would be found again and every nth would give the first offset.
        ++position;
    }
}

// Works on its own copy, so one archive can be cut several ways. The length must not exceed the
// size, as resize would then append zeros instead of cutting.
std::vector< byte_t > cut( std::vector< byte_t > data, std::size_t length ) {
    data.resize( length );
    return data;
}

// Two stored items, so their bytes can be found (and spoilt) in the archive.
std::vector< byte_t > two_item_zip( const ZoltaLibrary& lib ) {
    // Both contents stay alive in named vectors until compressTo has run.
    const auto first = bytes_of( "the first item's contents" );
    const auto second = bytes_of( "the second item's contents" );
    ZolArchiveWriter writer{ lib, ZolFormat::Zip };
    writer.setCompressionMethod( ZolCompressionMethod::Copy );
    writer.addFile( first, "first.txt" );
    writer.addFile( second, "second.txt" );
    std::vector< byte_t > zip;
    writer.compressTo( zip );
    return zip;
}

// Three members of 1024 bytes each (header and one data block), then the end blocks.
std::vector< byte_t > three_member_tar() {
    return make_tar( { { "a.txt", Kind::File, "first member" },
                       { "b.txt", Kind::File, "second member" },
                       { "c.txt", Kind::File, "third member" } } );
}

void write_bytes( const fs::path& file, const std::vector< byte_t >& bytes ) {
    // Binary mode keeps newline bytes from being translated on Windows, and trunc drops the tail
    // of a longer file already at that path.
    std::ofstream output( file, std::ios::binary | std::ios::trunc );
    output.write( reinterpret_cast< const char* >( bytes.data() ), static_cast< std::streamsize >( bytes.size() ) );
}

} // namespace

TEST_CASE( "ZolInputArchive: Damaged archives are listed but fail testing and extraction", "[zolinputarchive][damaged]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_damaged_archive" };

    const auto zip = two_item_zip( lib );
    const auto tar = three_member_tar();
    struct Damaged {
        const char* name;
        const ZolInFormat* format;
        std::vector< byte_t > bytes;
    };
    // Each cut leaves the first item whole. Tar members start at 0, 1024 and 2048, so cutting at
    // 2148 keeps 100 bytes of the third 512-byte header, while cutting at 2048 ends cleanly after
    // two members but without the end blocks. The first zip cut keeps both items and loses only
    // the directory; the second keeps 10 bytes of the second item's local header.
    const std::vector< Damaged > damaged{
        { "zip without its central directory", &ZolFormat::Zip, cut( zip, nth_offset( zip, "PK\x01\x02", 0 ) ) },
        { "zip cut inside a local header", &ZolFormat::Zip, cut( zip, nth_offset( zip, "PK\x03\x04", 1 ) + 10 ) },
        { "tar cut inside a member header", &ZolFormat::Tar, cut( tar, 2048 + 100 ) },
        { "tar missing its last member", &ZolFormat::Tar, cut( tar, 2048 ) } };

    for ( const auto& archive : damaged ) {
        // Catch runs the whole test case again for each section, so the name must differ between
        // rows for each to be run.
        DYNAMIC_SECTION( archive.name ) {
            const fs::path file = scratch.path() / "damaged.bin";
            write_bytes( file, archive.bytes );
            const auto damage = Contains( "unexpected end of archive" );

            const ZolArchiveReader fromPath{ lib, file.string(), *archive.format };
            // Opening must succeed in spite of the damage. A lower bound is used because the cuts
            // leave different numbers of items.
            REQUIRE( fromPath.itemsCount() >= 1 );
            // An archive opened from a path must also name that path in its error; one opened from
            // a buffer has none to name.
            REQUIRE_THROWS_WITH( fromPath.test(), damage && Contains( file.string() ) );
            // Item 0 is intact in each row, yet testing it alone must fail, because the damage
            // counts against the archive as a whole.
            REQUIRE_THROWS_AS( fromPath.testItem( 0 ), ZolException );
            REQUIRE_THROWS_WITH( fromPath.extractTo( ( scratch.path() / "out" ).string() ), damage );

            const ZolArchiveReader fromBuffer{ lib, archive.bytes, *archive.format };
            Buffers buffers;
            REQUIRE_THROWS_WITH( fromBuffer.extractTo( buffers ), damage );
            REQUIRE( buffers.empty() );
            std::vector< byte_t > buffer;
            REQUIRE_THROWS_WITH( fromBuffer.extractTo( buffer, 0 ), damage );
            std::ostringstream stream;
            REQUIRE_THROWS_WITH( fromBuffer.extractTo( stream, 0 ), damage );
            // Not even the intact first item's bytes may reach the stream before the error is
            // raised.
            REQUIRE( stream.str().empty() );

            REQUIRE_THROWS_AS( ZolMemExtractor( lib, *archive.format ).test( archive.bytes ), ZolException );
        }
    }

    SECTION( "First volume of a set without the others" ) {
        const fs::path firstVolume = scratch.path() / "clouds.jpg.rar";
        // Copying just this volume into the scratch directory separates it from its siblings, so
        // the lookup of clouds.jpg.r00 beside it fails.
        fs::copy_file( test_archives_dir / "extraction" / "split" / "clouds.jpg.rar", firstVolume );
        const ZolArchiveReader reader{ lib, firstVolume.string(), ZolFormat::Rar };
        REQUIRE( reader.itemsCount() == 1 );
        const auto missing = Contains( "clouds.jpg.r00" );
        REQUIRE_THROWS_WITH( reader.test(), missing && Contains( firstVolume.string() ) );
        REQUIRE_THROWS_WITH( reader.extractTo( ( scratch.path() / "out" ).string() ), missing );
        std::vector< byte_t > buffer;
        REQUIRE_THROWS_WITH( reader.extractTo( buffer ), missing );
        REQUIRE( buffer.empty() );

        // Given as bytes, the volume has no name to find the next one by.
        const auto bytes = read_file_bytes( firstVolume );
        const ZolArchiveReader fromBuffer{ lib, bytes, ZolFormat::Rar };
        REQUIRE_THROWS_WITH( fromBuffer.test(), Contains( "missing volume", Catch::CaseSensitive::No ) );
    }
}

TEST_CASE( "ZolInputArchive: A failed extraction to memory leaves the caller's buffers as they were", "[zolinputarchive][memory]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto sound = two_item_zip( lib );
    auto spoilt = sound;
    // Flips one bit, turning the leading 't' (0x74) into 'T' (0x54). Sizes and headers stay valid,
    // so the archive still opens and the first item is still good, but the second no longer
    // matches its stored CRC.
    spoilt[ nth_offset( spoilt, "the second item's contents", 0 ) ] ^= 0x20;
    const std::vector< byte_t > earlier = bytes_of( "the caller's own bytes" );

    SECTION( "An item fails its check" ) {
        const ZolArchiveReader reader{ lib, spoilt, ZolFormat::Zip };
        // The map starts with an unrelated entry, so the check catches both a lost entry and a
        // first item left behind by the failed call.
        Buffers buffers{ { "kept", earlier } };
        REQUIRE_THROWS_AS( reader.extractTo( buffers ), ZolException );
        REQUIRE( buffers == Buffers{ { "kept", earlier } } );
        std::vector< byte_t > buffer = earlier;
        // Index 1 is the spoilt item.
        REQUIRE_THROWS_AS( reader.extractTo( buffer, 1 ), ZolException );
        REQUIRE( buffer == earlier );
    }

    SECTION( "The caller cancels after the first item" ) {
        ZolArchiveReader reader{ lib, sound, ZolFormat::Zip };
        // Returning false cancels. The callback allows a report of 0 bytes and refuses any later
        // one, and since this archive is undamaged, the cancellation is the only reason for the
        // exception.
        reader.setProgressCallback( []( std::uint64_t processed ) { return processed == 0; } );
        Buffers buffers{ { "kept", earlier } };
        REQUIRE_THROWS_AS( reader.extractTo( buffers ), ZolException );
        REQUIRE( buffers == Buffers{ { "kept", earlier } } );
    }
}

TEST_CASE( "ZolInputArchive: Extraction into a map replaces the archive's paths and keeps the caller's others",
           "[zolinputarchive][memory]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // These paths are already in the order std::map sorts its keys, while the next list is not, so
    // both sorted and unsorted insertion are covered.
    const std::vector< TarEntry > inOrder{ { "b", Kind::File, "new b" },
                                           { "d/e", Kind::File, "new d/e" },
                                           { "m", Kind::File, "new m" } };
    // Out of order, with a path held twice: its latest entry wins.
    const std::vector< TarEntry > shuffled{ { "m", Kind::File, "old entry of m" },
                                            { "d/e", Kind::File, "new d/e" },
                                            { "b", Kind::File, "new b" },
                                            { "m", Kind::File, "new m" } };
    // Both lists must give this same result, as the later "m" in the shuffled one replaces "old
    // entry of m".
    const Buffers extracted{ { "b", bytes_of( "new b" ) }, { "d/e", bytes_of( "new d/e" ) }, { "m", bytes_of( "new m" ) } };
    // The last map has keys before, between and after the archive's paths plus one in common.
    // Extraction should leave six entries: a, c and z kept, b and d/e added, and m replaced.
    const struct {
        const char* name;
        Buffers before;
    } callers[] = { { "an empty map", {} },
                    { "a map holding only paths before the archive's", { { "a", bytes_of( "kept a" ) } } },
                    { "a map holding paths among and of the archive's",
                      { { "a", bytes_of( "kept a" ) },
                        { "c", bytes_of( "kept c" ) },
                        { "m", bytes_of( "replaced m" ) },
                        { "z", bytes_of( "kept z" ) } } } };
    for ( const auto* entries : { &inOrder, &shuffled } ) {
        const auto tar = make_tar( *entries );
        const ZolArchiveReader reader{ lib, tar, ZolFormat::Tar };
        for ( const auto& caller : callers ) {
            // Comparing addresses tells which list is in use, so the six combinations get distinct
            // section names.
            DYNAMIC_SECTION( ( entries == &inOrder ? "paths in order, " : "paths out of order, " ) << caller.name ) {
                Buffers buffers = caller.before;
                reader.extractTo( buffers );
                // Builds the expectation from the caller's map by plain assignment, which
                // overwrites shared keys and leaves the others alone.
                Buffers expected = caller.before;
                for ( const auto& entry : extracted ) {
                    expected[ entry.first ] = entry.second;
                }
                REQUIRE( buffers == expected );
            }
        }
    }
}

TEST_CASE( "ZolInputArchive: Hard links extracted to memory or a stream hold their target's bytes", "[zolinputarchive][hardlink]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const std::string contents = "the target's contents";
    // A hard link entry carries its target's path instead of contents. The third entry points at
    // another link, so its bytes are found only by following two steps: chained.txt to link.txt to
    // target.txt.
    auto tar = make_tar( { { "target.txt", Kind::File, contents },
                           { "link.txt", Kind::Hardlink, "target.txt" },
                           { "chained.txt", Kind::Hardlink, "link.txt" } } );
    const ZolArchiveReader reader{ lib, tar, ZolFormat::Tar };
    REQUIRE( reader.itemsCount() == 3 );

    // Index 0 is the target itself, so only the two links are extracted singly; the map below
    // covers the three together.
    for ( const std::uint32_t index : { 1U, 2U } ) {
        std::vector< byte_t > buffer;
        reader.extractTo( buffer, index );
        REQUIRE( buffer == bytes_of( contents ) );
        std::ostringstream stream;
        reader.extractTo( stream, index );
        REQUIRE( stream.str() == contents );
    }
    Buffers buffers;
    reader.extractTo( buffers );
    REQUIRE( buffers == Buffers{ { "target.txt", bytes_of( contents ) },
                                 { "link.txt", bytes_of( contents ) },
                                 { "chained.txt", bytes_of( contents ) } } );

    SECTION( "A link whose target is not in the archive" ) {
        auto dangling = make_tar( { { "link.txt", Kind::Hardlink, "missing.txt" } } );
        const ZolArchiveReader danglingReader{ lib, dangling, ZolFormat::Tar };
        std::vector< byte_t > buffer;
        // The error must name the target that could not be found, whether the output is a buffer
        // or a map.
        REQUIRE_THROWS_WITH( danglingReader.extractTo( buffer ), Contains( "missing.txt" ) );
        REQUIRE_THROWS_WITH( danglingReader.extractTo( buffers ), Contains( "missing.txt" ) );
    }
}

TEST_CASE( "ZolInputArchive: Item accessors refuse an index past the last item", "[zolinputarchive][index]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // GENERATE runs the test case once per format. It yields pointers, with as<> giving them one
    // common type, and the chosen one is dereferenced into a reference.
    const ZolInOutFormat& format =
        *GENERATE( as< const ZolInOutFormat* >{}, &ZolFormat::Zip, &ZolFormat::Tar, &ZolFormat::SevenZip );
    CAPTURE( format.extension() );
    ZolArchiveWriter writer{ lib, format };
    const auto one = bytes_of( "one" );
    const auto two = bytes_of( "two" );
    writer.addFile( one, "one.txt" );
    writer.addFile( two, "two.txt" );
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    const ZolArchiveReader reader{ lib, archive, format };
    REQUIRE( reader.itemsCount() == 2 );

    const auto invalidIndex = Catch::Matchers::Predicate< ZolException >(
        []( const ZolException& exception ) { return exception.code() == ZolError::InvalidIndex; },
        "Error code should be ZolError::InvalidIndex" );
    // With two items, 2 is the first invalid index. 0xFFFFFFFF is the largest 32-bit value, where
    // adding one wraps to 0 and would slip past a bound check written as index + 1 > count.
    for ( const std::uint32_t index : { 2U, 1000U, 0xFFFFFFFFU } ) {
        CAPTURE( index );
        REQUIRE_THROWS_MATCHES( reader.itemProperty( index, ZolProperty::Path ), ZolException, invalidIndex );
        REQUIRE_THROWS_MATCHES( reader.itemProperty( index, ZolProperty::Size ), ZolException, invalidIndex );
        REQUIRE_THROWS_MATCHES( reader.isItemFolder( index ), ZolException, invalidIndex );
        REQUIRE_THROWS_MATCHES( reader.isItemEncrypted( index ), ZolException, invalidIndex );
    }
    // The last valid index must still work, which guards against a bound that is one too strict.
    REQUIRE( reader.itemProperty( 1, ZolProperty::Path ).getString() == "two.txt" );
    REQUIRE_FALSE( reader.isItemFolder( 1 ) );
}
