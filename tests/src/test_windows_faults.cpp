/*
 * Checks that SysAllocString keeps a wide string whole at lengths just below, at and just above
 * 4096 characters and at 100000, comparing both the stored length and the text.
 */
#include <catch2/catch.hpp>

#include <zolta/windows.hpp>

#include <cstddef>
#include <string>

using namespace zolta;

TEST_CASE( "winapi: Allocating long wide strings", "[winapi][string allocation]" ) {
    // Property values, paths and passwords of any length must survive intact.
    const auto length = GENERATE( as< std::size_t >{}, 4095, 4096, 4097, 100000 );
    const std::wstring longString( length, L'z' );

    BSTR resultString = SysAllocString( longString.c_str() );
    REQUIRE( resultString != nullptr );
    REQUIRE( SysStringLen( resultString ) == length );
    REQUIRE( resultString == longString );
    SysFreeString( resultString );
}
