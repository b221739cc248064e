/*
 * Checks what a ZolException carries, a message, an error code and a list of failed files, and
 * that handlers for the standard exception types catch it. The first case builds exceptions
 * directly, with no failed file, one or several; the second throws one and reads it back through
 * its base classes.
 */
#include <catch2/catch.hpp>

#include <zolta/zolexception.hpp>

#include <stdexcept>
#include <string>
#include <system_error>

using namespace zolta;

TEST_CASE( "ZolException: Message, code and failed files", "[ZolException]" ) {
    SECTION( "Without failed files" ) {
        const ZolException exception{ "Cannot set the word size", make_error_code( ZolError::InvalidWordSize ) };
        REQUIRE( exception.code() == ZolError::InvalidWordSize );
        // The given text and the code's message are joined with a colon and a space.
        REQUIRE( std::string{ exception.what() } ==
                 "Cannot set the word size: Invalid word size for the chosen compression method." );
        REQUIRE( exception.failedFiles().empty() );
    }

    SECTION( "With one failed file" ) {
        const std::error_code code = std::make_error_code( std::errc::invalid_argument );
        // The path is passed without a code of its own, so the list pairs it with the exception's
        // code.
        const ZolException exception{ tstring{ "Input path points to a directory, not a file" }, code, "folder/" };
        REQUIRE( exception.code() == code );
        REQUIRE( exception.failedFiles().size() == 1 );
        REQUIRE( exception.failedFiles().front().first == "folder/" );
        REQUIRE( exception.failedFiles().front().second == code );
    }

    SECTION( "With several failed files, each with its own code" ) {
        // Here the entries keep their own codes, and the exception's code is a separate, overall
        // one.
        const FailedFiles failedFiles{ { "missing.txt", std::error_code{ ENOENT, std::system_category() } },
                                       { "locked.txt", std::error_code{ EACCES, std::system_category() } } };
        const ZolException exception{ "Error while compressing files",
                                      make_error_code( ZolError::CompressionFailed ),
                                      failedFiles };
        REQUIRE( exception.failedFiles() == failedFiles );
        REQUIRE( exception.code() == ZolError::CompressionFailed );
    }
}

TEST_CASE( "ZolException: Caught as a standard exception", "[ZolException]" ) {
    const auto throwing = [] {
        throw ZolException( "Could not open the archive", make_hresult_code( S_FALSE ), tstring{ "archive.7z" } );
    };

    REQUIRE_THROWS_AS( throwing(), std::system_error );
    REQUIRE_THROWS_AS( throwing(), std::runtime_error );
    REQUIRE_THROWS_WITH( throwing(), Catch::Matchers::StartsWith( "Could not open the archive: " ) );
    // If nothing were thrown, the checks in the handler would be skipped unnoticed; the
    // REQUIRE_THROWS lines above rule that out.
    try {
        throwing();
    } catch ( const std::system_error& error ) {
        REQUIRE( error.code() == make_hresult_code( S_FALSE ) );
        // The reference cast throws std::bad_cast if the caught object is not a ZolException.
        REQUIRE( dynamic_cast< const ZolException& >( error ).failedFiles().size() == 1 );
    }
}
