#include <catch2/catch.hpp>

#include <zolta/zolpropvariant.hpp>

using namespace zolta;

TEST_CASE( "ZolPropVariant: Non-canonical boolean values", "[ZolPropVariant][boolean]" ) {
    // Any non-zero value is true, as the engine reads booleans: the text must agree with getBool.
    ZolPropVariant propVariant;
    propVariant.vt = VT_BOOL;
    propVariant.boolVal = GENERATE( as< VARIANT_BOOL >{}, 1, 2, 0x7FFF, -2 );

    REQUIRE( propVariant.getBool() );
    REQUIRE( propVariant.toString() == "true" );
}
