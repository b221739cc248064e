/*
 * Pins down how library errors, engine operation results and HRESULT values behave as
 * std::error_code, and how ZolFailureSource conditions group them. A code is a number plus a
 * category, so the cases check both: the same number in two categories must compare unequal. The
 * ZolFailureSource cases compare codes from different categories with a condition, first those
 * that belong to it and then those that do not. Numbers and texts are written out literally, so
 * renumbering a listed enumerator or rewording a listed message fails here.
 */
#include <catch2/catch.hpp>

#include <zolta/zolerrorcode.hpp>

#include <cerrno>
#include <string>
#include <system_error>
#include <tuple>

using namespace zolta;

TEST_CASE( "ZolError: Codes of the library's own category", "[ZolError]" ) {
    REQUIRE( std::string{ internal_category().name() } == "zolta" );

    SECTION( "The fixed values and messages" ) {
        using Case = std::tuple< ZolError, int, std::string >;
        // GENERATE runs the test case again for each row, so a failing row does not hide the
        // others.
        const auto [ error, value, message ] = GENERATE( values< Case >( {
            Case{ ZolError::InvalidCompressionMethod, 7, "Invalid compression method for the chosen archive format." },
            Case{ ZolError::InvalidDictionarySize, 8, "Invalid dictionary size for the chosen compression method." },
            Case{ ZolError::InvalidWordSize, 10, "Invalid word size for the chosen compression method." },
            Case{ ZolError::InvalidZipPassword,
                  21,
                  "7-Zip only supports printable ASCII characters for passwords when creating Zip archives." },
            Case{ ZolError::ItemPathOutsideOutputDirectory,
                  23,
                  "The extracted item path would be outside the output directory" },
            Case{ ZolError::ItemHasAbsolutePath, 24, "The item has an absolute path." },
            Case{ ZolError::InvalidItemPath, 25, "The item has an invalid path." },
        } ) );

        // Copy initialization from the enumerator compiles only while ZolError is registered as an
        // error code enum, so this line also checks that registration.
        const std::error_code code = error;
        REQUIRE( code.value() == value );
        REQUIRE( code.category() == internal_category() );
        REQUIRE( code.message() == message );
    }

    SECTION( "The other values of the fixed numbering" ) {
        REQUIRE( static_cast< int >( ZolError::InvalidIndex ) == 9 );
        REQUIRE( static_cast< int >( ZolError::RequestedWrongVariantType ) == 17 );
        REQUIRE( static_cast< int >( ZolError::UnsupportedVariantType ) == 19 );
    }

    SECTION( "A code equals an enumerator only of the same category and value" ) {
        // InvalidIndex is 9 in the library's category, and so is WrongPassword in the operation
        // category; 9 in the generic category is a third, unrelated error.
        const std::error_code code = make_error_code( ZolError::InvalidIndex );
        REQUIRE( code == ZolError::InvalidIndex );
        REQUIRE( code != ZolError::InvalidWordSize );
        // The same number in another category is another error.
        REQUIRE( code != OperationResult::WrongPassword );
        REQUIRE( code != std::error_code{ 9, std::generic_category() } );
    }

    SECTION( "Every value has a message" ) {
        // The cast reaches the values by number, so those that the table above does not name are
        // covered too.
        for ( int value = 1; value <= 25; ++value ) {
            REQUIRE_FALSE( make_error_code( static_cast< ZolError >( value ) ).message().empty() );
        }
    }
}

TEST_CASE( "ZolError: Engine results as error codes", "[ZolError][HRESULT]" ) {
    SECTION( "Results keep their value in the HRESULT category" ) {
        // S_FALSE is 1, a success code by HRESULT convention, but as a std::error_code it is
        // nonzero and so counts as an error.
        const auto result = GENERATE( S_FALSE, E_ABORT, E_FAIL, E_NOTIMPL, E_OUTOFMEMORY, E_INVALIDARG,
                                      CLASS_E_CLASSNOTAVAILABLE, HRESULT_WIN32_ERROR_NEGATIVE_SEEK );
        const std::error_code code = make_hresult_code( result );
        REQUIRE( code.value() == result );
        REQUIRE( is_hresult_code( code ) );
        REQUIRE_FALSE( code.message().empty() );
    }

    SECTION( "Results carrying an errno compare equal to its condition" ) {
        // On Linux ENOSPC is 28, or 0x1C, which ends up in the low bits under the 0x88000000
        // prefix. The cast is needed because the literal does not fit a signed 32-bit value.
        REQUIRE( hresult_from_errno( ENOSPC ) == static_cast< HRESULT >( 0x8800001C ) );
        REQUIRE( errno_from_hresult( hresult_from_errno( ENOSPC ) ) == ENOSPC );
        // An HRESULT that carries no errno gives 0, which cannot be mistaken for a real errno
        // because those are nonzero.
        REQUIRE( errno_from_hresult( E_FAIL ) == 0 );

        const std::error_code code = make_hresult_code( hresult_from_errno( ENOSPC ) );
        // std::errc is a condition, so this equality goes through the category's mapping and not
        // through a comparison of raw numbers: the code's value is 0x8800001C, the condition's is
        // 28.
        REQUIRE( code == std::errc::no_space_on_device );
        REQUIRE( code.message() == std::generic_category().message( ENOSPC ) );
    }

    SECTION( "An unknown result still has a message" ) {
        REQUIRE_FALSE( make_hresult_code( static_cast< HRESULT >( 0x80001234 ) ).message().empty() );
    }
}

