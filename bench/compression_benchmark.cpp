// Compresses a generated tree of 2,000 files (about 200 MB) to 7z (LZMA2, level 5, 4 threads,
// solid) and to Zip (Deflate, level 5, 4 threads), once with zolta and once with the `7z a`
// command line, and prints the wall times, the archive sizes and their ratios.
//
// usage: compression_benchmark <engine library> [work directory] [7z program] [repetitions]
// With several repetitions each side's best wall time counts.

#include <zolta/zolexception.hpp>
#include <zolta/zolfilecompressor.hpp>
#include <zolta/zoltalibrary.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace zolta;

namespace {

constexpr int kFileCount = 2000;
constexpr std::uint64_t kTotalSize = 200ull * 1000ull * 1000ull;
constexpr unsigned kThreads = 4;

// Text-like content: words drawn from a small vocabulary, with a share of random bytes, so the
// data compresses about as well as ordinary documents do.
void write_file( const fs::path& path, std::size_t size, std::mt19937_64& random ) {
    static const std::vector< std::string > words = {
        "archive", "engine", "stream", "volume", "lorem", "ipsum", "dolor", "sit", "amet", "grade",
        "voto", "scuola", "compression", "level", "method", "dictionary", "header", "solid", "zolta",
        "\n", "  ", "0123456789", "ABCDEF", "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog" };
    std::string content;
    content.reserve( size + 16 );
    while ( content.size() < size ) {
        const std::uint64_t draw = random();
        if ( draw % 16 == 0 ) {
            for ( int i = 0; i < 8; ++i ) {
                content.push_back( static_cast< char >( random() & 0xFF ) );
            }
        } else {
            content += words[ draw % words.size() ];
            content.push_back( ' ' );
        }
    }
    content.resize( size );
    std::ofstream file{ path, std::ios::binary };
    file.write( content.data(), static_cast< std::streamsize >( content.size() ) );
}

void generate_tree( const fs::path& root ) {
    std::mt19937_64 random{ 20261226 };
    const std::size_t averageSize = kTotalSize / kFileCount;
    for ( int index = 0; index < kFileCount; ++index ) {
        const fs::path folder = root / ( "group" + std::to_string( index / 100 ) ) / ( "set" + std::to_string( index % 7 ) );
        fs::create_directories( folder );
        // Sizes from a tenth to nearly twice the average, so small and large files mix.
        const std::size_t size = averageSize / 10 + random() % ( averageSize * 18 / 10 );
        write_file( folder / ( "file" + std::to_string( index ) + ".txt" ), size, random );
    }
}

double seconds_of( const std::function< void() >& work ) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
}

// Runs the program with its arguments (no shell), from the given directory; throws on failure.
void run_program( const std::vector< std::string >& arguments, const fs::path& directory ) {
    std::vector< char* > argv;
    for ( const auto& argument : arguments ) {
        argv.push_back( const_cast< char* >( argument.c_str() ) );
    }
    argv.push_back( nullptr );

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init( &actions );
    posix_spawn_file_actions_addopen( &actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0 );
    const fs::path previous = fs::current_path();
    fs::current_path( directory );
    pid_t child = 0;
    const int spawned = posix_spawnp( &child, argv[ 0 ], &actions, nullptr, argv.data(), environ );
    fs::current_path( previous );
    posix_spawn_file_actions_destroy( &actions );
    if ( spawned != 0 ) {
        throw std::runtime_error( "cannot start " + arguments[ 0 ] );
    }
    int status = 0;
    if ( waitpid( child, &status, 0 ) < 0 || !WIFEXITED( status ) || WEXITSTATUS( status ) != 0 ) {
        throw std::runtime_error( arguments[ 0 ] + " failed" );
    }
}

struct Result {
    double seconds;
    std::uintmax_t size;
};

Result best_of( int repetitions, const std::function< Result() >& run ) {
    Result best = run();
    for ( int repetition = 1; repetition < repetitions; ++repetition ) {
        const Result next = run();
        if ( next.seconds < best.seconds ) {
            best = next;
        }
    }
    return best;
}

