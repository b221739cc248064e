/*
 * Checks the conversions between wide strings and UTF-8 in both directions. narrow() takes a
 * pointer and a length, and is also tried with a null pointer and with units that have no UTF-8
 * form; widen() is checked on the same texts the other way round.
 */
#include <catch2/catch.hpp>

#include "internal/stringutil.hpp"

#include <string>
#include <tuple>

using namespace zolta;

TEST_CASE( "util: Narrowing wide string to std::string", "[stringutil][narrow]" ) {
    std::wstring testInput;
    std::string testOutput;

    SECTION( "Converting from nullptr C wide string" ) {
        REQUIRE( narrow( nullptr, 0 ).empty() );
        // The length must not be trusted when the pointer is null: the result is empty and nothing
        // is read.
        REQUIRE( narrow( nullptr, 42 ).empty() );
    }

    SECTION( "Converting wide strings with unencodable UTF-8 chars" ) {
        // 0xDC80 is a low surrogate with no high one before it, and 0xD843 below a high one with
        // nothing after it. Each becomes a single U+FFFD.
        testInput = std::wstring( 1, static_cast< wchar_t >( 0xDC80 ) );
        testOutput = narrow( testInput.c_str(), testInput.size() );
        REQUIRE( testOutput == "\uFFFD" );

        testInput = std::wstring( 1, static_cast< wchar_t >( 0xD843 ) );
        testOutput = narrow( testInput.c_str(), testInput.size() );
        REQUIRE( testOutput == "\uFFFD" );
    }

    SECTION( "Converting wide strings without unencodable UTF-8 characters" ) {
        std::tie( testInput, testOutput ) = GENERATE( table< const wchar_t*, const char* >(
            { { L"", "" },
              { L"h", "h" },
              { L"grape ocean!", "grape ocean!" },
              { L"supercalifragilistichespiralidoso", "supercalifragilistichespiralidoso" },
              { L"perché", "perché" },
              { L"ミドリノモリカゼ", "ミドリノモリカゼ" } } ) );

        // Named after the narrow text, which the stream behind the section name can print.
        DYNAMIC_SECTION( "Converting L\"" << testOutput << "\" to narrow string" ) {
            REQUIRE( narrow( testInput.c_str(), testInput.size() ) == testOutput );
        }
    }
}

TEST_CASE( "util: Widening narrow string to std::wstring", "[stringutil][widen]" ) {
    std::string testInput;
    std::wstring testOutput;

    // Mirrors the table above, so each text is checked in both directions.
    std::tie( testInput, testOutput ) = GENERATE( table< const char*, const wchar_t* >(
        { { "", L"" },
          { "h", L"h" },
          { "grape ocean!", L"grape ocean!" },
          { "supercalifragilistichespiralidoso", L"supercalifragilistichespiralidoso" },
          { "perché", L"perché" },
          { "ミドリノモリカゼ", L"ミドリノモリカゼ" } } ) );

    DYNAMIC_SECTION( "Converting \"" << testInput << "\" to wide string" ) {
        REQUIRE( widen( testInput ) == testOutput );
    }
}
