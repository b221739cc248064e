// Compresses a generated tree of 2,000 files (about 40 MB) to 7z (LZMA2, level 5, 4 threads,
// solid) and to Zip (Deflate, level 5, 4 threads) with zolta and with the `7z a` command line,
// each run as a whole process, in pairs that take turns going first. Prints the time ratios
// pair by pair (min/median/max) against their goal and the archive sizes, and checks that the
// two archives hold the same tree (same files, bytes, modes and times).
//
//   compression_benchmark run <work-dir> [engine] [7z program] [pairs]
//   compression_benchmark compress <7z|zip> <folder> <archive> [engine]

#include "benchsupport.hpp"

#include <zolta/zolexception.hpp>
#include <zolta/zolfilecompressor.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::bench;

namespace {

constexpr const char* kDefaultEngine = "/usr/lib/p7zip/7z.so";
constexpr int kFileCount = 2000;
constexpr std::uint64_t kTotalSize = 40ull * 1000ull * 1000ull; // some 20 s a run for 7z at level 5
constexpr unsigned kThreads = 4;
constexpr double kTimeGoal = 1.05;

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

const ZolInOutFormat& format_named( const std::string& name ) {
    return name == "zip" ? static_cast< const ZolInOutFormat& >( ZolFormat::Zip ) : ZolFormat::SevenZip;
}

// The settings of both sides: level 5, four threads; 7z with LZMA2, solid; Zip with Deflate.
int compress( const std::string& formatName, const std::string& folder, const std::string& archive,
              const std::string& engine ) {
    const ZoltaLibrary lib{ engine };
    const ZolInOutFormat& format = format_named( formatName );
    ZolFileCompressor compressor{ lib, format };
    compressor.setCompressionLevel( ZolCompressionLevel::Normal );
    compressor.setThreadsCount( kThreads );
    if ( format == ZolFormat::SevenZip ) {
        compressor.setCompressionMethod( ZolCompressionMethod::Lzma2 );
        compressor.setSolidMode( true );
    } else {
        compressor.setCompressionMethod( ZolCompressionMethod::Deflate );
    }
    compressor.compressDirectory( folder, archive );
    return 0;
}

std::vector< std::string > command_line_arguments( const std::string& program, const std::string& formatName,
                                                   const std::string& archive, const std::string& folder ) {
    std::vector< std::string > arguments{ program, "a", "-bd", "-mx=5", "-mmt=" + std::to_string( kThreads ) };
    if ( formatName == "7z" ) {
        arguments.insert( arguments.end(), { "-t7z", "-m0=LZMA2", "-ms=on" } );
    } else {
        arguments.insert( arguments.end(), { "-tzip", "-mm=Deflate" } );
    }
    arguments.push_back( archive );
    arguments.push_back( folder );
    return arguments;
}

// Byte for byte the same archive, or else archives that extract to the same tree.
bool same_archived_tree( const std::string& program, const fs::path& work, const fs::path& ours,
                         const fs::path& theirs, std::string& difference ) {
    if ( fs::file_size( ours ) == fs::file_size( theirs ) && same_file_contents( ours, theirs ) ) {
        return true;
    }
    const fs::path oursOut = work / "check_zolta";
    const fs::path theirsOut = work / "check_cli";
    fs::remove_all( oursOut );
    fs::remove_all( theirsOut );
    const bool extracted =
        run_program( { program, "x", "-bd", "-y", "-o" + oursOut.string(), ours.string() } ).succeeded &&
        run_program( { program, "x", "-bd", "-y", "-o" + theirsOut.string(), theirs.string() } ).succeeded;
    const bool same = extracted && same_tree( oursOut, theirsOut, difference );
    if ( !extracted ) {
        difference = "an archive does not extract";
    }
    fs::remove_all( oursOut );
    fs::remove_all( theirsOut );
    return same;
}

bool compare_format( const std::string& self, const std::string& engine, const std::string& program,
                     const fs::path& work, const std::string& formatName, int pairs ) {
    const std::string extension = formatName == "7z" ? ".7z" : ".zip";
    const fs::path ours = work / ( "zolta" + extension );
    const fs::path theirs = work / ( "cli" + extension );
    // Both name the folder the same way, relative to the work folder, so the item paths agree.
    const std::string folder = ( work / "tree" ).string();
    bool identical = false;
    PairOptions options;
    options.pairs = pairs;
    options.beforeEachRun = [ & ] {
        fs::remove( ours );
        fs::remove( theirs );
    };
    options.check = [ & ]( std::string& difference ) {
        identical = fs::file_size( ours ) == fs::file_size( theirs ) && same_file_contents( ours, theirs );
        return identical || same_archived_tree( program, work, ours, theirs, difference );
    };
    const auto runs = run_pairs( { "zolta", { self, "compress", formatName, folder, ours.string(), engine }, {} },
                                 { "7z a", command_line_arguments( program, formatName, theirs.string(), folder ), {} },
                                 options );
    const bool met = report_times( formatName + " writing", "7z a", runs, kTimeGoal );
    std::printf( "%-26s zolta %ju B, 7z a %ju B: %s\n", ( formatName + " archive" ).c_str(), fs::file_size( ours ),
                 fs::file_size( theirs ), identical ? "byte-identical" : "same tree, different bytes" );
    std::fflush( stdout );
    fs::remove( ours );
    fs::remove( theirs );
    return met;
}

int run_benchmark( const fs::path& work, const std::string& engine, const std::string& program, int pairs ) {
    fs::create_directories( work );
    if ( !fs::exists( work / "tree.stamp" ) ) {
        std::cout << "Generating " << kFileCount << " files in " << work / "tree" << " (once) ..."
                  << std::endl;
        fs::remove_all( work / "tree" );
        generate_tree( work / "tree" );
        std::ofstream{ work / "tree.stamp" } << "ok\n";
    }
    const std::string self = fs::canonical( "/proc/self/exe" ).string();
    std::cout << "Pairs: " << pairs << " counted after one checked pair; ratio = zolta / command line, pair by pair"
              << std::endl;
    bool met = compare_format( self, engine, program, work, "7z", pairs );
    met = compare_format( self, engine, program, work, "zip", pairs ) && met;
    return met ? 0 : 2;
}

std::string argument( int argc, char** argv, int index, const char* fallback ) {
    return index < argc ? argv[ index ] : fallback;
}

} // namespace

int main( int argc, char** argv ) {
    const std::string mode = argument( argc, argv, 1, "" );
    try {
        if ( mode == "run" && argc >= 3 ) {
            const int pairs = std::max( 1, std::atoi( argument( argc, argv, 5, "3" ).c_str() ) );
            return run_benchmark( fs::absolute( argv[ 2 ] ), argument( argc, argv, 3, kDefaultEngine ),
                                  argument( argc, argv, 4, "7z" ), pairs );
        }
        if ( mode == "compress" && argc >= 5 ) {
            return compress( argv[ 2 ], argv[ 3 ], argv[ 4 ], argument( argc, argv, 5, kDefaultEngine ) );
        }
    } catch ( const std::exception& error ) {
        std::cerr << "benchmark failed: " << error.what() << '\n';
        return 1;
    }
    std::cerr << "usage: " << argv[ 0 ] << " run <work-dir> [engine] [7z program] [pairs]\n"
              << "       " << argv[ 0 ] << " compress <7z|zip> <folder> <archive> [engine]\n";
    return 2;
}
