/*
 * Checks how the engine library loads, how a load fails, and what a loaded engine offers. Load
 * failures share one helper that compares the code, the full message and the failed-file list. The
 * handler tests build a tar in memory, serve it through a COM stream and read it back with direct
 * interface calls. These rely on internal headers, so they and their helpers are compiled only
 * when ZOLTA_TESTS_PUBLIC is not defined.
 */
#include <catch2/catch.hpp>

#include "test_fixtures.hpp"

#include <zolta/zolexception.hpp>
#include <zolta/zoltalibrary.hpp>

#ifndef ZOLTA_TESTS_PUBLIC
#include <zolta/zolpropvariant.hpp>

#include "internal/comobject.hpp"
#include "internal/util.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#endif

#include <cerrno>

using namespace zolta;
using namespace zolta::test;

namespace {

void require_load_failure( const tstring& libraryPath, const std::string& message, const std::error_code& code ) {
    try {
        ZoltaLibrary lib{ libraryPath };
        // FAIL throws Catch's own exception type, which the handler below does not catch, so an
        // unexpected load still fails the test.
        FAIL( "The library loaded: " << libraryPath );
    } catch ( const ZolException& exception ) {
        REQUIRE( exception.code() == code );
        REQUIRE( exception.what() == message + ": " + code.message() );
        REQUIRE( exception.failedFiles().empty() );
    }
}

#ifndef ZOLTA_TESTS_PUBLIC
// Just enough of a seekable stream to let the engine read an archive from memory.
class MemoryInStream final : public ComObject< IInStream > {
  public:
    explicit MemoryInStream( std::vector< byte_t > content ) : mContent{ std::move( content ) } {}

    // Gives at most what is left: with 2048 bytes held and the position at 2000, a request for 100
    // yields 48. At the end it reports 0 bytes with S_OK, which is how a reader learns that the
    // stream is over.
    HRESULT Read( void* data, UInt32 size, UInt32* processedSize ) noexcept override {
        // Comparing first keeps the unsigned subtraction from wrapping when a seek has left the
        // position past the end.
        const std::uint64_t available = mPosition < mContent.size() ? mContent.size() - mPosition : 0;
        // The minimum is taken in 64 bits and cannot exceed size, so narrowing it loses nothing.
        const auto count = static_cast< UInt32 >( std::min< std::uint64_t >( size, available ) );
        if ( count > 0 ) {
            std::memcpy( data, mContent.data() + mPosition, count );
        }
        mPosition += count;
        if ( processedSize != nullptr ) {
            *processedSize = count;
        }
        return S_OK;
    }

    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override {
        // An unknown origin also gets the end as its base here, but it is rejected before that
        // base is used.
        std::uint64_t position = seekOrigin == STREAM_SEEK_SET ? 0
                                 : seekOrigin == STREAM_SEEK_CUR ? mPosition : mContent.size();
        if ( seekOrigin > STREAM_SEEK_END ) {
            return STG_E_INVALIDFUNCTION;
        }
        // The seek works on a local copy and is committed only on S_OK, so after a failure the
        // stream stays put and newPosition reports the unchanged position.
        const HRESULT result = seek_to_offset( position, offset );
        if ( result == S_OK ) {
            mPosition = position;
        }
        if ( newPosition != nullptr ) {
            *newPosition = mPosition;
        }
        return result;
    }

