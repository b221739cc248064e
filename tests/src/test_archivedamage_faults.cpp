/*
 * Builds small ar and tar archives in memory, cuts bytes off their ends and checks how
 * ZolArchiveReader reports the loss. make_ar and make_tar produce whole archives, cut shortens a
 * copy, and ReaderOf opens the result from a file, a buffer or a stream, so that the three inputs
 * are held to the same behaviour. Opening is expected to succeed, and the failure to come from
 * test or extractTo as a ZolException with the unexpected end code. A whole ar archive goes
 * through the same readers as the counterpart.
 */
#include <catch2/catch.hpp>

#include "crafted_tar.hpp"
#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolerrorcode.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

// The engine's Ar handler (.deb packages).
constexpr ZolInFormat kAr{ 0xEC };

struct ArMember {
    std::string name;
    std::string content;
};

// Cuts longer text to the width and pads shorter text with spaces, so the columns after it stay in
// place: "0" at width 6 becomes a zero and five spaces.
std::string ar_field( const std::string& text, std::size_t width ) {
    std::string field = text.substr( 0, width );
    field.resize( width, ' ' );
    return field;
}

// "!<arch>\n", then each member: its 60-byte header, its data, a newline to an even offset.
std::vector< byte_t > make_ar( const std::vector< ArMember >& members ) {
    std::string archive = "!<arch>\n";
    for ( const ArMember& member : members ) {
        // The widths 16, 12, 6, 6, 8 and 10 add up to 58, and the two closing characters make 60.
        // The size field holds the full content length, so after a cut it still promises more
        // bytes than the archive has.
        archive += ar_field( member.name + "/", 16 ) + ar_field( "1356091200", 12 ) + ar_field( "0", 6 ) +
                   ar_field( "0", 6 ) + ar_field( "100644", 8 ) +
                   ar_field( std::to_string( member.content.size() ), 10 ) + "`\n";
        archive += member.content;
        // The 8-byte signature and the 60-byte headers are even, so the parity comes from the
        // contents: the 7 bytes of "control" get a newline, the 4 bytes of "2.0\n" do not.
        if ( archive.size() % 2 != 0 ) {
            archive += '\n';
        }
    }
    return { archive.begin(), archive.end() };
}

// Works on its own copy, so one archive can be cut in several ways. dropped must not exceed the
// size, or the unsigned subtraction wraps round.
std::vector< byte_t > cut( std::vector< byte_t > bytes, std::size_t dropped ) {
    bytes.resize( bytes.size() - dropped );
    return bytes;
}

enum class Input { File, Buffer, Stream };

// A reader of the bytes from a file, a buffer or a stream, keeping its input alive.
class ReaderOf final {
  public:
    ReaderOf( const ZoltaLibrary& lib, const std::vector< byte_t >& bytes, const ZolInFormat& format, Input input,
              const fs::path& file )
        : mBytes{ bytes }, mStream{ std::string( bytes.begin(), bytes.end() ) } {
        switch ( input ) {
            case Input::File:
                write_text_file( file, std::string( bytes.begin(), bytes.end() ) );
                mReader = std::make_unique< ZolArchiveReader >( lib, to_tstring( file ), format );
                break;
            case Input::Buffer:
                mReader = std::make_unique< ZolArchiveReader >( lib, mBytes, format );
                break;
            case Input::Stream:
                mReader = std::make_unique< ZolArchiveReader >( lib, mStream, format );
                break;
        }
    }

    const ZolArchiveReader& operator*() const { return *mReader; }

  private:
    // The bytes and the stream are declared before mReader, so they are destroyed after the reader
    // built on them.
    std::vector< byte_t > mBytes;
    std::istringstream mStream;
    std::unique_ptr< ZolArchiveReader > mReader;
};

const char* input_name( Input input ) {
    return input == Input::File ? "file" : input == Input::Buffer ? "buffer" : "stream";
}

} // namespace

