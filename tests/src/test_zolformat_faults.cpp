/*
 * Builds a reader, an extractor and a writer from format objects that exist only as temporaries in
 * the constructor call, then queries and uses them after those temporaries are destroyed. A kept
 * reference or pointer to the temporary would dangle in the later calls.
 */
#include <catch2/catch.hpp>

#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolextractor.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

TEST_CASE( "ZolFormat: A format written in place for a reader outlives the call", "[zolformat]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const tstring archive = to_tstring( test_archives_dir / "extraction" / "single_file" / "clouds.jpg.xz" );

    const ZolArchiveReader reader{ lib, archive, ZolInFormat{ 0x0C } };
    REQUIRE( reader.format() == ZolFormat::Xz );
    REQUIRE( reader.items()[ 0 ].path() == "clouds.jpg" );

    const ZolFileExtractor extractor{ lib, ZolInFormat{ 0x0C } };
    REQUIRE( extractor.format() == ZolFormat::Xz );
}

TEST_CASE( "ZolFormat: A format written in place for a writer outlives the call", "[zolformat]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // No method is set on the writer afterwards, so the Lzma2 expected below is the one given in
    // the temporary.
    ZolArchiveWriter writer{ lib, ZolInOutFormat{ 0x07, ".7z", ZolCompressionMethod::Lzma2, ZolFormatFeature::MultipleFiles } };
    REQUIRE( writer.compressionFormat() == ZolFormat::SevenZip );
    REQUIRE( writer.compressionMethod() == ZolCompressionMethod::Lzma2 );

    const std::vector< byte_t > content{ 'o', 'k' };
    writer.addFile( content, "ok.txt" );
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    // Reading back with the library's own format constant checks the bytes written, independently
    // of the temporary.
    const ZolArchiveReader reader{ lib, archive, ZolFormat::SevenZip };
    REQUIRE( reader.items()[ 0 ].path() == "ok.txt" );
}