Result compress_with_zolta( const ZoltaLibrary& lib, const ZolInOutFormat& format, const fs::path& work, const fs::path& out ) {
    ZolFileCompressor compressor{ lib, format };
    compressor.setCompressionLevel( ZolCompressionLevel::Normal );
    compressor.setThreadsCount( kThreads );
    if ( format == ZolFormat::SevenZip ) {
        compressor.setCompressionMethod( ZolCompressionMethod::Lzma2 );
        compressor.setSolidMode( true );
    } else {
        compressor.setCompressionMethod( ZolCompressionMethod::Deflate );
    }
    fs::remove( out );
    const fs::path previous = fs::current_path();
    fs::current_path( work );
    const double seconds = seconds_of( [ & ] { compressor.compressDirectory( "tree", to_tstring( out ) ); } );
    fs::current_path( previous );
    return { seconds, fs::file_size( out ) };
}

Result compress_with_command_line( const std::string& program, const ZolInOutFormat& format, const fs::path& work, const fs::path& out ) {
    fs::remove( out );
    std::vector< std::string > arguments{ program, "a", "-bd", "-mx=5", "-mmt=" + std::to_string( kThreads ) };
    if ( format == ZolFormat::SevenZip ) {
        arguments.insert( arguments.end(), { "-t7z", "-m0=LZMA2", "-ms=on" } );
    } else {
        arguments.insert( arguments.end(), { "-tzip", "-mm=Deflate" } );
    }
    arguments.push_back( to_tstring( out ) );
    arguments.push_back( "tree" );
    const double seconds = seconds_of( [ & ] { run_program( arguments, work ); } );
    return { seconds, fs::file_size( out ) };
}

void report( const char* name, const Result& zolta, const Result& commandLine ) {
    std::printf( "%-4s zolta %8.2f s %12ju B | 7z a %8.2f s %12ju B | time ratio %.3f, size ratio %.4f\n",
                 name,
                 zolta.seconds,
                 zolta.size,
                 commandLine.seconds,
                 commandLine.size,
                 zolta.seconds / commandLine.seconds,
                 static_cast< double >( zolta.size ) / static_cast< double >( commandLine.size ) );
}

} // namespace

int main( int argc, char** argv ) {
    if ( argc < 2 ) {
        std::cerr << "usage: " << argv[ 0 ] << " <engine library> [work directory] [7z program] [repetitions]\n";
        return 2;
    }
    try {
        const fs::path work = fs::absolute( argc > 2 ? argv[ 2 ] : "compression_benchmark_work" );
        const std::string program = argc > 3 ? argv[ 3 ] : "7z";
        const int repetitions = argc > 4 ? std::max( 1, std::atoi( argv[ 4 ] ) ) : 1;
        if ( !fs::exists( work / "tree" ) ) {
            std::cout << "Generating " << kFileCount << " files in " << work / "tree" << "...\n";
            generate_tree( work / "tree" );
        }
        const ZoltaLibrary lib{ argv[ 1 ] };
        const struct {
            const char* name;
            const ZolInOutFormat& format;
        } runs[] = { { "7z", ZolFormat::SevenZip }, { "zip", ZolFormat::Zip } };
        for ( const auto& run : runs ) {
            const fs::path zoltaOut = work / ( std::string{ "zolta" } + run.format.extension() );
            const fs::path commandLineOut = work / ( std::string{ "cli" } + run.format.extension() );
            const Result zolta =
                best_of( repetitions, [ & ] { return compress_with_zolta( lib, run.format, work, zoltaOut ); } );
            const Result commandLine = best_of(
                repetitions, [ & ] { return compress_with_command_line( program, run.format, work, commandLineOut ); } );
            report( run.name, zolta, commandLine );
        }
    } catch ( const std::exception& error ) {
        std::cerr << "benchmark failed: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
