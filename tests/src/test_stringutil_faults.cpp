#include <catch2/catch.hpp>

#include "internal/stringutil.hpp"

#include <cstdint>
#include <string>
#include <tuple>

using namespace zolta;

TEST_CASE( "util: Narrowing stops at the given size", "[stringutil][narrow]" ) {
    const std::wstring text{ L"grape ocean!" };

    REQUIRE( narrow( text.c_str(), 5 ) == "grape" );
    REQUIRE( narrow( text.c_str(), 1 ) == "g" );
    REQUIRE( narrow( text.c_str(), 0 ).empty() );
    // A NUL is a character like any other: strings keep it, in both directions.
    REQUIRE( narrow( L"gra\0pe", 6 ) == std::string( "gra\0pe", 6 ) );
    REQUIRE( widen( std::string( "gra\0pe", 6 ) ) == std::wstring( L"gra\0pe", 6 ) );
}

TEST_CASE( "util: Converting code points at the edges of UTF-8", "[stringutil]" ) {
    using Case = std::tuple< std::wstring, std::string >;
    const auto [ wide, utf8 ] = GENERATE( values< Case >( {
        Case{ std::wstring( 1, static_cast< wchar_t >( 0x7F ) ), "\x7F" },
        Case{ std::wstring( 1, static_cast< wchar_t >( 0x80 ) ), "\xC2\x80" },
        Case{ std::wstring( 1, static_cast< wchar_t >( 0x7FF ) ), "\xDF\xBF" },
        Case{ std::wstring( 1, static_cast< wchar_t >( 0x800 ) ), "\xE0\xA0\x80" },
        Case{ std::wstring( 1, static_cast< wchar_t >( 0xD7FF ) ), "\xED\x9F\xBF" },
        Case{ std::wstring( 1, static_cast< wchar_t >( 0xE000 ) ), "\xEE\x80\x80" },
        Case{ std::wstring( 1, static_cast< wchar_t >( 0xFFFF ) ), "\xEF\xBF\xBF" },
        Case{ std::wstring( 1, static_cast< wchar_t >( 0x10000 ) ), "\xF0\x90\x80\x80" },
        Case{ std::wstring( 1, static_cast< wchar_t >( 0x10FFFF ) ), "\xF4\x8F\xBF\xBF" },
    } ) );

    REQUIRE( narrow( wide.c_str(), wide.size() ) == utf8 );
    REQUIRE( widen( utf8 ) == wide );
}

TEST_CASE( "util: Narrowing values beyond Unicode", "[stringutil][narrow]" ) {
    const auto codePoint = GENERATE( as< std::uint32_t >{}, 0x110000u, 0x7FFFFFFFu, 0xFFFFFFFFu );
    const std::wstring wide( 1, static_cast< wchar_t >( codePoint ) );

    REQUIRE( narrow( wide.c_str(), wide.size() ) == "\uFFFD" );
}

TEST_CASE( "util: Widening malformed UTF-8", "[stringutil][widen]" ) {
    // Each malformed sequence becomes one U+FFFD; the byte that shows the fault starts anew.
    using Case = std::tuple< std::string, std::wstring >;
    const auto [ utf8, expected ] = GENERATE( values< Case >( {
        Case{ "\x80", L"\uFFFD" },                    // continuation byte without a lead
        Case{ "a\xFF" "b", L"a\uFFFDb" },             // byte that never occurs in UTF-8
        Case{ "\xC0\xAF", L"\uFFFD\uFFFD" },          // overlong lead bytes are invalid by themselves
        Case{ "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD" }, // overlong three-byte form
        Case{ "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD" }, // encoded surrogate
        Case{ "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD" }, // above U+10FFFF
        Case{ "\xC3" "A", L"\uFFFDA" },               // sequence broken by an ASCII byte
        Case{ "ok\xE3\x82", L"ok\uFFFD" },            // unfinished at the end
        Case{ "\xF0\x9F\x98", L"\uFFFD" },            // unfinished four-byte sequence
    } ) );

    REQUIRE( widen( utf8 ) == expected );
}

TEST_CASE( "util: Converting strings at the engine boundary", "[stringutil][engine]" ) {
    // The engine's side: UTF-16 inside wchar_t, and U+EF00 plus the byte for each byte of a
    // stored name that is not UTF-8.
    using Case = std::tuple< std::wstring, std::string >;
    const auto [ engine, text ] = GENERATE( values< Case >( {
        Case{ L"", "" },
        Case{ L"perch\u00E9", "perch\xC3\xA9" },
        Case{ L"\xD83D\xDE00.txt", "\xF0\x9F\x98\x80.txt" },
        Case{ L"a/\xD83D\xDE01/\xDBFF\xDFFF", "a/\xF0\x9F\x98\x81/\xF4\x8F\xBF\xBF" },
        Case{ L"caf\xEFE9.txt", "caf\xE9.txt" },
        Case{ L"\xEFC3" L"A\xEF80", "\xC3" "A\x80" },
        // A real character of the escape range travels as the escapes of its bytes.
        Case{ L"p\xEFEE\xEFBE\xEF80q", "p\xEE\xBE\x80q" },
        Case{ L"\xEF7F", "\xEE\xBD\xBF" },
        Case{ std::wstring( L"a\0b", 3 ), std::string( "a\0b", 3 ) },
    } ) );

    REQUIRE( from_engine_string( engine ) == text );
    REQUIRE( to_engine_string( text ) == engine );
}

TEST_CASE( "util: Reading engine strings with unpaired surrogates", "[stringutil][engine]" ) {
    using Case = std::tuple< std::wstring, std::string >;
    const auto [ engine, text ] = GENERATE( values< Case >( {
        Case{ L"\xD83D", "\uFFFD" },
        Case{ L"\xDE00x", "\uFFFDx" },
        Case{ L"\xD83Dx", "\uFFFDx" },
        Case{ L"\xDE00\xD83D", "\uFFFD\uFFFD" },
        Case{ L"\xD83D\xD83D\xDE00", "\uFFFD\xF0\x9F\x98\x80" },
        // A code point beyond U+FFFF in one wchar_t is taken as it is.
        Case{ std::wstring( 1, static_cast< wchar_t >( 0x1F600 ) ), "\xF0\x9F\x98\x80" },
    } ) );

    REQUIRE( from_engine_string( engine ) == text );
}

TEST_CASE( "util: Every byte string survives the engine boundary", "[stringutil][engine]" ) {
    const auto survives = []( const std::string& text ) { return from_engine_string( to_engine_string( text ) ) == text; };
    // Every string of one and two bytes, then longer ones from a fixed pseudo-random sequence.
    for ( unsigned first = 0; first < 256; ++first ) {
        for ( unsigned second = 0; second < 257; ++second ) {
            std::string text( 1, static_cast< char >( first ) );
            if ( second < 256 ) {
                text += static_cast< char >( second );
            }
            if ( !survives( text ) ) {
                FAIL( "bytes " << first << " " << second );
            }
        }
    }
    std::uint32_t state = 12345;
    for ( int sample = 0; sample < 100000; ++sample ) {
        std::string text;
        for ( int length = 3 + sample % 6; length > 0; --length ) {
            state = state * 1103515245u + 12345u;
            // Mostly bytes that start or continue UTF-8 sequences, so that many are well formed.
            const auto byte = static_cast< std::uint8_t >( state >> 24 );
            text += static_cast< char >( byte < 0x20 ? byte : 0x80 | ( byte & 0x7F ) );
        }
        if ( !survives( text ) ) {
            FAIL( "sample " << sample );
        }
    }
    SUCCEED();
}