TEST_CASE( "ZolFailureSource: Conditions grouping codes of every category", "[ZolFailureSource]" ) {
    using Case = std::tuple< std::error_code, ZolFailureSource >;
    // CRCErrorEncrypted has two rows: conditions may overlap, and this code matches both CRCError
    // and WrongPassword. ENOENT is likewise tried by two routes, as a system code and wrapped in
    // an HRESULT.
    const auto [ code, source ] = GENERATE( values< Case >( {
        Case{ make_error_code( OperationResult::CRCError ), ZolFailureSource::CRCError },
        Case{ make_error_code( OperationResult::CRCErrorEncrypted ), ZolFailureSource::CRCError },
        Case{ make_error_code( OperationResult::CRCErrorEncrypted ), ZolFailureSource::WrongPassword },
        Case{ make_error_code( OperationResult::DataError ), ZolFailureSource::DataError },
        Case{ make_error_code( OperationResult::UnexpectedEnd ), ZolFailureSource::DataError },
        Case{ make_error_code( OperationResult::IsNotArc ), ZolFailureSource::InvalidArchive },
        Case{ make_hresult_code( S_FALSE ), ZolFailureSource::InvalidArchive },
        Case{ std::make_error_code( std::errc::invalid_argument ), ZolFailureSource::InvalidArgument },
        Case{ make_hresult_code( E_INVALIDARG ), ZolFailureSource::InvalidArgument },
        Case{ make_error_code( ZolError::InvalidDictionarySize ), ZolFailureSource::InvalidArgument },
        Case{ make_error_code( ZolError::InvalidIndex ), ZolFailureSource::InvalidIndex },
        Case{ make_error_code( ZolError::ItemHasAbsolutePath ), ZolFailureSource::InvalidItemPath },
        Case{ make_error_code( ZolError::ItemPathOutsideOutputDirectory ), ZolFailureSource::InvalidItemPath },
        Case{ std::error_code{ ENOENT, std::system_category() }, ZolFailureSource::NoSuchFile },
        Case{ make_hresult_code( hresult_from_errno( ENOENT ) ), ZolFailureSource::NoSuchFile },
        Case{ make_hresult_code( E_OUTOFMEMORY ), ZolFailureSource::NotEnoughMemory },
        Case{ make_hresult_code( E_ABORT ), ZolFailureSource::OperationAborted },
        Case{ make_hresult_code( E_NOTIMPL ), ZolFailureSource::UnsupportedFeature },
        Case{ make_error_code( OperationResult::WrongPassword ), ZolFailureSource::WrongPassword },
        Case{ make_error_code( OperationResult::OpenErrorEncrypted ), ZolFailureSource::WrongPassword },
        Case{ make_error_code( ZolError::InvalidZipPassword ), ZolFailureSource::WrongPassword },
    } ) );

    // Comparing a code with a condition asks their categories whether they are equivalent, so
    // codes with unrelated numbers can equal the same source.
    REQUIRE( code == source );
    REQUIRE_FALSE( make_error_condition( source ).message().empty() );
}

TEST_CASE( "ZolFailureSource: Codes outside a condition", "[ZolFailureSource]" ) {
    // The unencrypted DataError must not suggest a password problem, and an unspecific E_FAIL must
    // not be read as a bad archive, although S_FALSE is.
    REQUIRE( make_error_code( OperationResult::DataError ) != ZolFailureSource::CRCError );
    REQUIRE( make_error_code( OperationResult::DataError ) != ZolFailureSource::WrongPassword );
    REQUIRE( make_error_code( ZolError::InvalidIndex ) != ZolFailureSource::InvalidItemPath );
    REQUIRE( make_hresult_code( E_FAIL ) != ZolFailureSource::InvalidArchive );
    REQUIRE( std::make_error_code( std::errc::invalid_argument ) != ZolFailureSource::NoSuchFile );
}

#ifndef ZOLTA_TESTS_PUBLIC
// operation_category and is_open_error_encrypted are used only inside this guard, so a build that
// defines ZOLTA_TESTS_PUBLIC does not need them for these tests.
TEST_CASE( "OperationResult: Engine operation results", "[OperationResult]" ) {
    REQUIRE_FALSE( std::string{ operation_category().name() }.empty() );

    SECTION( "The engine's results keep their numbers" ) {
        using Case = std::tuple< OperationResult, int >;
        const auto [ result, value ] = GENERATE( values< Case >( {
            Case{ OperationResult::Success, 0 },
            Case{ OperationResult::UnsupportedMethod, 1 },
            Case{ OperationResult::DataError, 2 },
            Case{ OperationResult::CRCError, 3 },
            Case{ OperationResult::Unavailable, 4 },
            Case{ OperationResult::UnexpectedEnd, 5 },
            Case{ OperationResult::DataAfterEnd, 6 },
            Case{ OperationResult::IsNotArc, 7 },
            Case{ OperationResult::HeadersError, 8 },
            Case{ OperationResult::WrongPassword, 9 },
            Case{ OperationResult::OpenErrorEncrypted, 20 },
            Case{ OperationResult::DataErrorEncrypted, 21 },
            Case{ OperationResult::CRCErrorEncrypted, 22 },
        } ) );

        const std::error_code code = result;
        REQUIRE( code.value() == value );
        REQUIRE( code.category() == operation_category() );
        REQUIRE_FALSE( code.message().empty() );
    }

    SECTION( "Telling an encrypted archive that could not be opened" ) {
        REQUIRE( is_open_error_encrypted( make_error_code( OperationResult::OpenErrorEncrypted ) ) );
        REQUIRE_FALSE( is_open_error_encrypted( make_error_code( OperationResult::WrongPassword ) ) );
        // The number 20 alone is not enough: the same value in the generic category or as an
        // HRESULT must be rejected, so the check has to look at the category as well.
        REQUIRE_FALSE( is_open_error_encrypted( std::error_code{ 20, std::generic_category() } ) );
        REQUIRE_FALSE( is_open_error_encrypted( make_hresult_code( 20 ) ) );
    }
}
#endif
