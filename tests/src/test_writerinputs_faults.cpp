#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <sstream>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

TEST_CASE( "ZolArchiveReader: An empty tar written to memory opens from a buffer and a stream",
           "[zolarchivereader][zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ZolArchiveWriter writer{ lib, ZolFormat::Tar };
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    REQUIRE_FALSE( archive.empty() );

    const ZolArchiveReader fromBuffer{ lib, archive, ZolFormat::Tar };
    REQUIRE( fromBuffer.itemsCount() == 0 );
    REQUIRE_NOTHROW( fromBuffer.test() );

    std::istringstream stream{ std::string( archive.begin(), archive.end() ) };
    const ZolArchiveReader fromStream{ lib, stream, ZolFormat::Tar };
    REQUIRE( fromStream.itemsCount() == 0 );
    REQUIRE_NOTHROW( fromStream.test() );
}