  private:
    std::vector< byte_t > mContent;
    std::uint64_t mPosition = 0;
};

// A ustar archive of one regular file, written field by field.
std::vector< byte_t > one_file_tar( const std::string& name, const std::string& content ) {
    constexpr std::size_t kBlock = 512;
    std::vector< byte_t > header( kBlock, 0 );
    // Overwrites header bytes in place without checking field widths: a name longer than 100 bytes
    // would run into the mode written at offset 100.
    const auto put = [ &header ]( std::size_t offset, const std::string& text ) {
        std::copy( text.begin(), text.end(), header.begin() + static_cast< std::ptrdiff_t >( offset ) );
    };
    // Pads with leading zeros to the given width: octal( 14, 11 ) gives "00000000016". The mode,
    // owner, size and time fields are one byte wider than their digits, and the zeroed header
    // supplies the closing NUL.
    const auto octal = []( std::uint64_t value, int width ) {
        char buffer[ 32 ];
        std::snprintf( buffer, sizeof( buffer ), "%0*llo", width, static_cast< unsigned long long >( value ) );
        return std::string{ buffer };
    };
    put( 0, name );
    put( 100, octal( 0644, 7 ) );
    put( 108, octal( 0, 7 ) );
    put( 116, octal( 0, 7 ) );
    put( 124, octal( content.size(), 11 ) );
    put( 136, octal( 1700000000, 11 ) );
    // The checksum is defined with its own eight bytes counted as spaces, so they are filled in
    // before summing.
    put( 148, std::string( 8, ' ' ) );
    put( 156, "0" );
    // The NUL is appended as a char because inside a literal it would end the string early.
    put( 257, std::string{ "ustar" } + '\0' + "00" );
    // Must follow every other field, since a later change to the header would make the sum wrong.
    const unsigned checksum = std::accumulate( header.begin(), header.end(), 0u );
    // Six digits, a NUL and a space replace exactly the eight placeholder spaces.
    put( 148, octal( checksum, 6 ) + '\0' + ' ' );

    std::vector< byte_t > archive = header;
    archive.insert( archive.end(), content.begin(), content.end() );
    // Pads the content to whole blocks and adds the two zero blocks that end a tar. For 14 bytes
    // that is 512 * (1 + 1) + 1024 = 2048; empty content needs no data block and gives 1536.
    archive.resize( kBlock * ( 1 + ( content.size() + kBlock - 1 ) / kBlock ) + 2 * kBlock, 0 );
    return archive;
}
#endif

} // namespace

TEST_CASE( "ZoltaLibrary: Loading the engine", "[zoltalibrary][load]" ) {
    REQUIRE_NOTHROW( ZoltaLibrary{ sevenzip_lib_path() } );
}

TEST_CASE( "ZoltaLibrary: Loading failures", "[zoltalibrary][load]" ) {
    SECTION( "A path that names no library" ) {
        require_load_failure( "/nonexistent/lib7z.so", "Failed to load the 7-zip library",
                              std::make_error_code( std::errc::bad_file_descriptor ) );
        require_load_failure( "", "Failed to load the 7-zip library",
                              std::make_error_code( std::errc::bad_file_descriptor ) );
    }

    SECTION( "A file that is not a shared library" ) {
        require_load_failure( to_tstring( fs::path{ __FILE__ } ), "Failed to load the 7-zip library",
                              std::make_error_code( std::errc::bad_file_descriptor ) );
    }

    SECTION( "A library without CreateObject" ) {
        require_load_failure( ZOLTA_TEST_NO_CREATE_OBJECT_ENGINE, "Failed to get CreateObject function",
                              std::make_error_code( std::errc::invalid_seek ) );
    }

    SECTION( "An engine whose interfaces have destructor slots" ) {
        require_load_failure( ZOLTA_TEST_DESTRUCTOR_LAYOUT_ENGINE,
                              "The 7-zip library's interface layout is not supported",
                              make_error_code( ZolError::IncompatibleEngine ) );
    }

    SECTION( "An engine too old to tell its interface layout" ) {
        require_load_failure( ZOLTA_TEST_NO_MODULE_PROP_ENGINE,
                              "The 7-zip library's interface layout is not supported",
                              make_error_code( ZolError::IncompatibleEngine ) );
    }
}

TEST_CASE( "ZoltaLibrary: Large page mode", "[zoltalibrary][setLargePageMode]" ) {
    SECTION( "An engine that offers it" ) {
        ZoltaLibrary lib{ sevenzip_lib_path() };
        REQUIRE_NOTHROW( lib.setLargePageMode() );
    }

    SECTION( "An engine without SetLargePageMode" ) {
        ZoltaLibrary lib{ ZOLTA_TEST_NO_LARGE_PAGES_ENGINE };
        try {
            lib.setLargePageMode();
            FAIL( "setLargePageMode did not throw" );
        } catch ( const ZolException& exception ) {
            REQUIRE( exception.code() == ZolError::LargePageModeNotSupported );
            REQUIRE( exception.failedFiles().empty() );
        }
    }
}

