/*
 * Extracts small tars holding hard links by five routes and checks that a link yields the bytes of
 * the entry it refers to. extraction_ways() lists the routes as functions from tar bytes to a map
 * of path to bytes, which listing() flattens for comparison. Routes that fetch single items share
 * per_item(), which takes its indices from latest_file_entries(), so a repeated path counts with
 * its last entry. The second test covers a link placed before its target, which extraction to
 * memory has to refuse.
 */
#include <catch2/catch.hpp>

#include "crafted_tar.hpp"
#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolextractor.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;
using Catch::Matchers::Contains;

namespace {

using Kind = TarEntry::Kind;
using Contents = std::map< tstring, std::string >; // file item path to its bytes

std::string text_of( const std::vector< byte_t >& bytes ) {
    return { bytes.begin(), bytes.end() };
}

// "path=bytes" lines, for a failure that shows what differs.
std::string listing( const Contents& contents ) {
    // The map iterates in path order, so equal contents give equal text however the items were
    // extracted.
    std::string text;
    for ( const auto& item : contents ) {
        text += item.first + "=" + item.second + "\n";
    }
    return text;
}

// The index of the latest entry of every file item path: what a folder keeps of that path.
std::map< tstring, std::uint32_t > latest_file_entries( const ZolArchiveReader& reader ) {
    // Later entries overwrite earlier ones, which relies on the reader yielding items in archive
    // order. With c, h, c, h2 at indices 0 to 3 the result is c=2, h=1, h2=3.
    std::map< tstring, std::uint32_t > latest;
    for ( const auto& item : reader ) {
        if ( !item.isDir() ) {
            latest[ item.path() ] = item.index();
        }
    }
    return latest;
}

// One way of extracting every file item of a tar given as bytes.
struct ExtractionWay {
    const char* name;
    std::function< Contents( const ZoltaLibrary&, const std::vector< byte_t >&, const ScratchDirectory& ) > extract;
};

// Extracts each item alone, by the index of its path's latest entry.
Contents per_item( const ZolArchiveReader& reader, const std::function< std::string( std::uint32_t ) >& extractItem ) {
    Contents contents;
    for ( const auto& entry : latest_file_entries( reader ) ) {
        contents[ entry.first ] = extractItem( entry.second );
    }
    return contents;
}

const std::vector< ExtractionWay >& extraction_ways() {
    static const std::vector< ExtractionWay > ways{
        { "to a folder",
          []( const ZoltaLibrary& lib, const std::vector< byte_t >& tar, const ScratchDirectory& scratch ) {
              const fs::path archive = scratch.path() / "links.tar";
              // The temporary stream is destroyed at the end of this statement, which flushes and
              // closes the file before the extractor opens it. Binary mode keeps newline bytes
              // untranslated.
              std::ofstream( archive, std::ios::binary )
                  .write( reinterpret_cast< const char* >( tar.data() ), static_cast< std::streamsize >( tar.size() ) );
              const fs::path outDir = scratch.path() / "out";
              ZolFileExtractor{ lib, ZolFormat::Tar }.extract( archive.string(), outDir.string() );
              Contents contents;
              // This reader over the same bytes gives just the paths to look for; the contents
              // come from disk. A path such as ./e/g stays the map key as spelt, while the file it
              // leads to is out/e/g.
              for ( const auto& entry : latest_file_entries( ZolArchiveReader{ lib, tar, ZolFormat::Tar } ) ) {
                  contents[ entry.first ] = read_text_file( outDir / entry.first );
              }
              return contents;
          } },
        { "to a map",
          []( const ZoltaLibrary& lib, const std::vector< byte_t >& tar, const ScratchDirectory& ) {
              std::map< tstring, std::vector< byte_t > > buffers;
              // One call extracts the whole archive, so h has to come out as v1 although the
              // buffer for c ends up holding v2-longer.
              ZolArchiveReader{ lib, tar, ZolFormat::Tar }.extractTo( buffers );
              Contents contents;
              for ( const auto& buffer : buffers ) {
                  contents[ buffer.first ] = text_of( buffer.second );
              }
              return contents;
          } },
        { "to a buffer per item",
          []( const ZoltaLibrary& lib, const std::vector< byte_t >& tar, const ScratchDirectory& ) {
              const ZolArchiveReader reader{ lib, tar, ZolFormat::Tar };
              return per_item( reader, [ &reader ]( std::uint32_t index ) {
                  std::vector< byte_t > buffer;
                  reader.extractTo( buffer, index );
                  return text_of( buffer );
              } );
          } },
        { "to a stream per item",
          []( const ZoltaLibrary& lib, const std::vector< byte_t >& tar, const ScratchDirectory& ) {
              const ZolArchiveReader reader{ lib, tar, ZolFormat::Tar };
              return per_item( reader, [ &reader ]( std::uint32_t index ) {
                  std::ostringstream stream;
                  reader.extractTo( stream, index );
                  return stream.str();
              } );
          } },
        { "by the extractor's extract of single items",
          []( const ZoltaLibrary& lib, const std::vector< byte_t >& tar, const ScratchDirectory& ) {
              const ZolMemExtractor extractor{ lib, ZolFormat::Tar };
              // The temporary reader serves only to find the indices and lives until per_item
              // returns; the extractor is handed the raw tar again for each item.
              return per_item( ZolArchiveReader{ lib, tar, ZolFormat::Tar }, [ & ]( std::uint32_t index ) {
                  std::vector< byte_t > buffer;
                  extractor.extract( tar, buffer, index );
                  std::ostringstream stream;
                  extractor.extract( tar, stream, index );
                  // Buffer and stream output must agree, so the one string returned stands for
                  // both overloads.
                  REQUIRE( stream.str() == text_of( buffer ) );
                  return stream.str();
              } );
          } } };
    return ways;
}

} // namespace

