// Times zolta against the 7-Zip command line on the same engine: extraction to a folder
// ("7z x"), extraction to memory ("7z x -so" into /dev/null) and listing ("7z l"), and
// measures the peak memory of extraction to memory. See run_benchmark.sh.
//
//   zolta_bench run <work-dir> [engine] [repetitions]   generate the data (once) and compare
//   zolta_bench extract-dir <archive> <out-dir> [engine]
//   zolta_bench extract-mem <archive> [engine]
//   zolta_bench list <archive> [engine]

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace zolta;

constexpr const char* kDefaultEngine = "/usr/lib/p7zip/7z.so";
constexpr int kFolderCount = 20;
constexpr int kFilesPerFolder = 100; // 2,000 files
constexpr std::size_t kFileSize = 100000; // about 200 MB in all
constexpr int kListFolderCount = 100;
constexpr int kListFilesPerFolder = 1000; // 100,000 items

struct RunResult {
    double seconds = 0;
    long peakKilobytes = 0;
    bool succeeded = false;
};

// A small deterministic generator: the data is the same on every machine.
class TextGenerator {
  public:
    explicit TextGenerator( std::uint64_t seed ) : mState{ seed | 1U } {}

    std::string text( std::size_t size ) {
        static const char* const kWords[] = { "archive", "engine", "stream", "volume", "header", "folder",
                                              "record", "block", "window", "symbol", "index", "entry",
                                              "lorem", "ipsum", "dolor", "sit", "amet", "quartz" };
        std::string result;
        result.reserve( size + 16 );
        while ( result.size() < size ) {
            const std::uint64_t value = next();
            if ( value % 5 == 0 ) {
                result += std::to_string( value % 100000 );
            } else {
                result += kWords[ value % ( sizeof( kWords ) / sizeof( kWords[ 0 ] ) ) ];
            }
            result += value % 13 == 0 ? '\n' : ' ';
        }
        result.resize( size );
        return result;
    }

  private:
    std::uint64_t next() {
        mState ^= mState << 13U;
        mState ^= mState >> 7U;
        mState ^= mState << 17U;
        return mState;
    }

    std::uint64_t mState;
};

double seconds_since( std::chrono::steady_clock::time_point start ) {
    return std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
}

// Runs a program, its output dropped, in the given folder; reports wall time and peak memory.
RunResult run_program( const std::vector< std::string >& arguments, const std::string& directory = {} ) {
    std::vector< char* > argv;
    for ( const auto& argument : arguments ) {
        argv.push_back( const_cast< char* >( argument.c_str() ) );
    }
    argv.push_back( nullptr );
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if ( child == 0 ) {
        const int devNull = ::open( "/dev/null", O_WRONLY );
        ::dup2( devNull, STDOUT_FILENO );
        if ( !directory.empty() && ::chdir( directory.c_str() ) != 0 ) {
            ::_exit( 126 );
        }
        ::execvp( argv[ 0 ], argv.data() );
        ::_exit( 127 );
    }
    RunResult result;
    int status = 0;
    struct rusage usage {};
    if ( child > 0 && ::wait4( child, &status, 0, &usage ) == child ) {
        result.seconds = seconds_since( start );
        result.peakKilobytes = usage.ru_maxrss;
        result.succeeded = WIFEXITED( status ) && WEXITSTATUS( status ) == 0;
    }
    return result;
}

void require_success( const RunResult& result, const std::string& what ) {
    if ( !result.succeeded ) {
        std::cerr << "failed: " << what << '\n';
        std::exit( 1 );
    }
}

