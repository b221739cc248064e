/*
 * Checks that ZolArchiveReader refuses devices, FIFOs and sockets with a clear message instead of
 * blocking or reading without end. Each attempt runs in a forked child, which sends the exception
 * text back through a pipe while the parent waits up to ten seconds. The special files are two
 * system devices plus a FIFO and a socket made in a scratch folder, and each is tried with four
 * formats.
 */
#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zolta;
using namespace zolta::test;

namespace {

struct OpenOutcome {
    // False when the child had to be killed at the deadline; the message is then no evidence of a
    // successful open.
    bool finished;
    std::string message;  // what the reader threw; empty when it opened
};

// Opens the path in a child process, so that an open that never returns is stopped after the
// timeout instead of holding up the suite.
OpenOutcome open_in_child( const ZoltaLibrary& lib, const fs::path& path, const ZolInFormat& format ) {
    int ends[ 2 ] = { -1, -1 };
    REQUIRE( ::pipe( ends ) == 0 );
    const pid_t child = ::fork();
    REQUIRE( child >= 0 );
    if ( child == 0 ) {
        ::close( ends[ 0 ] );
        std::string message;
        try {
            const ZolArchiveReader reader{ lib, to_tstring( path ), format };
        } catch ( const std::exception& error ) {
            message = error.what();
        }
        // The parent reads after the child has ended, so the message has to fit into the pipe's
        // own buffer. Leaving through _exit skips destructors and exit handlers, so the child
        // neither removes the parent's scratch folder nor reports test results.
        const ssize_t written = ::write( ends[ 1 ], message.data(), message.size() );
        ::_exit( written == static_cast< ssize_t >( message.size() ) ? 0 : 1 );
    }
    ::close( ends[ 1 ] );
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds( 10 );
    int status = 0;
    bool finished = false;
    // With WNOHANG, waitpid returns 0 while the child runs and its id once it has ended. It is
    // asked before the clock, so a child that ends during the last sleep still counts as finished.
    while ( !( finished = ::waitpid( child, &status, WNOHANG ) == child ) && std::chrono::steady_clock::now() < deadline ) {
        std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
    }
    // The second waitpid blocks until the killed child is gone, so no zombie process remains.
    if ( !finished ) {
        ::kill( child, SIGKILL );
        ::waitpid( child, &status, 0 );
    }
    std::string message;
    char chunk[ 512 ];
    // read returns 0 once no write end is open. That needs the parent's own copy closed as well,
    // or this loop would wait for ever.
    for ( ssize_t count = 0; ( count = ::read( ends[ 0 ], chunk, sizeof( chunk ) ) ) > 0; ) {
        message.append( chunk, static_cast< std::size_t >( count ) );
    }
    ::close( ends[ 0 ] );
    return { finished, message };
}

void make_socket_file( const fs::path& path ) {
    const int socketFile = ::socket( AF_UNIX, SOCK_STREAM, 0 );
    REQUIRE( socketFile >= 0 );
    // Zeroed so that copying at most one byte less than the array leaves a terminator.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy( address.sun_path, path.c_str(), sizeof( address.sun_path ) - 1 );
    // bind creates the socket file, which stays after the descriptor is closed. The result is kept
    // until then, because a failing REQUIRE throws and would skip the close.
    const int bound = ::bind( socketFile, reinterpret_cast< const sockaddr* >( &address ), sizeof( address ) );
    ::close( socketFile );
    REQUIRE( bound == 0 );
}

struct SpecialFile {
    const char* name;
    fs::path path;
};

} // namespace

TEST_CASE( "CFileInStream: A path naming a device, FIFO or socket is refused at once", "[cfileinstream]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_cfileinstream" };
    // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang; the child
    // process guards against that.
    REQUIRE( ::mkfifo( ( scratch.path() / "fifo" ).c_str(), 0600 ) == 0 );
    make_socket_file( scratch.path() / "socket" );
    const ZolInFormat cab{ 0x08 };

    for ( const SpecialFile& file : { SpecialFile{ "zero", "/dev/zero" },
                                      SpecialFile{ "urandom", "/dev/urandom" },
                                      SpecialFile{ "fifo", scratch.path() / "fifo" },
                                      SpecialFile{ "socket", scratch.path() / "socket" } } ) {
        for ( const ZolInFormat& format : { ZolInFormat{ ZolFormat::SevenZip }, ZolInFormat{ ZolFormat::Zip },
                                            ZolInFormat{ ZolFormat::Rar }, cab } ) {
            INFO( "File: " << file.name << ", format id " << static_cast< int >( format.id() ) );
            const OpenOutcome outcome = open_in_child( lib, file.path, format );
            // Checked before the message, so a hang is reported as such and not as a missing text.
            REQUIRE( outcome.finished );
            REQUIRE_THAT( outcome.message, Catch::Contains( "a character device, FIFO or socket cannot be read" ) );
        }
    }
}
