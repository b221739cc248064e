#include <catch2/catch.hpp>

#include <zolta/zolpropvariant.hpp>

#include <string>
#include <utility>

using namespace zolta;

TEST_CASE( "ZolPropVariant: Non-canonical boolean values", "[ZolPropVariant][boolean]" ) {
    // Any non-zero value is true, as the engine reads booleans: the text must agree with getBool.
    ZolPropVariant propVariant;
    propVariant.vt = VT_BOOL;
    propVariant.boolVal = GENERATE( as< VARIANT_BOOL >{}, 1, 2, 0x7FFF, -2 );

    REQUIRE( propVariant.getBool() );
    REQUIRE( propVariant.toString() == "true" );
}

TEST_CASE( "ZolPropVariant: Strings as the engine hands them", "[ZolPropVariant][string]" ) {
    using Case = std::pair< std::wstring, std::string >;
    const auto [ wide, text ] = GENERATE( values< Case >( {
        Case{ std::wstring( L"a\0b", 3 ), std::string( "a\0b", 3 ) },      // NULs are kept
        Case{ L"\xD83D\xDE00.txt", "\xF0\x9F\x98\x80.txt" },             // a surrogate pair
        Case{ L"caf\xEFE9", "caf\xE9" },                                 // an escaped stored byte
    } ) );
    const ZolPropVariant propVariant{ wide };

    REQUIRE( propVariant.getString() == text );
    REQUIRE( propVariant.toString() == text );
}