TEST_CASE( "ZolArchiveReader: An archive cut short fails its test as damaged, in every format",
           "[zolarchivereader][damage]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_archivedamage" };
    const std::string payload( 3000, 'p' );
    const auto ar = make_ar( { { "debian-binary", "2.0\n" }, { "control.tar", "control" }, { "data.tar", payload } } );
    const auto tar = make_tar( { { "first.txt", TarEntry::Kind::File, "first" },
                                 { "data.txt", TarEntry::Kind::File, payload } } );
    struct CutArchive {
        const char* name;
        const ZolInFormat& format;
        std::vector< byte_t > bytes;
    };
    // The ar archive has 3200 bytes: 8 for the signature, then 64, 68 (with its newline) and 3060
    // for the members. Nothing follows the last payload, so dropping a single byte already leaves
    // 2999 of its 3000 bytes.
    const std::vector< CutArchive > archives{ { "ar, cut in the last member", kAr, cut( ar, 1000 ) },
                                              { "ar, cut one byte short", kAr, cut( ar, 1 ) },
                                              { "tar, cut in the last member", ZolFormat::Tar, cut( tar, 2000 ) } };

    for ( const CutArchive& archive : archives ) {
        for ( const Input input : { Input::File, Input::Buffer, Input::Stream } ) {
            INFO( archive.name << " from a " << input_name( input ) );
            // Built outside the try block: the cut archive still has to open, and an exception
            // thrown here fails the check.
            const ReaderOf reader{ lib, archive.bytes, archive.format, input, scratch.path() / "cut" };
            try {
                ( *reader ).test();
                // FAIL throws an exception of Catch's own, which the ZolException handler does not
                // intercept.
                FAIL( "The test passed" );
            } catch ( const ZolException& error ) {
                REQUIRE_THAT( error.what(), Catch::Contains( "is damaged: unexpected end of archive" ) );
                REQUIRE( error.code() == make_error_code( OperationResult::UnexpectedEnd ) );
            }
        }
    }
}

TEST_CASE( "ZolArchiveReader: A whole ar archive passes its test", "[zolarchivereader][damage]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_archivedamage" };
    // The three bytes of "odd" force a padding newline, so data.tar is found only if the reader
    // skips it.
    const auto ar =
        make_ar( { { "debian-binary", "2.0\n" }, { "odd", "abc" }, { "data.tar", std::string( 3000, 'p' ) } } );

    for ( const Input input : { Input::File, Input::Buffer, Input::Stream } ) {
        INFO( "From a " << input_name( input ) );
        const ReaderOf reader{ lib, ar, kAr, input, scratch.path() / "whole.deb" };
        REQUIRE( ( *reader ).itemsCount() == 3 );
        REQUIRE_NOTHROW( ( *reader ).test() );
        std::map< tstring, std::vector< byte_t > > contents;
        ( *reader ).extractTo( contents );
        // operator[] adds an empty entry for a missing item, which would then differ from "abc".
        REQUIRE( std::string( contents[ "odd" ].begin(), contents[ "odd" ].end() ) == "abc" );
    }
}

TEST_CASE( "ZolArchiveReader: A folder extraction of an archive cut short says so and names the items lost",
           "[zolarchivereader][damage]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_archivedamage" };
    // 4096 is a multiple of tar's 512-byte block, so the data needs no padding that would shift
    // the place of the cut.
    const std::string first( 4096, 'a' );
    // Cut inside the second file's data: the first one is whole.
    const auto tar = cut( make_tar( { { "first.bin", TarEntry::Kind::File, first },
                                      { "second.bin", TarEntry::Kind::File, std::string( 4096, 'b' ) } } ),
                          3072 + 1024 );

    for ( const Input input : { Input::File, Input::Buffer, Input::Stream } ) {
        INFO( "From a " << input_name( input ) );
        const ReaderOf reader{ lib, tar, ZolFormat::Tar, input, scratch.path() / "cut.tar" };
        // A folder for each kind of input, so files left by an earlier pass cannot satisfy or
        // upset the checks below.
        const fs::path out = scratch.path() / ( std::string{ "out-" } + input_name( input ) );
        try {
            ( *reader ).extractTo( to_tstring( out ) );
            FAIL( "The extraction succeeded" );
        } catch ( const ZolException& error ) {
            REQUIRE_THAT( error.what(), Catch::Contains( "is damaged: unexpected end of archive" ) );
            REQUIRE( error.code() == make_error_code( OperationResult::UnexpectedEnd ) );
            std::vector< tstring > failed;
            for ( const auto& file : error.failedFiles() ) {
                failed.push_back( file.first );
            }
            // Asks that the lost item is among the reported ones; further entries would not fail
            // the check.
            REQUIRE_THAT( failed, Catch::VectorContains( tstring{ "second.bin" } ) );
        }
        REQUIRE( read_text_file( out / "first.bin" ) == first );
        // The item that ran out of data must not stay behind as a partial file.
        REQUIRE_FALSE( fs::exists( out / "second.bin" ) );
    }
}
