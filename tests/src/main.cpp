/*
 * Prints how the test program was built and which files it uses, then runs the Catch2 session. The
 * exit code is that of the command line check if it fails, otherwise that of the run, or 1 after
 * an exception that escapes.
 */
#define CATCH_CONFIG_RUNNER
#include <catch2/catch.hpp>

#include "test_fixtures.hpp"

#include <exception>
#include <iostream>
#include <system_error>

namespace {

const char* option_state( bool enabled ) {
    return enabled ? "ON" : "OFF";
}

// With an error code the call does not throw: an unreadable link gives an empty path.
zolta::fs::path executable_path() {
    std::error_code error;
    return zolta::fs::read_symlink( "/proc/self/exe", error );
}

// Turns each macro's presence into a constant, so the printing below needs no conditionals.
void print_build_report( std::ostream& output ) {
#ifdef ZOLTA_AUTO_FORMAT
    constexpr bool autoFormat = true;
#else
    constexpr bool autoFormat = false;
#endif
#ifdef ZOLTA_REGEX_MATCHING
    constexpr bool regexMatching = true;
#else
    constexpr bool regexMatching = false;
#endif
#ifdef ZOLTA_USE_NATIVE_STRING
    constexpr bool nativeString = true;
#else
    constexpr bool nativeString = false;
#endif
#ifdef ZOLTA_USE_STANDARD_FILESYSTEM
    constexpr bool standardFilesystem = true;
#else
    constexpr bool standardFilesystem = false;
#endif
    output << "[zolta] Executable: " << executable_path().string() << '\n'
           << "[zolta] Engine library: " << zolta::test::sevenzip_lib_path() << '\n'
           << "[zolta] Test data: " << zolta::test::test_data_dir.string() << '\n'
           << "[zolta] ZOLTA_AUTO_FORMAT: " << option_state( autoFormat ) << '\n'
           << "[zolta] ZOLTA_REGEX_MATCHING: " << option_state( regexMatching ) << '\n'
           << "[zolta] ZOLTA_USE_NATIVE_STRING: " << option_state( nativeString ) << '\n'
           << "[zolta] ZOLTA_USE_STANDARD_FILESYSTEM: " << option_state( standardFilesystem ) << '\n'
           << std::endl;
}

} // namespace

int main( int argc, char* argv[] ) {
    try {
        // Inside the try block, so that an exception while the report is built also ends with exit
        // code 1.
        print_build_report( std::cout );
        Catch::Session session;
        const int commandLineResult = session.applyCommandLine( argc, argv );
        // A command line that Catch2 rejects ends the program before any test runs.
        if ( commandLineResult != 0 ) {
            return commandLineResult;
        }
        return session.run();
    } catch ( const std::exception& error ) {
        std::cerr << "Unhandled exception: " << error.what() << '\n';
        return 1;
    } catch ( ... ) {
        return 1;
    }
}
