/*
 * Checks writing archives to outputs that have no position, first an in-memory buffer that cannot
 * seek and then a real pipe. Formats written front to back must arrive complete and read back to
 * the same content; the others must be refused before a byte is sent. Which format belongs to
 * which group is decided by writes_front_to_back.
 */
#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"
#include "test_content.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zoltalibrary.hpp>

#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

using namespace zolta;
using namespace zolta::test;

namespace {

// Keeps what is written and, like a pipe, cannot tell or change its position.
class UnseekableBuffer final : public std::streambuf {
  public:
    // seekoff and seekpos are not overridden, and the base versions report failure with -1, so
    // tellp on a stream over this buffer gives -1.
    const std::string& written() const noexcept { return mWritten; }

  protected:
    // No put area is set up, so single characters arrive here one by one. not_eof turns even an
    // eof argument into a value that means success.
    int_type overflow( int_type character ) override {
        if ( !traits_type::eq_int_type( character, traits_type::eof() ) ) {
            mWritten.push_back( traits_type::to_char_type( character ) );
        }
        return traits_type::not_eof( character );
    }

    std::streamsize xsputn( const char* data, std::streamsize size ) override {
        mWritten.append( data, static_cast< std::size_t >( size ) );
        // A smaller count would make the stream set badbit.
        return size;
    }

  private:
    std::string mWritten;
};

std::map< std::string, std::string > read_back( const ZoltaLibrary& lib, const std::string& archive, const ZolInFormat& format ) {
    const std::vector< byte_t > bytes = as_bytes( archive );
    const ZolArchiveReader reader{ lib, bytes, format };
    std::map< tstring, std::vector< byte_t > > contents;
    reader.extractTo( contents );
    std::map< std::string, std::string > result;
    for ( const auto& item : contents ) {
        result.emplace( item.first, std::string( item.second.begin(), item.second.end() ) );
    }
    return result;
}

bool writes_front_to_back( const ZolInOutFormat& format ) {
    // A writable format that is not named here is expected to be refused, so a new one lands in
    // the throwing branch until it is added.
    return format == ZolFormat::Tar || format == ZolFormat::GZip || format == ZolFormat::BZip2 ||
           format == ZolFormat::Xz;
}

} // namespace

TEST_CASE( "CStdOutStream: A stream that cannot seek takes the formats written front to back, and only those",
           "[cstdoutstream]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto testFormat = GENERATE( from_range( all_writable_formats() ) );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const std::vector< byte_t > content = as_bytes( sample_text() );
        ZolArchiveWriter writer{ lib, testFormat.format };
        writer.addFile( content, "sample.txt" );
        UnseekableBuffer buffer;
        std::ostream output{ &buffer };

        if ( writes_front_to_back( testFormat.format ) ) {
            writer.compressTo( output );
            // Only the contents are compared, because bzip2 and xz do not store the item's name.
            REQUIRE( values_of( read_back( lib, buffer.written(), testFormat.format ) ) ==
                     std::vector< std::string >{ sample_text() } );
        } else {
            REQUIRE_THROWS_WITH( writer.compressTo( output ), Catch::Contains( "must be seekable" ) );
            REQUIRE( buffer.written().empty() );
        }
    }
}

TEST_CASE( "CStdOutStream: A tar archive streams through a pipe", "[cstdoutstream]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    int ends[ 2 ] = { -1, -1 };
    REQUIRE( ::pipe( ends ) == 0 );
    const std::string text = "through the pipe";
    {
        // The enclosing block ends the life of output, which flushes and closes its own descriptor
        // for the pipe. Once ends[ 1 ] is closed too, no writer is left and read can return 0;
        // otherwise the loop below would wait forever.
        ZolArchiveWriter writer{ lib, ZolFormat::Tar };
        const std::vector< byte_t > content = as_bytes( text );
        writer.addFile( content, "piped.txt" );
        // A small archive: it fits into the pipe's buffer, read once the writer is done.
        std::ofstream output{ "/proc/self/fd/" + std::to_string( ends[ 1 ] ), std::ios::binary };
        REQUIRE( output.is_open() );
        writer.compressTo( output );
    }
    ::close( ends[ 1 ] );
    std::string archive;
    char chunk[ 4096 ];
    for ( ssize_t count = 0; ( count = ::read( ends[ 0 ], chunk, sizeof( chunk ) ) ) > 0; ) {
        archive.append( chunk, static_cast< std::size_t >( count ) );
    }
    ::close( ends[ 0 ] );
    REQUIRE( read_back( lib, archive, ZolFormat::Tar ) == std::map< std::string, std::string >{ { "piped.txt", text } } );
}
