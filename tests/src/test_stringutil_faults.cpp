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
    // A NUL ends the conversion before the size does.
    REQUIRE( narrow( L"gra\0pe", 6 ) == "gra" );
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
