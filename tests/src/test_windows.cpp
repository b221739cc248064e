/*
 * Exercises the BSTR allocation functions and one HRESULT constant, reached through
 * zolta/windows.hpp. The allocation cases share a pattern: a section picks an allocator and sets
 * the expected text, then checks placed after the sections compare text, character length and byte
 * length, and free the string. Catch2 reruns a test body for its different sections and generated
 * values, so the local variables start afresh in a run. Null input and lengths too large to
 * allocate are covered as well.
 */
#include <catch2/catch.hpp>

#include <zolta/windows.hpp>

#include <string>
#include <type_traits>

using namespace zolta;

TEST_CASE( "winapi: Checking error code macros correct values", "[winapi]" ) {
    // The cast keeps the comparison signed: with a 32-bit LONG the value is negative, while the
    // bare literal is positive where long has 64 bits.
    REQUIRE( HRESULT_WIN32_ERROR_NEGATIVE_SEEK == ((LONG)0x80070083L) );
}

TEST_CASE( "winapi: Allocating BSTR string from nullptr C strings", "[winapi][string allocation]" ) {
    SECTION( "Using SysAllocString" ) {
        REQUIRE( SysAllocString( nullptr ) == nullptr );
    }

    SECTION( "Using a specific length" ) {
        BSTR resultString = nullptr;
        const auto testLength = GENERATE( as< std::size_t >{}, 0, 1, 42, 127, 128 );

        DYNAMIC_SECTION( "SysAllocStringLen with length " << testLength ) {
            resultString = SysAllocStringLen( nullptr, static_cast< UINT >( testLength ) );
            REQUIRE( SysStringLen( resultString ) == testLength );
            REQUIRE( SysStringByteLen( resultString ) == testLength * sizeof( std::remove_pointer< BSTR >::type ) );
        }

        DYNAMIC_SECTION( "SysAllocStringByteLen with byte length " << testLength ) {
            resultString = SysAllocStringByteLen( nullptr, static_cast< UINT >( testLength ) );
            // Integer division drops a partial character: with four-byte characters, 42 bytes
            // count as 10 characters and 1 byte as 0, while the byte length stays exact.
            REQUIRE( SysStringLen( resultString ) == testLength / sizeof( std::remove_pointer< BSTR >::type ) );
            REQUIRE( SysStringByteLen( resultString ) == testLength );
        }

        // Length 0 reaches this check too, so it must give an allocated empty string, not null.
        REQUIRE( resultString != nullptr );
        // The comparison stops at the first null character, so even a string of length 42 equals
        // an empty one when it starts with a null.
        REQUIRE( resultString == std::wstring{} );
        REQUIRE_NOTHROW( SysFreeString( resultString ) );
    }

    SECTION( "Using the max value for the length type" ) {
        const UINT length = 4294967295u;
        REQUIRE( SysAllocStringLen( nullptr, length ) == nullptr );
        REQUIRE( SysAllocStringByteLen( nullptr, length ) == nullptr );
    }

    SECTION( "Using a length value that wraps around" ) {
        // With four-byte characters, 3221225472 * 4 is exactly three times 2^32, so a 32-bit byte
        // count would wrap to 0 and a tiny block would pass for a huge one.
        UINT length = 3221225472u;
        REQUIRE( SysAllocStringLen( nullptr, length ) == nullptr );

        // Here 1073741823 * 4 is 4294967292, which still fits in 32 bits; four more bytes for a
        // prefix or terminator go past the limit.
        length = 1073741823u;
        REQUIRE( SysAllocStringLen( nullptr, length ) == nullptr );

        // With four-byte characters this takes 3221225472 bytes, which fits in 32 bits, so the
        // allocation has to succeed. The test therefore needs about 3 GB of address space.
        length = 805306368u;
        BSTR string = SysAllocStringLen( nullptr, length );
        REQUIRE( string != nullptr );
        REQUIRE( string == std::wstring{} );
        REQUIRE( SysStringLen( string ) == length );
        REQUIRE_NOTHROW( SysFreeString( string ) );
    }
}