// Runs two tars through five routes, ten sections in all. In the first tar h lies between v1 and
// v2-longer, so it has to give v1, while h2 after the rewrite gives v2-longer. In the second,
// e/chained names ././e//plain, which reduces to e/plain, itself a link to the item stored as
// ./e/g, so two steps lead to its bytes.
TEST_CASE( "ZolInputArchive: Hard links give the same bytes whichever way they are extracted", "[hardlink]" ) {
    struct LinkedTar {
        const char* name;
        std::vector< TarEntry > entries;
        Contents expected;
    };
    // A link stands for the latest entry of its target's path before it, as a folder keeps it.
    const std::vector< LinkedTar > tars{
        { "a target written again between its links",
          { { "c", Kind::File, "v1" },
            { "h", Kind::Hardlink, "c" },
            { "c", Kind::File, "v2-longer" },
            { "h2", Kind::Hardlink, "c" } },
          { { "c", "v2-longer" }, { "h", "v1" }, { "h2", "v2-longer" } } },
        { "targets and items spelt with dots and doubled separators",
          { { "d/f", Kind::File, "data" },
            { "d/dotted", Kind::Hardlink, "./d/f" },
            { "d/doubled", Kind::Hardlink, "d//f" },
            { "d/inner", Kind::Hardlink, "d/./f" },
            { "./e/g", Kind::File, "more" },
            { "e/plain", Kind::Hardlink, "e/g" },
            { "e/chained", Kind::Hardlink, "././e//plain" } },
          { { "d/f", "data" },
            { "d/dotted", "data" },
            { "d/doubled", "data" },
            { "d/inner", "data" },
            { "./e/g", "more" },
            { "e/plain", "more" },
            { "e/chained", "more" } } } };

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    for ( const auto& tar : tars ) {
        const std::vector< byte_t > bytes = make_tar( tar.entries );
        for ( const auto& way : extraction_ways() ) {
            DYNAMIC_SECTION( tar.name << ", " << way.name ) {
                const ScratchDirectory scratch{ "test_hardlinkitem" };
                REQUIRE( listing( way.extract( lib, bytes, scratch ) ) == listing( tar.expected ) );
            }
        }
    }
}

// The link sits at index 0 and its target at index 1, so no entry of that path precedes the link.
// The map, buffer and stream overloads have to fail with the same message, matched as a substring.
TEST_CASE( "ZolInputArchive: Hard links to a target only later in the archive are refused in memory", "[hardlink]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto tar = make_tar( { { "early", Kind::Hardlink, "late" }, { "late", Kind::File, "data" } } );
    const ZolArchiveReader reader{ lib, tar, ZolFormat::Tar };
    const auto refusal = Contains( "hard link 'early': its target 'late' is not in the archive" );

    std::map< tstring, std::vector< byte_t > > buffers;
    REQUIRE_THROWS_WITH( reader.extractTo( buffers ), refusal );
    // The refusal must not leave partial results: not even late, which is an ordinary file, may
    // appear in the map.
    REQUIRE( buffers.empty() );
    std::vector< byte_t > buffer;
    REQUIRE_THROWS_WITH( reader.extractTo( buffer, 0 ), refusal );
    std::ostringstream stream;
    REQUIRE_THROWS_WITH( reader.extractTo( stream, 0 ), refusal );
    REQUIRE( stream.str().empty() );
}