bool generate_data( const std::string& workDir ) {
    const fs::path root{ workDir };
    if ( fs::exists( root / "data.stamp" ) ) {
        return true;
    }
    std::cout << "Generating the data in " << workDir << " ..." << std::endl;
    fs::remove_all( root / "big" );
    fs::remove_all( root / "many" );
    TextGenerator generator{ 0x5eed };
    for ( int folder = 0; folder < kFolderCount; ++folder ) {
        const fs::path folderPath = root / "big" / ( "folder" + std::to_string( folder ) );
        fs::create_directories( folderPath );
        for ( int file = 0; file < kFilesPerFolder; ++file ) {
            std::ofstream( folderPath / ( "file" + std::to_string( file ) + ".txt" ), std::ios::binary )
                << generator.text( kFileSize );
        }
    }
    for ( int folder = 0; folder < kListFolderCount; ++folder ) {
        const fs::path folderPath = root / "many" / ( "d" + std::to_string( folder ) );
        fs::create_directories( folderPath );
        for ( int file = 0; file < kListFilesPerFolder; ++file ) {
            std::ofstream( folderPath / ( "f" + std::to_string( file ) ), std::ios::binary ) << file;
        }
    }
    fs::remove( root / "big.7z" );
    fs::remove( root / "many.7z" );
    // One LZMA2 block (a single-threaded encoder writes one): the engine then decodes it on one
    // thread for both programs, and what extraction to memory measures is the library's own
    // use. With several blocks the engine itself keeps whole decoded blocks in memory while its
    // threads run ahead (some 240 MB for this data, in the command line just as well).
    const auto big = run_program( { "7z", "a", "-t7z", "-m0=lzma2", "-mx=5", "-mmt=1", "big.7z", "big" }, workDir );
    const auto many = run_program( { "7z", "a", "-t7z", "-m0=lzma2", "many.7z", "many" }, workDir );
    if ( !big.succeeded || !many.succeeded ) {
        return false;
    }
    std::ofstream( root / "data.stamp" ) << "ok\n";
    return true;
}

double median( std::vector< double > values ) {
    std::sort( values.begin(), values.end() );
    return values[ values.size() / 2 ];
}

struct Comparison {
    const char* name;
    const char* commandName;
    double limit; // largest acceptable ratio of zolta's time to the command line's
    std::vector< std::string > command;
    std::vector< std::string > ours;
    std::string outDir; // removed before every run when not empty
};

int run_benchmark( const std::string& self, const std::string& workDir, const std::string& engine, int repetitions ) {
    fs::create_directories( workDir );
    if ( !generate_data( workDir ) ) {
        std::cerr << "Could not generate the data (is the 7z command installed?)\n";
        return 1;
    }
    const std::string big = ( fs::path{ workDir } / "big.7z" ).string();
    const std::string many = ( fs::path{ workDir } / "many.7z" ).string();
    const std::string cliOut = ( fs::path{ workDir } / "out_cli" ).string();
    const std::string oursOut = ( fs::path{ workDir } / "out_zolta" ).string();

    const std::vector< Comparison > comparisons = {
        { "extraction to a folder", "7z x", 1.05, { "7z", "x", "-y", "-o" + cliOut, big }, { self, "extract-dir", big, oursOut, engine }, "" },
        { "extraction to memory", "7z x -so", 1.05, { "7z", "x", "-so", big }, { self, "extract-mem", big, engine }, "" },
        { "listing", "7z l", 1.00, { "7z", "l", many }, { self, "list", many, engine }, "" },
    };

    std::cout << "Repetitions: " << repetitions << " (median wall time)\n";
    bool allMet = true;
    long peakKilobytes = 0;
    long cliPeakKilobytes = 0;
    for ( const auto& comparison : comparisons ) {
        std::vector< double > cliTimes;
        std::vector< double > ourTimes;
        // One warm-up run each, so both read the archive from the page cache.
        // The two programs take turns going first, and each starts after the previous output
        // is removed and flushed, so neither pays for the other's disk writes.
        for ( int run = 0; run <= repetitions; ++run ) {
            const auto timed = [ & ]( const std::vector< std::string >& command, const std::string& what ) {
                fs::remove_all( cliOut );
                fs::remove_all( oursOut );
                ::sync();
                const RunResult result = run_program( command );
                require_success( result, what );
                return result;
            };
            RunResult cli;
            RunResult ours;
            if ( run % 2 == 0 ) {
                cli = timed( comparison.command, comparison.commandName );
                ours = timed( comparison.ours, comparison.name );
            } else {
                ours = timed( comparison.ours, comparison.name );
                cli = timed( comparison.command, comparison.commandName );
            }
            if ( run == 0 ) {
                continue;
            }
            cliTimes.push_back( cli.seconds );
            ourTimes.push_back( ours.seconds );
            if ( comparison.ours[ 1 ] == "extract-mem" ) {
                peakKilobytes = std::max( peakKilobytes, ours.peakKilobytes );
                cliPeakKilobytes = std::max( cliPeakKilobytes, cli.peakKilobytes );
            }
        }
        fs::remove_all( oursOut );
        const double ratio = median( ourTimes ) / median( cliTimes );
        const bool met = ratio <= comparison.limit;
        allMet = allMet && met;
        std::printf( "%-24s %-10s %7.3f s   zolta %7.3f s   ratio %.3f (target <= %.2f) %s\n", comparison.name,
                     comparison.commandName, median( cliTimes ), median( ourTimes ), ratio, comparison.limit,
                     met ? "ok" : "MISSED" );
    }

    const double unpackedMegabytes = static_cast< double >( kFolderCount * kFilesPerFolder ) * kFileSize / 1e6;
    const double limitMegabytes = unpackedMegabytes * 1.10 + 32.0 * 1.048576;
    const double peakMegabytes = static_cast< double >( peakKilobytes ) * 1024.0 / 1e6;
    const bool memoryMet = peakMegabytes <= limitMegabytes;
    allMet = allMet && memoryMet;
    std::printf( "%-24s peak %.1f MB for %.1f MB unpacked: ratio %.3f (limit %.1f MB) %s; 7z x -so: %.1f MB\n",
                 "memory (to memory)", peakMegabytes, unpackedMegabytes, peakMegabytes / unpackedMegabytes,
                 limitMegabytes, memoryMet ? "ok" : "MISSED", static_cast< double >( cliPeakKilobytes ) * 1024.0 / 1e6 );
    return allMet ? 0 : 2;
}