TEST_CASE( "winapi: Handling nullptr BSTR strings", "[winapi][nullptr BSTR]" ) {
    REQUIRE( SysStringByteLen( nullptr ) == 0 );
    REQUIRE( SysStringLen( nullptr ) == 0 );
    REQUIRE_NOTHROW( SysFreeString( nullptr ) );
}

TEST_CASE( "winapi: Allocating from wide strings", "[winapi][string allocation]" ) {
    const auto* sample = GENERATE( as< const wchar_t* >{},
                                   L"",
                                   L"h",
                                   L"grape ocean!",
                                   L"supercalifragilistichespiralidoso",
                                   L"perché",
                                   L"ミドリノモリカゼ" );

    DYNAMIC_SECTION( "Testing L" << Catch::Detail::stringify( std::wstring{ sample } ) << " wide string" ) {
        BSTR resultString = nullptr;
        std::wstring expectedString;

        SECTION( "SysAllocString" ) {
            expectedString = sample;
            resultString = SysAllocString( sample );
        }

        SECTION( "SysAllocStringLen" ) {
            expectedString = sample;
            resultString = SysAllocStringLen( sample, static_cast< UINT >( expectedString.size() ) );
        }

        SECTION( "SysAllocStringLen with half-length parameter" ) {
            const std::wstring whole{ sample };
            // Halving rounds down: "grape ocean!" gives 6 characters and "h" gives 0. The source
            // goes on past that length, so the copy needs its own terminator to compare equal.
            expectedString = whole.substr( 0, whole.size() / 2 );
            resultString = SysAllocStringLen( sample, static_cast< UINT >( expectedString.size() ) );
        }

        SECTION( "SysAllocStringLen with zero length parameter" ) {
            // expectedString stays empty here: a zero length with a non-null source still has to
            // allocate.
            resultString = SysAllocStringLen( sample, 0 );
        }

        REQUIRE( resultString != nullptr );
        REQUIRE( resultString == expectedString );
        REQUIRE( SysStringLen( resultString ) == expectedString.size() );
        REQUIRE( SysStringByteLen( resultString ) == ( expectedString.size() * sizeof( OLECHAR ) ) );
        REQUIRE_NOTHROW( SysFreeString( resultString ) );
    }
}

TEST_CASE( "winapi: Allocating from narrow strings", "[winapi][string allocation]" ) {
    const auto* sample = GENERATE( as< const char* >{},
                                   "",
                                   "h",
                                   "grape ocean!",
                                   "supercalifragilistichespiralidoso",
                                   "perché",
                                   "ミドリノモリカゼ" );

    DYNAMIC_SECTION( "Testing " << Catch::Detail::stringify( std::string{ sample } ) << " string" ) {
        BSTR resultString = nullptr;
        std::string expectedString;

        SECTION( "SysAllocStringByteLen" ) {
            expectedString = sample;
            resultString = SysAllocStringByteLen( sample, static_cast< UINT >( expectedString.size() ) );
        }

        SECTION( "SysAllocStringByteLen with half-length parameter" ) {
            const std::string whole{ sample };
            expectedString = whole.substr( 0, whole.size() / 2 );
            resultString = SysAllocStringByteLen( sample, static_cast< UINT >( expectedString.size() ) );
        }

        SECTION( "SysAllocStringByteLen with zero length parameter" ) {
            resultString = SysAllocStringByteLen( sample, 0 );
        }

        REQUIRE( resultString != nullptr );
        // The bytes are stored unwidened, so the result is read back as char, up to its first zero
        // byte.
        REQUIRE( reinterpret_cast< const char* >( resultString ) == expectedString );
        REQUIRE( SysStringLen( resultString ) == ( expectedString.size() / sizeof( OLECHAR ) ) );
        REQUIRE( SysStringByteLen( resultString ) == expectedString.size() );
        REQUIRE_NOTHROW( SysFreeString( resultString ) );
    }
}
