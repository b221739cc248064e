/*
 * Reads a two-file tar held in memory through stream overloads: one entry to an output stream,
 * then the whole archive to a map. Plain text given to the same extractor must end in a
 * ZolException.
 */
#include <catch2/catch.hpp>

#include "crafted_tar.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolexception.hpp>
#include <zolta/zolextractor.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <sstream>
#include <string>

using namespace zolta;
using namespace zolta::test;

TEST_CASE( "ZolStreamExtractor: Extracting an archive read from a stream", "[zolstreamextractor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ZolStreamExtractor extractor{ lib, ZolFormat::Tar };
    REQUIRE( extractor.extractionFormat() == ZolFormat::Tar );

    const auto tar = make_tar( { { "first.txt", TarEntry::Kind::File, "first" },
                                 { "second.txt", TarEntry::Kind::File, "second" } } );
    // Building the string from iterators keeps the tar's NUL bytes, which a C string would stop
    // at.
    std::istringstream input( std::string( tar.begin(), tar.end() ) );

    std::ostringstream output;
    // Indices start at 0, so 1 selects second.txt.
    extractor.extract( input, output, 1 );
    REQUIRE( output.str() == "second" );

    std::map< tstring, std::vector< byte_t > > contents;
    extractor.extract( input, contents ); // the same stream again: it is read from its start
    REQUIRE( contents.size() == 2 );

    std::istringstream notAnArchive( "plain text" );
    REQUIRE_THROWS_AS( extractor.test( notAnArchive ), ZolException );
}