int extract_to_folder( const std::string& archive, const std::string& outDir, const std::string& engine ) {
    const ZoltaLibrary lib{ engine };
    const ZolArchiveReader reader{ lib, archive, ZolFormat::SevenZip };
    reader.extractTo( outDir );
    return 0;
}

int extract_to_memory( const std::string& archive, const std::string& engine ) {
    const ZoltaLibrary lib{ engine };
    const ZolArchiveReader reader{ lib, archive, ZolFormat::SevenZip };
    std::map< tstring, std::vector< byte_t > > contents;
    reader.extractTo( contents );
    std::uint64_t total = 0;
    for ( const auto& entry : contents ) {
        total += entry.second.size();
    }
    std::cout << contents.size() << " files, " << total << " bytes\n";
    return 0;
}

int list_items( const std::string& archive, const std::string& engine ) {
    const ZoltaLibrary lib{ engine };
    const ZolArchiveReader reader{ lib, archive, ZolFormat::SevenZip };
    const auto items = reader.items();
    std::cout << items.size() << " items\n";
    return 0;
}

std::string argument( int argc, char** argv, int index, const char* fallback ) {
    return index < argc ? argv[ index ] : fallback;
}

} // namespace

int main( int argc, char** argv ) {
    const std::string mode = argument( argc, argv, 1, "" );
    try {
        if ( mode == "run" && argc >= 3 ) {
            const int repetitions = std::max( 1, std::atoi( argument( argc, argv, 4, "3" ).c_str() ) );
            const std::string self = fs::canonical( "/proc/self/exe" ).string();
            return run_benchmark( self, argv[ 2 ], argument( argc, argv, 3, kDefaultEngine ), repetitions );
        }
        if ( mode == "extract-dir" && argc >= 4 ) {
            return extract_to_folder( argv[ 2 ], argv[ 3 ], argument( argc, argv, 4, kDefaultEngine ) );
        }
        if ( mode == "extract-mem" && argc >= 3 ) {
            return extract_to_memory( argv[ 2 ], argument( argc, argv, 3, kDefaultEngine ) );
        }
        if ( mode == "list" && argc >= 3 ) {
            return list_items( argv[ 2 ], argument( argc, argv, 3, kDefaultEngine ) );
        }
    } catch ( const std::exception& exception ) {
        std::cerr << exception.what() << '\n';
        return 1;
    }
    std::cerr << "usage: " << argv[ 0 ] << " run <work-dir> [engine] [repetitions]\n"
              << "       " << argv[ 0 ] << " extract-dir <archive> <out-dir> [engine]\n"
              << "       " << argv[ 0 ] << " extract-mem <archive> [engine]\n"
              << "       " << argv[ 0 ] << " list <archive> [engine]\n";
    return 2;
}
