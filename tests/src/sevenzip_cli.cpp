/*
 * Gives the tests a second opinion on archives by running the 7z command line program, along with
 * helpers to read files back and make test data. The cli_* functions build an argument list, pass
 * it to run_7z and judge its exit code or captured output. Extraction by 7z and by the library
 * both yield a map from path to content, with folders as empty strings, so that the two can be
 * compared directly.
 */
#include "sevenzip_cli.hpp"

#include <zolta/zolarchivereader.hpp>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp, so that 7z runs with this process's environment.
extern char** environ;

namespace zolta {
namespace test {

namespace {

// A bare "-p" would make 7z ask for a password.
void add_password( std::vector< std::string >& arguments, const std::string& password ) {
    if ( !password.empty() ) {
        arguments.push_back( "-p" + password );
    }
}

} // namespace

CliResult run_7z( const std::vector< std::string >& arguments ) {
    std::vector< std::string > command{ "7z" };
    command.insert( command.end(), arguments.begin(), arguments.end() );
    // Holds pointers into the strings of command, so it is filled only once command is complete: a
    // later insertion could move them. Index 0 is valid even for an empty argument, where it
    // refers to the terminating null.
    std::vector< char* > argv;
    for ( auto& argument : command ) {
        argv.push_back( &argument[ 0 ] );
    }
    argv.push_back( nullptr );

    int pipeEnds[ 2 ];
    if ( ::pipe( pipeEnds ) != 0 ) {
        throw std::runtime_error( "cannot make a pipe for 7z" );
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init( &actions );
    // With no input to read, a prompt meets end of file instead of waiting for the person running
    // the tests.
    posix_spawn_file_actions_addopen( &actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0 );
    // Both output streams go into one pipe, so error messages end up in the result too.
    posix_spawn_file_actions_adddup2( &actions, pipeEnds[ 1 ], STDOUT_FILENO );
    posix_spawn_file_actions_adddup2( &actions, pipeEnds[ 1 ], STDERR_FILENO );
    posix_spawn_file_actions_addclose( &actions, pipeEnds[ 0 ] );
    pid_t child = 0;
    // Failure comes back as the return value rather than through errno.
    const int spawned = posix_spawnp( &child, "7z", &actions, nullptr, argv.data(), environ );
    posix_spawn_file_actions_destroy( &actions );
    ::close( pipeEnds[ 1 ] );
    if ( spawned != 0 ) {
        ::close( pipeEnds[ 0 ] );
        throw std::runtime_error( "cannot start 7z" );
    }
    // The exit code stays -1 if the child is ended by a signal or cannot be waited for, which no
    // normal exit gives.
    CliResult result{ -1, {} };
    char chunk[ 4096 ];
    ssize_t count = 0;
    // The read returns 0 only when every write end is closed, hence the parent closes its own copy
    // beforehand. Draining the pipe has to come before waitpid: a child with more output than the
    // pipe holds would block in writing and never exit.
    while ( ( count = ::read( pipeEnds[ 0 ], chunk, sizeof( chunk ) ) ) > 0 ) {
        result.output.append( chunk, static_cast< std::size_t >( count ) );
    }
    ::close( pipeEnds[ 0 ] );
    int status = 0;
    if ( ::waitpid( child, &status, 0 ) == child && WIFEXITED( status ) ) {
        result.exitCode = WEXITSTATUS( status );
    }
    return result;
}

bool cli_tests_ok( const fs::path& archive, const std::string& password ) {
    std::vector< std::string > arguments{ "t", "-bd" };
    add_password( arguments, password );
    arguments.push_back( to_tstring( archive ) );
    return run_7z( arguments ).exitCode == 0;
}

std::map< std::string, std::string > cli_extract( const fs::path& archive,
                                                  const fs::path& outputDirectory,
                                                  const std::string& password ) {
    // The output folder must follow -o without a space, and -y answers any question, such as one
    // about overwriting.
    std::vector< std::string > arguments{ "x", "-bd", "-y", "-o" + to_tstring( outputDirectory ) };
    add_password( arguments, password );
    arguments.push_back( to_tstring( archive ) );
    const CliResult result = run_7z( arguments );
    if ( result.exitCode != 0 ) {
        throw std::runtime_error( "7z x failed: " + result.output );
    }
    // Lists the whole folder, so files that were there before the extraction appear too; start
    // with an empty one.
    return folder_contents( outputDirectory );
}

// Keys are paths relative to the folder, at any depth. A folder and an empty file both map to an
// empty string.
std::map< std::string, std::string > folder_contents( const fs::path& folder ) {
    std::map< std::string, std::string > contents;
    for ( const auto& entry : fs::recursive_directory_iterator( folder ) ) {
        const std::string relative = to_tstring( entry.path().lexically_relative( folder ) );
        contents[ relative ] = entry.is_directory() ? std::string{} : read_text_file( entry.path() );
    }
    return contents;
}

namespace {

// The values of a key in the archive's own block (before the "----------" line) or in the
// items' blocks.
std::vector< std::string > listed_values( const fs::path& archive,
                                          const std::string& key,
                                          const std::string& password,
                                          bool ofItems ) {
    std::vector< std::string > arguments{ "l", "-slt" };
    add_password( arguments, password );
    arguments.push_back( to_tstring( archive ) );
    const CliResult result = run_7z( arguments );
    std::vector< std::string > values;
    std::istringstream lines{ result.output };
    std::string line;
    bool inItems = false;
    // Matched at the start of the line only: for the key "Size" the prefix is "Size = ", so "Size
    // = 12" gives "12" while "Packed Size = 9" is passed over.
    const std::string prefix = key + " = ";
    while ( std::getline( lines, line ) ) {
        if ( line == "----------" ) {
            // Never reset: everything after the first separator counts as belonging to items.
            inItems = true;
        } else if ( inItems == ofItems && line.compare( 0, prefix.size(), prefix ) == 0 ) {
            values.push_back( line.substr( prefix.size() ) );
        }
    }
    return values;
}

} // namespace

std::vector< std::string > cli_item_values( const fs::path& archive, const std::string& key, const std::string& password ) {
    return listed_values( archive, key, password, true );
}

std::string cli_archive_value( const fs::path& archive, const std::string& key, const std::string& password ) {
    const std::vector< std::string > values = listed_values( archive, key, password, false );
    // The first value wins if the key occurs more than once; a key that is not found gives an
    // empty string.
    return values.empty() ? std::string{} : values.front();
}

// Tests the archive before reading it. Folders are taken from the item list and files from the
// extraction, in the form that folder_contents uses.
std::map< std::string, std::string > library_read_back( const ZoltaLibrary& lib,
                                                        const fs::path& archive,
                                                        const ZolInFormat& format,
                                                        const std::string& password ) {
    const ZolArchiveReader reader{ lib, to_tstring( archive ), format, password };
    reader.test();
    std::map< std::string, std::string > contents;
    for ( const auto& item : reader.items() ) {
        if ( item.isDir() ) {
            contents[ item.path() ] = std::string{};
        }
    }
    std::map< tstring, std::vector< byte_t > > files;
    reader.extractTo( files );
    for ( const auto& file : files ) {
        contents[ file.first ] = std::string( file.second.begin(), file.second.end() );
    }
    return contents;
}

void write_text_file( const fs::path& path, const std::string& content ) {
    std::ofstream file{ path, std::ios::binary };
    file.write( content.data(), static_cast< std::streamsize >( content.size() ) );
    // Checked once for both steps: a stream that failed to open stays failed through the write.
    if ( !file ) {
        throw std::runtime_error( "cannot write " + to_tstring( path ) );
    }
}

// Binary mode and the buffer iterators keep every byte, whitespace included. A file that cannot be
// opened reads as an empty string.
std::string read_text_file( const fs::path& path ) {
    std::ifstream file{ path, std::ios::binary };
    return std::string{ std::istreambuf_iterator< char >{ file }, std::istreambuf_iterator< char >{} };
}

const std::vector< WritableFormat >& all_writable_formats() {
    static const std::vector< WritableFormat > formats{
        { "7Z", ZolFormat::SevenZip }, { "ZIP", ZolFormat::Zip },     { "TAR", ZolFormat::Tar },
        { "WIM", ZolFormat::Wim },     { "BZIP2", ZolFormat::BZip2 }, { "GZIP", ZolFormat::GZip },
        { "XZ", ZolFormat::Xz } };
    return formats;
}

// The text is the same on every call, and its lines differ only in the number, from 0 to 3996001
// (1999 squared), so it compresses well.
std::string sample_text() {
    std::string text;
    for ( int line = 0; line < 2000; ++line ) {
        text += "riga " + std::to_string( line * line ) + " del testo da comprimere\n";
    }
    return text;
}

// Values come in the order of their sorted paths, not in archive order.
std::vector< std::string > values_of( const std::map< std::string, std::string >& contents ) {
    std::vector< std::string > values;
    for ( const auto& entry : contents ) {
        values.push_back( entry.second );
    }
    return values;
}

std::vector< std::string > contents_of( const fs::path& archive, const fs::path& outputDirectory ) {
    return values_of( cli_extract( archive, outputDirectory ) );
}

ScratchDirectory::ScratchDirectory( const std::string& prefix ) : mDirectory{ prefix } {}

// Empties the directory while mDirectory still exists, as members are destroyed after this body.
// If the listing cannot be opened, the loop has nothing to visit.
ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    for ( const auto& entry : fs::directory_iterator( mDirectory.path(), ignored ) ) {
        fs::remove_all( entry.path(), ignored );
    }
}

const fs::path& ScratchDirectory::path() const noexcept {
    return mDirectory.path();
}

tstring ScratchDirectory::pathString() const {
    return mDirectory.pathString();
}

} // namespace test
} // namespace zolta
