#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchiveeditor.hpp>
#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolextractor.hpp>
#include <zolta/zoltalibrary.hpp>

#include <string>
#include <system_error>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

// An archive whose password is the part of kPasswordWithNul before the NUL.
const std::string kPasswordWithNul( "secret\0more", 11 );

// The archive is locked with "secret", and -mhe=on encrypts the file names too, so even listing
// needs the password. Code that cut kPasswordWithNul at its NUL would open this archive without
// complaint, and the expected exception would be missing.
fs::path encrypted_archive( const ScratchDirectory& scratch ) {
    const fs::path input = scratch.path() / "note.txt";
    write_text_file( input, "hidden" );
    const fs::path archive = scratch.path() / "locked.7z";
    if ( run_7z( { "a", "-bd", "-psecret", "-mhe=on", to_tstring( archive ), to_tstring( input ) } ).exitCode != 0 ) {
        throw std::runtime_error( "7z a failed" );
    }
    return archive;
}

// The code is checked as well as the type, so that a ZolException for another reason, such as a
// wrong password, does not pass as a refusal.
bool is_invalid_argument( const ZolException& exception ) {
    return exception.code() == std::errc::invalid_argument;
}

} // namespace

TEST_CASE( "ZolArchiveReader: A password holding a NUL is refused", "[zolarchivereader][password]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_passwords" };
    const tstring archive = to_tstring( encrypted_archive( scratch ) );
    const auto refused = Catch::Matchers::Predicate< ZolException >( is_invalid_argument, "an invalid argument" );

    SECTION( "Given to the reader" ) {
        REQUIRE_THROWS_MATCHES( ZolArchiveReader( lib, archive, ZolFormat::SevenZip, kPasswordWithNul ),
                                ZolException, refused );
    }
    SECTION( "Set on an extractor" ) {
        ZolFileExtractor extractor{ lib, ZolFormat::SevenZip };
        REQUIRE_THROWS_MATCHES( extractor.setPassword( kPasswordWithNul ), ZolException, refused );
    }
    SECTION( "Answered by the password callback" ) {
        ZolFileExtractor extractor{ lib, ZolFormat::SevenZip };
        // The callback itself is accepted; its answer is first seen when test() asks for the
        // password, so the exception is expected there.
        extractor.setPasswordCallback( [] { return kPasswordWithNul; } );
        REQUIRE_THROWS_MATCHES( extractor.test( archive ), ZolException, refused );
    }
    SECTION( "Given to the editor" ) {
        REQUIRE_THROWS_MATCHES( ZolArchiveEditor( lib, archive, ZolFormat::SevenZip, kPasswordWithNul ),
                                ZolException, refused );
    }
    SECTION( "Set on a writer" ) {
        ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
        REQUIRE_THROWS_MATCHES( writer.setPassword( kPasswordWithNul, true ), ZolException, refused );
        // A refused password must not be stored on the way to the exception.
        REQUIRE( writer.password().empty() );
    }
}

TEST_CASE( "ZolArchiveWriter: A password beyond the Basic Multilingual Plane is the one 7z takes",
           "[zolarchivewriter][password]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_passwords" };
    // The four bytes F0 9F 98 80 are one code point, which UTF-16 writes as the pair D83D DE00.
    // The last escape ends before "w" because that is not a hex digit.
    const std::string password = "p\xF0\x9F\x98\x80w"; // U+1F600 inside
    const fs::path archive = scratch.path() / "emoji.7z";
    const std::string text = "guarded";
    const std::vector< byte_t > content( text.begin(), text.end() );

    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    writer.setPassword( password, true );
    writer.addFile( content, "note.txt" );
    writer.compressTo( to_tstring( archive ) );

    // Reading back with the library alone would not be enough: the same wrong conversion on
    // writing and reading would cancel out.
    REQUIRE( cli_tests_ok( archive, password ) );
    REQUIRE( library_read_back( lib, archive, ZolFormat::SevenZip, password ) ==
             std::map< std::string, std::string >{ { "note.txt", text } } );
}
