/*
 * Checks that an exception thrown by a caller's callback during compressTo() reaches the caller as
 * it was thrown, for writes to a file and to memory. A foreign exception type must keep its type
 * and leave the destination as it was. A ZolException must keep its message and code and must not
 * be blamed on an input file.
 */
#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zoltalibrary.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

// Not a library exception: what comes back must be the caller's own.
struct CallerStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Pairs a section name with a function that sets one callback on a writer, so one test body can
// serve the file, progress and total callbacks.
struct ThrowingCallback {
    const char* name;
    std::function< void( ZolArchiveWriter& ) > install;
};

} // namespace

TEST_CASE( "UpdateCallback: An exception of the caller's callback during a write comes back as itself",
           "[updatecallback]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto callback = GENERATE(
        as< ThrowingCallback >(),
        ThrowingCallback{ "file", []( ZolArchiveWriter& writer ) {
                             writer.setFileCallback( []( const tstring& path ) { throw CallerStop{ "no " + path }; } );
                         } },
        ThrowingCallback{ "progress", []( ZolArchiveWriter& writer ) {
                             writer.setProgressCallback( []( std::uint64_t ) -> bool { throw CallerStop{ "no progress" }; } );
                         } },
        ThrowingCallback{ "total", []( ZolArchiveWriter& writer ) {
                             writer.setTotalCallback( []( std::uint64_t ) { throw CallerStop{ "no total" }; } );
                         } } );

    // GENERATE runs the test again for each callback, and the name gives every run a section of
    // its own.
    DYNAMIC_SECTION( "Callback: " << callback.name ) {
        const ScratchDirectory scratch{ "test_updatecallback" };
        const std::string text = sample_text();
        const std::vector< byte_t > content( text.begin(), text.end() );
        ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
        writer.addFile( content, "sample.txt" );
        callback.install( writer );

        REQUIRE_THROWS_AS( writer.compressTo( to_tstring( scratch.path() / "out.7z" ) ), CallerStop );
        // Neither an unfinished archive nor a temporary folder may remain after the failed write.
        REQUIRE( fs::is_empty( scratch.path() ) );
        // Starts with known bytes, so that a buffer cleared or partly written before the failure
        // would show.
        std::vector< byte_t > buffer{ 1, 2, 3 };
        REQUIRE_THROWS_AS( writer.compressTo( buffer ), CallerStop );
        REQUIRE( buffer == std::vector< byte_t >{ 1, 2, 3 } );
    }
}

TEST_CASE( "UpdateCallback: A library exception thrown by the caller's file callback is not taken for a bad input",
           "[updatecallback]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const std::vector< byte_t > content{ 'a', 'b' };
    ZolArchiveWriter writer{ lib, ZolFormat::Zip };
    writer.addFile( content, "ab.txt" );
    // Throws the library's own exception type, which the writer could mistake for a failure to
    // read "ab.txt".
    writer.setFileCallback( []( const tstring& ) {
        throw ZolException( "Stopped by the caller", std::make_error_code( std::errc::operation_canceled ) );
    } );
    std::vector< byte_t > archive;
    try {
        writer.compressTo( archive );
        FAIL( "the write went on" );
    } catch ( const ZolException& error ) {
        // Compares the start of the message, so text added after it is accepted.
        REQUIRE( std::string{ error.what() }.rfind( "Stopped by the caller", 0 ) == 0 );
        REQUIRE( error.code() == std::errc::operation_canceled );
        // An entry for "ab.txt" here would mean that the caller's stop had been recorded as a bad
        // input.
        REQUIRE( error.failedFiles().empty() );
    }
}