#ifndef ZOLTA_TESTS_PUBLIC
TEST_CASE( "ZoltaLibrary: Creating archive handlers", "[zoltalibrary][handlers]" ) {
    ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "A reading handler opens and lists an archive through our interface layout" ) {
        ComPtr< IInArchive > archive = lib.initInArchive( ZolFormat::Tar );
        REQUIRE( archive );

        const auto stream = make_com< MemoryInStream >( one_file_tar( "hello.txt", "Hello, engine!" ) );
        // A limit of 0 makes the engine expect the archive at the very start of the stream instead
        // of searching further in.
        const UInt64 archiveStart = 0;
        REQUIRE( archive->Open( stream.get(), &archiveStart, nullptr ) == S_OK );

        UInt32 itemsCount = 0;
        REQUIRE( archive->GetNumberOfItems( &itemsCount ) == S_OK );
        REQUIRE( itemsCount == 1 );

        ZolPropVariant path;
        REQUIRE( archive->GetProperty( 0, kpidPath, &path ) == S_OK );
        REQUIRE( path.getString() == "hello.txt" );

        ZolPropVariant size;
        REQUIRE( archive->GetProperty( 0, kpidSize, &size ) == S_OK );
        // The length of "Hello, engine!", which the engine has to parse back from the octal size
        // field.
        REQUIRE( size.getUInt64() == 14 );

        UInt32 propertiesCount = 0;
        REQUIRE( archive->GetNumberOfProperties( &propertiesCount ) == S_OK );
        REQUIRE( propertiesCount > 0 );
        BSTR name = nullptr;
        PROPID propId = kpidNoProperty;
        VARTYPE varType = VT_EMPTY;
        REQUIRE( archive->GetPropertyInfo( 0, &name, &propId, &varType ) == S_OK );
        REQUIRE( propId == kpidPath );
        REQUIRE( varType == VT_BSTR );
        // The caller owns the BSTR that GetPropertyInfo hands out, so it is freed here.
        SysFreeString( name );

        ComPtr< IOutArchive > outArchive;
        // Asks the reading handler itself for its writing interface instead of creating a second
        // handler.
        REQUIRE( archive.queryInterface( outArchive ) == S_OK );
        // Starts at a value other than the expected one, so the check passes only if the engine
        // really writes its answer.
        UInt32 timeType = 99;
        REQUIRE( outArchive->GetFileTimeType( &timeType ) == S_OK );
        REQUIRE( timeType == static_cast< UInt32 >( NArchive::NFileTimeType::kUnix ) );

        REQUIRE( archive->Close() == S_OK );
    }

    SECTION( "Every writable format has a writing handler" ) {
        for ( const ZolInOutFormat* format : { &ZolFormat::Zip, &ZolFormat::BZip2, &ZolFormat::SevenZip, &ZolFormat::Xz,
                                               &ZolFormat::Wim, &ZolFormat::Tar, &ZolFormat::GZip } ) {
            // Puts the format id in the failure report, as the loop alone would not show which
            // format failed.
            CAPTURE( static_cast< int >( format->id() ) );
            REQUIRE( lib.initOutArchive( *format ) );
        }
    }

    SECTION( "Every readable format has a reading handler" ) {
        for ( const ZolInFormat* format : { &ZolFormat::Rar, &ZolFormat::Lzh, &ZolFormat::Lzma, &ZolFormat::Rar5,
                                            &ZolFormat::Iso, &ZolFormat::Split } ) {
            CAPTURE( static_cast< int >( format->id() ) );
            REQUIRE( lib.initInArchive( *format ) );
        }
    }

    SECTION( "An unknown format id fails with the engine's result" ) {
        try {
            lib.initInArchive( ZolInFormat{ 0xFF } );
            FAIL( "the engine created a handler for an unknown format" );
        } catch ( const ZolException& exception ) {
            // The engine's HRESULT has to arrive unchanged as the exception's code.
            REQUIRE( exception.code() == make_hresult_code( CLASS_E_CLASSNOTAVAILABLE ) );
        }
    }
}
#endif
