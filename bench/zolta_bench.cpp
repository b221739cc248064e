// Times zolta against the 7-Zip command line on the same engine, each program run as a whole
// process, in pairs that take turns going first: extraction to a folder of a flat tree and of
// a deep one, from 7z and from tar, and of a tar whose consecutive files lie in different
// folders ("7z x"), extraction to memory from 7z, tar and zip and of many tiny files
// ("7z x -so", and a floor: the same buffers filled and written without the engine), listing
// from 1,001 to 500,500 items of 7z, zip and tar ("7z l"; the largest two also by iteration,
// which reads only the columns' properties) and every property of them from 7z and zip
// ("7z l -slt"), with what each side produced compared, and
// the peak memory of extraction to memory and of listing (the largest tar takes about 0.5 GB).
// See run_benchmark.sh.
//
//   zolta_bench run <work-dir> [engine] [pairs] [groups]   generate the data (once) and compare
//                                                 (groups: all, or some of folder,memory,listing)
//   zolta_bench extract-dir <archive> <out-dir> [engine]   a .tar as tar, anything else as 7z
//   zolta_bench extract-mem <archive> [engine]    every file's contents in turn on stdout
//   zolta_bench floor-mem <unpacked> <sizes>      the same from the unpacked bytes, no engine
//   zolta_bench list <archive> [engine]           the columns of "7z l"
//   zolta_bench list-iterated <archive> [engine]  the same, each item read as it is visited
//   zolta_bench list-details <archive> [engine]   every listed property, as "7z l -slt"
//   zolta_bench list-timing <archive> [engine]    microseconds per item of items()
//   zolta_bench list-check <archive>...           items() against a scan of every id, each
//                                                 archive as every format that opens it

#include "benchsupport.hpp"
#include "variant_identity.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace zolta;
using namespace zolta::bench;

constexpr const char* kDefaultEngine = "/usr/lib/p7zip/7z.so";
constexpr const char* kDataVersion = "6"; // bump when the generated data changes
constexpr int kFolderCount = 20;
constexpr int kFilesPerFolder = 100; // 2,000 files
constexpr std::size_t kFileSize = 100000; // about 200 MB in all
constexpr int kDeepBranches = 100;
constexpr int kDeepFilesPerBranch = 100; // 10,000 files
constexpr int kDeepLevels = 13;
constexpr int kRoundRobinFiles = 10000; // each one's folder at level k chosen by bit k of its number
constexpr int kListFolderCount = 500;
constexpr int kListFilesPerFolder = 1000; // 500,000 files and 500 folders
constexpr double kTimeGoal = 1.05;
constexpr double kTarTimeGoal = 1.0; // whatever the order of the archive
constexpr double kListingTimeGoal = 1.0;
constexpr double kMemoryTimeGoal = 1.3; // the memory of the data itself costs the rest
constexpr double kListingMemoryGoal = 1.3;
constexpr double kPerItemTimeGoal = 1.25; // the largest listing against the smallest, per item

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

bool make_archive( const std::string& workDir, const std::string& archive, const std::vector< std::string >& inputs ) {
    std::vector< std::string > command{ "7z", "a", "-bd", archive };
    command.insert( command.end(), inputs.begin(), inputs.end() );
    fs::remove( fs::path{ workDir } / archive );
    return run_program( command, workDir ).succeeded;
}

void generate_flat_tree( const fs::path& root ) {
    TextGenerator generator{ 0x5eed };
    for ( int folder = 0; folder < kFolderCount; ++folder ) {
        const fs::path folderPath = root / ( "folder" + std::to_string( folder ) );
        fs::create_directories( folderPath );
        for ( int file = 0; file < kFilesPerFolder; ++file ) {
            std::ofstream( folderPath / ( "file" + std::to_string( file ) + ".txt" ), std::ios::binary )
                << generator.text( kFileSize );
        }
    }
}

void generate_deep_tree( const fs::path& root ) {
    TextGenerator generator{ 0xdee9 };
    for ( int branch = 0; branch < kDeepBranches; ++branch ) {
        fs::path folderPath = root / ( "b" + std::to_string( branch / 10 ) ) / ( "c" + std::to_string( branch % 10 ) );
        for ( int level = 3; level <= kDeepLevels; ++level ) {
            folderPath /= "level" + std::to_string( level );
        }
        fs::create_directories( folderPath );
        for ( int file = 0; file < kDeepFilesPerBranch; ++file ) {
            std::ofstream( folderPath / ( "file" + std::to_string( file ) + ".txt" ), std::ios::binary )
                << generator.text( 200 + static_cast< std::size_t >( file ) * 7 );
        }
    }
}

// Consecutive files lie in different folders all the way from the top, so no cache of recently
// used folders is of any help. Returns the entries in the order to archive: the folders, each
// after its parent, then the files by number.
std::vector< std::string > generate_round_robin_tree( const fs::path& workDir, const std::string& name ) {
    TextGenerator generator{ 0x4242 };
    std::set< std::string > folders;
    std::vector< std::string > files;
    for ( int file = 0; file < kRoundRobinFiles; ++file ) {
        std::string folder = name;
        for ( int level = 0; level < kDeepLevels; ++level ) {
            folder += "/l" + std::to_string( level ) + "_" + std::to_string( ( file >> level ) & 1 );
            folders.insert( folder );
        }
        fs::create_directories( workDir / folder );
        files.push_back( folder + "/file" + std::to_string( file ) + ".txt" );
        std::ofstream( workDir / files.back(), std::ios::binary )
            << generator.text( 200 + static_cast< std::size_t >( file % 100 ) * 7 );
    }
    std::vector< std::string > entries{ name };
    entries.insert( entries.end(), folders.begin(), folders.end() );
    entries.insert( entries.end(), files.begin(), files.end() );
    return entries;
}

// "tar" keeps the order it is given; "7z a" would sort it.
bool make_ordered_tar( const std::string& workDir, const std::string& archive,
                       const std::vector< std::string >& entries ) {
    const fs::path list = fs::path{ workDir } / ( archive + ".list" );
    {
        std::ofstream listFile{ list };
        for ( const auto& entry : entries ) {
            listFile << entry << '\n';
        }
    }
    fs::remove( fs::path{ workDir } / archive );
    const bool made =
        run_program( { "tar", "-cf", archive, "--no-recursion", "-T", list.string() }, workDir ).succeeded;
    fs::remove( list );
    return made;
}

void generate_many_items( const fs::path& root ) {
    for ( int folder = 0; folder < kListFolderCount; ++folder ) {
        const fs::path folderPath = root / ( "d" + std::to_string( folder ) );
        fs::create_directories( folderPath );
        for ( int file = 0; file < kListFilesPerFolder; ++file ) {
            std::ofstream( folderPath / ( "f" + std::to_string( file ) ), std::ios::binary ) << file;
        }
    }
}

// The listing table: archives of the first folders of the many small files, 1,001 items a folder.
struct ListingSize {
    const char* name;
    int folders;
    const char* label;
};

constexpr ListingSize kListingSizes[] = { { "many1k", 1, "1,001" },
                                          { "many10k", 10, "10,010" },
                                          { "many100k", 100, "100,100" },
                                          { "many", kListFolderCount, "500,500" } };

constexpr ListingSize kIteratedListingSizes[] = { kListingSizes[ 2 ], kListingSizes[ 3 ] };

constexpr const char* kListingExtensions[] = { ".7z", ".zip", ".tar" };
constexpr const char* kDetailExtensions[] = { ".7z", ".zip" }; // every property, as "7z l -slt"

std::vector< std::string > first_list_folders( int count ) {
    std::vector< std::string > folders;
    for ( int folder = 0; folder < count; ++folder ) {
        folders.push_back( "many/d" + std::to_string( folder ) );
    }
    return folders;
}

// The archives are made by "7z a" with its defaults (the round-robin tar by "tar", which keeps
// its order); the trees of the extraction cases stay, to compare with, the many small files of
// the listing case do not.
bool generate_data( const std::string& workDir ) {
    const fs::path root{ workDir };
    const fs::path stamp = root / "data.stamp";
    std::string version;
    std::ifstream{ stamp } >> version;
    if ( version == kDataVersion ) {
        return true;
    }
    std::cout << "Generating the data in " << workDir << " (once) ..." << std::endl;
    for ( const char* name : { "big", "deep", "roundrobin", "many" } ) {
        fs::remove_all( root / name );
    }
    generate_flat_tree( root / "big" );
    generate_deep_tree( root / "deep" );
    const std::vector< std::string > roundRobin = generate_round_robin_tree( root, "roundrobin" );
    generate_many_items( root / "many" );
    bool made = make_archive( workDir, "big.7z", { "big" } ) && make_archive( workDir, "deep.7z", { "deep" } ) &&
                make_archive( workDir, "big.tar", { "big" } ) && make_archive( workDir, "big.zip", { "big" } ) &&
                make_archive( workDir, "deep.tar", { "deep" } ) &&
                make_ordered_tar( workDir, "roundrobin.tar", roundRobin ) &&
                make_archive( workDir, "many50k.7z", first_list_folders( 50 ) );
    for ( const ListingSize& size : kListingSizes ) {
        for ( const char* extension : kListingExtensions ) {
            made = made && make_archive( workDir, size.name + std::string{ extension }, first_list_folders( size.folders ) );
        }
    }
    fs::remove_all( root / "many" );
    if ( !made ) {
        return false;
    }
    std::ofstream{ stamp } << kDataVersion << '\n';
    return true;
}

// The lines of a listing between its first two separator lines: one per item.
std::vector< std::string > item_lines( const fs::path& listing ) {
    std::vector< std::string > lines;
    std::ifstream file{ listing };
    std::string line;
    int separators = 0;
    while ( separators < 2 && std::getline( file, line ) ) {
        if ( line.compare( 0, 19, "-------------------" ) == 0 ) {
            ++separators;
        } else if ( separators == 1 ) {
            lines.push_back( line );
        }
    }
    return lines;
}

bool same_item_lines( const fs::path& ours, const fs::path& theirs, std::string& difference ) {
    const auto ourLines = item_lines( ours );
    const auto theirLines = item_lines( theirs );
    if ( ourLines.empty() ) {
        difference = "no item listed";
        return false;
    }
    const auto mismatch = std::mismatch( ourLines.begin(), ourLines.end(), theirLines.begin(), theirLines.end() );
    if ( mismatch.first != ourLines.end() || mismatch.second != theirLines.end() ) {
        difference = "\"" + ( mismatch.first != ourLines.end() ? *mismatch.first : std::string{} ) + "\" against \"" +
                     ( mismatch.second != theirLines.end() ? *mismatch.second : std::string{} ) + "\"";
        return false;
    }
    return true;
}

// The next item of a "7z l -slt" listing: its lines up to the blank one after them.
bool next_detail_block( std::istream& listing, std::vector< std::string >& lines ) {
    lines.clear();
    std::string line;
    while ( std::getline( listing, line ) && !line.empty() ) {
        lines.push_back( line );
    }
    return !lines.empty();
}

bool skip_to_items( std::istream& listing ) {
    std::string line;
    while ( std::getline( listing, line ) ) {
        if ( line == "----------" ) {
            return true;
        }
    }
    return false;
}

// Item by item, the lines the command line prints must open ours, which go on with the listed
// properties it does not show.
bool same_detail_lines( const fs::path& ours, const fs::path& theirs, std::string& difference ) {
    std::ifstream ourFile{ ours };
    std::ifstream theirFile{ theirs };
    if ( !skip_to_items( ourFile ) || !skip_to_items( theirFile ) ) {
        difference = "no item listed";
        return false;
    }
    std::vector< std::string > ourLines;
    std::vector< std::string > theirLines;
    std::size_t items = 0;
    for ( ;; ) {
        const bool ourItem = next_detail_block( ourFile, ourLines );
        const bool theirItem = next_detail_block( theirFile, theirLines );
        if ( !ourItem && !theirItem ) {
            break;
        }
        if ( ourItem != theirItem ) {
            difference = std::to_string( items ) + " items listed, then only by " + ( ourItem ? "zolta" : "7z l -slt" );
            return false;
        }
        const auto mismatch = std::mismatch( theirLines.begin(), theirLines.end(), ourLines.begin(), ourLines.end() );
        if ( mismatch.first != theirLines.end() ) {
            difference = "item " + std::to_string( items ) + ": \"" +
                         ( mismatch.second != ourLines.end() ? *mismatch.second : std::string{} ) + "\" against \"" +
                         *mismatch.first + "\"";
            return false;
        }
        ++items;
    }
    if ( items == 0 ) {
        difference = "no item listed";
        return false;
    }
    return true;
}

double megabytes( long kilobytes ) {
    return static_cast< double >( kilobytes ) * 1024.0 / 1e6;
}

bool report_peak( const char* name, long peakKilobytes, double goalMegabytes, const std::string& goalText ) {
    const bool met = megabytes( peakKilobytes ) <= goalMegabytes;
    std::printf( "%-26s zolta peak %.1f MB (goal <= %.1f MB: %s) %s\n", name, megabytes( peakKilobytes ),
                 goalMegabytes, goalText.c_str(), met ? "ok" : "MISSED" );
    std::fflush( stdout );
    return met;
}

const ZolInFormat& format_of( const std::string& archive ) {
    const fs::path extension = fs::path{ archive }.extension();
    if ( extension == ".tar" ) {
        return ZolFormat::Tar;
    }
    if ( extension == ".zip" ) {
        return ZolFormat::Zip;
    }
    return ZolFormat::SevenZip;
}

struct Workspace {
    std::string self;
    std::string engine;
    fs::path work;

    std::string path( const std::string& name ) const { return ( work / name ).string(); }
};

bool folder_case( const Workspace& space, const char* name, const std::string& archive, int pairs,
                  double goal = kTimeGoal ) {
    const std::string ours = space.path( "out_zolta" );
    const std::string theirs = space.path( "out_cli" );
    PairOptions options;
    options.pairs = pairs;
    options.beforeEachRun = [ & ] {
        fs::remove_all( ours );
        fs::remove_all( theirs );
    };
    options.check = [ & ]( std::string& difference ) { return same_tree( ours, theirs, difference ); };
    const auto runs = run_pairs( { "zolta", { space.self, "extract-dir", archive, ours, space.engine }, {} },
                                 { "7z x", { "7z", "x", "-y", "-bd", "-o" + theirs, archive }, {} }, options );
    options.beforeEachRun();
    return report_times( name, "7z x", runs, goal );
}

// The file items' sizes in index order, one a line: what the floor run makes its buffers of.
void write_item_sizes( const Workspace& space, const std::string& archive, const std::string& sizesPath ) {
    const ZoltaLibrary lib{ space.engine };
    const ZolArchiveReader reader{ lib, archive, format_of( archive ) };
    std::ofstream sizes{ sizesPath };
    for ( const auto& item : reader.items() ) {
        if ( !item.isDir() ) {
            sizes << item.size() << '\n';
        }
    }
}

// Extraction into a map of buffers against "7z x -so" writing the same bytes: what zolta may
// add is the memory of the data itself, in time and in peak (the data and 32 MiB beyond what
// "7z x -so" holds). Then against the floor, which does only what no extraction into fresh
// memory can spare (a new buffer of each item's size, filled from the unpacked bytes read from
// a file, all written out) with no engine: where the floor itself takes longer than the goal
// allows over "7z x -so", the goal is out of reach on this machine.
bool memory_case( const Workspace& space, const char* name, const std::string& archive, int pairs ) {
    const std::string ours = space.path( "mem_zolta.out" );
    const std::string theirs = space.path( "mem_cli.out" );
    const std::string floor = space.path( "mem_floor.out" );
    const std::string sizes = space.path( "mem_sizes.txt" );
    PairOptions options;
    options.pairs = pairs;
    options.check = [ & ]( std::string& difference ) {
        difference = "the contents written differ";
        return fs::file_size( theirs ) > 0 && same_file_contents( ours, theirs );
    };
    const Side zolta{ "zolta", { space.self, "extract-mem", archive, space.engine }, ours };
    const auto runs = run_pairs( zolta, { "7z x -so", { "7z", "x", "-bd", "-so", archive }, theirs }, options );
    write_item_sizes( space, archive, sizes );
    options.check = [ & ]( std::string& difference ) {
        difference = "the floor's contents differ";
        return same_file_contents( ours, floor );
    };
    const auto floorRuns = run_pairs( zolta, { "floor", { space.self, "floor-mem", theirs, sizes }, floor }, options );
    const auto unpacked = static_cast< double >( fs::file_size( theirs ) ) / 1e6;
    for ( const std::string& file : { ours, theirs, floor, sizes } ) {
        fs::remove( file );
    }
    bool met = report_times( name, "7z x -so", runs, kMemoryTimeGoal );
    report_ratio( "  against the floor", "floor", floorRuns );
    const double floorOverCli = spread_of( floorRuns.theirsSeconds ).median / spread_of( runs.theirsSeconds ).median;
    std::printf( "%-26s %.3f (medians)%s\n", "  floor / 7z x -so", floorOverCli,
                 floorOverCli > kMemoryTimeGoal ? ": above the goal, which is out of reach on this machine" : "" );
    const double goal = megabytes( runs.theirsPeakKilobytes ) + unpacked + 32.0 * 1.048576;
    char goalText[ 128 ];
    std::snprintf( goalText, sizeof( goalText ), "7z x -so peak %.1f MB + %.1f MB unpacked + 32 MiB",
                   megabytes( runs.theirsPeakKilobytes ), unpacked );
    met = report_peak( "  peak memory", runs.oursPeakKilobytes, goal, goalText ) && met;
    return met;
}

// Both sides of the listing pairs run with TZ naming the zone file: without it, glibc checks
// /etc/localtime again at every local time, which the command line asks for at every item,
// and the figure would compare the time-zone checks instead of the listing.
class ZoneFileTimeZone final {
  public:
    ZoneFileTimeZone() {
        const char* const previous = std::getenv( "TZ" );
        mHadPrevious = previous != nullptr;
        mPrevious = mHadPrevious ? previous : "";
        ::setenv( "TZ", ":/etc/localtime", 1 );
    }
    ZoneFileTimeZone( const ZoneFileTimeZone& ) = delete;
    ZoneFileTimeZone& operator=( const ZoneFileTimeZone& ) = delete;
    ~ZoneFileTimeZone() {
        if ( mHadPrevious ) {
            ::setenv( "TZ", mPrevious.c_str(), 1 );
        } else {
            ::unsetenv( "TZ" );
        }
    }

  private:
    bool mHadPrevious = false;
    std::string mPrevious;
};

// One row of the listing table: the columns of "7z l" printed from items(), against "7z l".
// The columns of "7z l" printed by zolta_bench in one of its list modes, against "7z l".
PairedRuns column_listing_runs( const Workspace& space, const std::string& archive, const char* mode, int pairs ) {
    const std::string ours = space.path( "list_zolta.out" );
    const std::string theirs = space.path( "list_cli.out" );
    PairOptions options;
    options.pairs = pairs;
    options.check = [ & ]( std::string& difference ) { return same_item_lines( ours, theirs, difference ); };
    auto runs = run_pairs( { "zolta", { space.self, mode, archive, space.engine }, ours },
                           { "7z l", { "7z", "l", archive }, theirs }, options );
    fs::remove( ours );
    fs::remove( theirs );
    return runs;
}

// The peak memory of the largest archives is shown, against its goal for 7z.
bool listing_case( const Workspace& space, const ListingSize& size, const char* extension, int pairs ) {
    const std::string archive = space.path( size.name + std::string{ extension } );
    const PairedRuns runs = column_listing_runs( space, archive, "list", pairs );
    const std::string name = std::string{ "listing " } + size.label + " " + ( extension + 1 );
    bool met = report_times( name, "7z l", runs, kListingTimeGoal );
    if ( size.folders != kListFolderCount ) {
        return met;
    }
    if ( std::string{ extension } != ".7z" ) { // no goal: shown beside the command line's
        std::printf( "%-26s zolta peak %.1f MB, 7z l peak %.1f MB\n", "  peak memory", megabytes( runs.oursPeakKilobytes ),
                     megabytes( runs.theirsPeakKilobytes ) );
        return met;
    }
    char goalText[ 64 ];
    std::snprintf( goalText, sizeof( goalText ), "%.1f x 7z l peak %.1f MB", kListingMemoryGoal,
                   megabytes( runs.theirsPeakKilobytes ) );
    return report_peak( "  peak memory", runs.oursPeakKilobytes, megabytes( runs.theirsPeakKilobytes ) * kListingMemoryGoal,
                        goalText ) &&
           met;
}

// The same columns read by iterating the reader, which asks the engine for those properties
// alone, as "7z l" does: the pace of the engine's answers through the library, beside that of
// items(), which asks for every property an item can hold.
void iterated_listing_case( const Workspace& space, const ListingSize& size, const char* extension, int pairs ) {
    const std::string archive = space.path( size.name + std::string{ extension } );
    const PairedRuns runs = column_listing_runs( space, archive, "list-iterated", pairs );
    report_ratio( std::string{ "  by iteration " } + size.label + " " + ( extension + 1 ), "7z l", runs );
}

// Every listed property of every item printed from items() as "7z l -slt" prints them,
// against "7z l -slt", for the formats whose printed properties are known.
bool details_case( const Workspace& space, const ListingSize& size, const char* extension, int pairs ) {
    const std::string archive = space.path( size.name + std::string{ extension } );
    const std::string ours = space.path( "details_zolta.out" );
    const std::string theirs = space.path( "details_cli.out" );
    PairOptions options;
    options.pairs = pairs;
    options.check = [ & ]( std::string& difference ) { return same_detail_lines( ours, theirs, difference ); };
    const auto runs = run_pairs( { "zolta", { space.self, "list-details", archive, space.engine }, ours },
                                 { "7z l -slt", { "7z", "l", "-slt", archive }, theirs }, options );
    fs::remove( ours );
    fs::remove( theirs );
    const std::string name = std::string{ "every property " } + size.label + " " + ( extension + 1 );
    return report_times( name, "7z l -slt", runs, kListingTimeGoal );
}

// The median over as many processes as the pairs: the figure of one process swings by half
// between runs on a busy machine, whatever the size.
double microseconds_per_item( const Workspace& space, const std::string& archive, int processes ) {
    const std::string output = space.path( "timing.out" );
    std::vector< double > perProcess;
    for ( int process = 0; process < processes; ++process ) {
        require_success( run_program( { space.self, "list-timing", archive, space.engine }, {}, output ), "list-timing" );
        double microseconds = 0;
        std::ifstream{ output } >> microseconds;
        perProcess.push_back( microseconds );
    }
    fs::remove( output );
    return spread_of( perProcess ).median;
}

// The time of items() alone, per item, from the smallest archive to the largest.
bool per_item_case( const Workspace& space, const char* extension, int pairs ) {
    std::vector< double > perItem;
    for ( const ListingSize& size : kListingSizes ) {
        perItem.push_back( microseconds_per_item( space, space.path( size.name + std::string{ extension } ), pairs ) );
    }
    const double ratio = perItem.back() / perItem.front();
    const bool met = ratio <= kPerItemTimeGoal;
    std::printf( "%-26s items(), us per item:", ( std::string{ "listing per item, " } + ( extension + 1 ) ).c_str() );
    for ( std::size_t row = 0; row < perItem.size(); ++row ) {
        std::printf( " %.2f at %s%s", perItem[ row ], kListingSizes[ row ].label, row + 1 < perItem.size() ? "," : "" );
    }
    std::printf( ": ratio %.3f (goal <= %.2f) %s\n", ratio, kPerItemTimeGoal, met ? "ok" : "MISSED" );
    std::fflush( stdout );
    return met;
}

bool listing_cases( const Workspace& space, int pairs ) {
    const ZoneFileTimeZone timeZone;
    bool met = true;
    for ( const char* extension : kListingExtensions ) {
        for ( const ListingSize& size : kListingSizes ) {
            met = listing_case( space, size, extension, pairs ) && met;
        }
        for ( const ListingSize& size : kIteratedListingSizes ) {
            iterated_listing_case( space, size, extension, pairs );
        }
        met = per_item_case( space, extension, pairs ) && met;
    }
    for ( const char* extension : kDetailExtensions ) {
        for ( const ListingSize& size : kListingSizes ) {
            met = details_case( space, size, extension, pairs ) && met;
        }
    }
    return met;
}

// The groups of cases: "folder" (extraction to a folder), "memory" (to memory), "listing".
bool runs_group( const std::string& groups, const char* group ) {
    return groups == "all" || groups.find( group ) != std::string::npos;
}

int run_benchmark( const Workspace& space, int pairs, const std::string& groups ) {
    fs::create_directories( space.work );
    if ( !generate_data( space.work.string() ) ) {
        std::cerr << "Could not generate the data (is the 7z command installed?)\n";
        return 1;
    }
    std::cout << "Pairs: " << pairs << " counted after one checked pair; ratio = zolta / command line, pair by pair"
              << std::endl;
    bool met = true;
    if ( runs_group( groups, "folder" ) ) {
        met = folder_case( space, "extraction, flat tree", space.path( "big.7z" ), pairs ) && met;
        met = folder_case( space, "extraction, deep tree", space.path( "deep.7z" ), pairs ) && met;
        met = folder_case( space, "tar, flat tree", space.path( "big.tar" ), pairs, kTarTimeGoal ) && met;
        met = folder_case( space, "tar, deep tree", space.path( "deep.tar" ), pairs, kTarTimeGoal ) && met;
        met = folder_case( space, "tar, round-robin tree", space.path( "roundrobin.tar" ), pairs, kTarTimeGoal ) && met;
    }
    if ( runs_group( groups, "memory" ) ) {
        met = memory_case( space, "to memory, 7z", space.path( "big.7z" ), pairs ) && met;
        met = memory_case( space, "to memory, tar", space.path( "big.tar" ), pairs ) && met;
        met = memory_case( space, "to memory, zip", space.path( "big.zip" ), pairs ) && met;
        met = memory_case( space, "to memory, 50,050 tiny", space.path( "many50k.7z" ), pairs ) && met;
    }
    if ( runs_group( groups, "listing" ) ) {
        met = listing_cases( space, pairs ) && met;
    }
    return met ? 0 : 2;
}

int extract_to_folder( const std::string& archive, const std::string& outDir, const std::string& engine ) {
    const ZoltaLibrary lib{ engine };
    const ZolArchiveReader reader{ lib, archive, format_of( archive ) };
    reader.extractTo( outDir );
    return 0;
}

// Straight to the descriptor, as "7z x -so" writes: no copy through a stdio buffer.
bool write_all( const std::vector< byte_t >& bytes ) {
    std::size_t written = 0;
    while ( written < bytes.size() ) {
        const ssize_t count = ::write( STDOUT_FILENO, bytes.data() + written, bytes.size() - written );
        if ( count < 0 && errno == EINTR ) {
            continue;
        }
        if ( count <= 0 ) {
            return false;
        }
        written += static_cast< std::size_t >( count );
    }
    return true;
}

// As "7z x -so": the files' contents one after another, in index order. The map holds no
// folders: an item whose path it does not hold is one.
int extract_to_memory( const std::string& archive, const std::string& engine ) {
    const ZoltaLibrary lib{ engine };
    const ZolArchiveReader reader{ lib, archive, format_of( archive ) };
    std::map< tstring, std::vector< byte_t > > contents;
    reader.extractTo( contents );
    for ( const auto& item : reader ) {
        const auto found = contents.find( item.path() );
        if ( found != contents.end() && !write_all( found->second ) ) {
            return 1;
        }
    }
    return 0;
}

// Makes the whole pages of a fresh buffer present in one call, as zolta's buffer stream does,
// so that the floor pays for its memory no more than zolta does.
void populate_pages( byte_t* start, std::size_t size ) {
#ifdef MADV_POPULATE_WRITE
    const auto pageSize = static_cast< std::uintptr_t >( ::sysconf( _SC_PAGESIZE ) );
    const auto first = ( reinterpret_cast< std::uintptr_t >( start ) + pageSize - 1 ) & ~( pageSize - 1 );
    const auto last = ( reinterpret_cast< std::uintptr_t >( start ) + size ) & ~( pageSize - 1 );
    if ( last > first ) {
        ::madvise( reinterpret_cast< void* >( first ), last - first, MADV_POPULATE_WRITE );
    }
#else
    static_cast< void >( start );
    static_cast< void >( size );
#endif
}

// The floor of extraction into memory, with no engine: a fresh buffer of each file item's size
// (as zolta sizes them), filled from the unpacked bytes read in chunks, then all written out.
int fill_buffers_from( const std::string& unpacked, const std::string& sizesPath ) {
    std::vector< std::size_t > sizes;
    std::ifstream sizesFile{ sizesPath };
    for ( std::size_t size = 0; sizesFile >> size; ) {
        sizes.push_back( size );
    }
    const int input = ::open( unpacked.c_str(), O_RDONLY );
    if ( input < 0 ) {
        return 1;
    }
    std::vector< byte_t > chunk( 1 << 20 );
    std::size_t chunkStart = 0;
    std::size_t chunkEnd = 0;
    std::vector< std::vector< byte_t > > buffers( sizes.size() );
    for ( std::size_t item = 0; item < sizes.size(); ++item ) {
        std::vector< byte_t >& buffer = buffers[ item ];
        buffer.reserve( sizes[ item ] );
        populate_pages( buffer.data(), sizes[ item ] );
        while ( buffer.size() < sizes[ item ] ) {
            if ( chunkStart == chunkEnd ) {
                const ssize_t count = ::read( input, chunk.data(), chunk.size() );
                if ( count <= 0 ) {
                    ::close( input );
                    return 1;
                }
                chunkStart = 0;
                chunkEnd = static_cast< std::size_t >( count );
            }
            const std::size_t taken = std::min( chunkEnd - chunkStart, sizes[ item ] - buffer.size() );
            buffer.insert( buffer.end(), chunk.begin() + static_cast< std::ptrdiff_t >( chunkStart ),
                           chunk.begin() + static_cast< std::ptrdiff_t >( chunkStart + taken ) );
            chunkStart += taken;
        }
    }
    ::close( input );
    for ( const auto& buffer : buffers ) {
        if ( !write_all( buffer ) ) {
            return 1;
        }
    }
    return 0;
}

// Digits written by hand: as the command line does, and cheaper than the C library's
// formatting, which would otherwise weigh on the listing's figure.
void append_digits( std::string& out, unsigned value, int width ) {
    char digits[ 10 ];
    for ( int position = width - 1; position >= 0; --position ) {
        digits[ position ] = static_cast< char >( '0' + value % 10 );
        value /= 10;
    }
    out.append( digits, static_cast< std::size_t >( width ) );
}

void append_local_time( std::string& out, const ZolPropVariant& time ) {
    if ( !time.isFileTime() ) {
        out.append( 19, ' ' );
        return;
    }
    const FILETIME fileTime = time.getFileTime();
    const std::uint64_t ticks = ( static_cast< std::uint64_t >( fileTime.dwHighDateTime ) << 32U ) | fileTime.dwLowDateTime;
    const std::time_t seconds = static_cast< std::time_t >( ticks / 10000000ULL ) - 11644473600LL;
    std::tm local{};
    ::localtime_r( &seconds, &local );
    append_digits( out, static_cast< unsigned >( local.tm_year + 1900 ), 4 );
    out += '-';
    append_digits( out, static_cast< unsigned >( local.tm_mon + 1 ), 2 );
    out += '-';
    append_digits( out, static_cast< unsigned >( local.tm_mday ), 2 );
    out += ' ';
    append_digits( out, static_cast< unsigned >( local.tm_hour ), 2 );
    out += ':';
    append_digits( out, static_cast< unsigned >( local.tm_min ), 2 );
    out += ':';
    append_digits( out, static_cast< unsigned >( local.tm_sec ), 2 );
}

// The local time of the last second printed: an archive's items mostly share a few seconds,
// and converting each one would cost more than the rest of its lines.
class LocalSecondText {
  public:
    // The 19 columns of the time, blank without one.
    const std::string& text( const ZolPropVariant& time ) {
        if ( !time.isFileTime() ) {
            mSeconds = kNoTime;
            mText.assign( 19, ' ' );
            return mText;
        }
        const FILETIME fileTime = time.getFileTime();
        const std::uint64_t seconds =
            ( ( static_cast< std::uint64_t >( fileTime.dwHighDateTime ) << 32U ) | fileTime.dwLowDateTime ) / 10000000ULL;
        if ( seconds != mSeconds ) {
            mText.clear();
            append_local_time( mText, time );
            mSeconds = seconds;
        }
        return mText;
    }

    void append( std::string& out, const ZolPropVariant& time ) {
        out += text( time );
    }

  private:
    static constexpr std::uint64_t kNoTime = ~std::uint64_t{ 0 }; // above every second a FILETIME holds
    std::uint64_t mSeconds = kNoTime;
    std::string mText;
};

// The columns of a line before the name are written in place: they take most of its characters.
char* put_attributes( char* out, std::uint32_t attributes, bool folder ) {
    *out++ = folder || ( attributes & 0x10U ) != 0 ? 'D' : '.';
    *out++ = ( attributes & 0x01U ) != 0 ? 'R' : '.';
    *out++ = ( attributes & 0x02U ) != 0 ? 'H' : '.';
    *out++ = ( attributes & 0x04U ) != 0 ? 'S' : '.';
    *out++ = ( attributes & 0x20U ) != 0 ? 'A' : '.';
    return out;
}

// Right-aligned in twelve columns (a longer number takes more), blank without a value.
constexpr std::size_t kNumberColumns = 12;
constexpr std::size_t kMaxDigits = 20;

char* put_number_column( char* out, const ZolPropVariant& value ) {
    if ( value.isEmpty() ) {
        std::memset( out, ' ', kNumberColumns );
        return out + kNumberColumns;
    }
    char digits[ kMaxDigits ];
    std::size_t count = 0;
    for ( std::uint64_t number = value.getUInt64(); count == 0 || number != 0; number /= 10 ) {
        digits[ sizeof( digits ) - ++count ] = static_cast< char >( '0' + number % 10 );
    }
    if ( count < kNumberColumns ) {
        std::memset( out, ' ', kNumberColumns - count );
        out += kNumberColumns - count;
    }
    std::memcpy( out, digits + sizeof( digits ) - count, count );
    return out + count;
}

// The columns "7z l" prints, from the items of a listing or of an iteration of the reader.
template< typename Items >
int print_columns( const Items& items ) {
    const char* const separator = "------------------- ----- ------------ ------------  ------------------------\n";
    std::string out = "   Date      Time    Attr         Size   Compressed  Name\n";
    out += separator;
    std::uint64_t size = 0;
    std::uint64_t packSize = 0;
    std::uint32_t folders = 0;
    std::size_t count = 0;
    LocalSecondText seconds;
    for ( const auto& item : items ) {
        ++count;
        const bool folder = item.isDir();
        const ZolPropVariant itemSize = item.propertyValue( ZolProperty::Size );
        const ZolPropVariant itemPackSize = item.propertyValue( ZolProperty::PackSize );
        char columns[ 19 + 1 + 5 + 1 + kMaxDigits + 1 + kMaxDigits + 2 ];
        const std::string& time = seconds.text( item.propertyValue( ZolProperty::MTime ) );
        char* end = std::copy( time.begin(), time.end(), columns );
        *end++ = ' ';
        end = put_attributes( end, item.attributes(), folder );
        *end++ = ' ';
        end = put_number_column( end, itemSize );
        *end++ = ' ';
        end = put_number_column( end, itemPackSize );
        *end++ = ' ';
        *end++ = ' ';
        out.append( columns, static_cast< std::size_t >( end - columns ) );
        out += item.path();
        out += '\n';
        size += itemSize.isEmpty() ? 0 : itemSize.getUInt64();
        packSize += itemPackSize.isEmpty() ? 0 : itemPackSize.getUInt64();
        folders += folder ? 1 : 0;
        if ( out.size() > ( 1U << 16 ) ) {
            std::fwrite( out.data(), 1, out.size(), stdout );
            out.clear();
        }
    }
    out += separator;
    char totals[ 128 ];
    std::snprintf( totals, sizeof( totals ), "%19s %5s %12llu %12llu  %zu files, %u folders\n", "", "",
                   static_cast< unsigned long long >( size ), static_cast< unsigned long long >( packSize ),
                   count - folders, folders );
    out += totals;
    std::fwrite( out.data(), 1, out.size(), stdout );
    return std::fflush( stdout ) == 0 ? 0 : 1;
}

// From items(), which reads every property of every item.
int list_items( const std::string& archive, const std::string& engine ) {
    const ZoltaLibrary lib{ engine };
    const ZolArchiveReader reader{ lib, archive, format_of( archive ) };
    return print_columns( reader.items() );
}

// From the reader's own items, which ask the engine for each property as it is read: only the
// columns' properties, as "7z l" asks.
int list_iterated( const std::string& archive, const std::string& engine ) {
    const ZoltaLibrary lib{ engine };
    const ZolArchiveReader reader{ lib, archive, format_of( archive ) };
    return print_columns( reader );
}

void append_number( std::string& out, std::uint64_t number ) {
    char digits[ 20 ];
    std::size_t count = 0;
    do {
        digits[ sizeof( digits ) - ++count ] = static_cast< char >( '0' + number % 10 );
        number /= 10;
    } while ( number != 0 );
    out.append( digits + sizeof( digits ) - count, count );
}

// One line of "7z l -slt": a property id and the name it is printed under.
struct NamedProperty {
    ZolProperty id;
    const char* name;
};

// The item properties "7z l -slt" prints, in its order, for the formats of the listing table:
// every one the handler declares, blank where the item has no value.
constexpr NamedProperty kSevenZipDetails[] = {
    { ZolProperty::Path, "Path" },        { ZolProperty::Size, "Size" },         { ZolProperty::PackSize, "Packed Size" },
    { ZolProperty::MTime, "Modified" },   { ZolProperty::Attrib, "Attributes" }, { ZolProperty::CRC, "CRC" },
    { ZolProperty::Encrypted, "Encrypted" }, { ZolProperty::Method, "Method" }, { ZolProperty::Block, "Block" } };

constexpr NamedProperty kZipDetails[] = {
    { ZolProperty::Path, "Path" },           { ZolProperty::IsDir, "Folder" },
    { ZolProperty::Size, "Size" },           { ZolProperty::PackSize, "Packed Size" },
    { ZolProperty::MTime, "Modified" },      { ZolProperty::CTime, "Created" },
    { ZolProperty::ATime, "Accessed" },      { ZolProperty::Attrib, "Attributes" },
    { ZolProperty::Encrypted, "Encrypted" }, { ZolProperty::Comment, "Comment" },
    { ZolProperty::CRC, "CRC" },             { ZolProperty::Method, "Method" },
    { ZolProperty::Characts, "Characteristics" }, { ZolProperty::HostOS, "Host OS" },
    { ZolProperty::UnpackVer, "Version" },   { ZolProperty::VolumeIndex, "Volume Index" },
    { ZolProperty::Offset, "Offset" } };

constexpr NamedProperty kOtherDetails[] = { { ZolProperty::Path, "Path" } };

// Names for the listed properties printed after those: as other formats' listings name them,
// else by id.
constexpr NamedProperty kExtraDetailNames[] = {
    { ZolProperty::IsDir, "Folder" }, { ZolProperty::IsAnti, "Anti" }, { ZolProperty::PosixAttrib, "Mode" } };

void append_detail_name( std::string& out, ZolProperty id ) {
    for ( const NamedProperty& named : kExtraDetailNames ) {
        if ( named.id == id ) {
            out += named.name;
            return;
        }
    }
    out += "Property ";
    append_number( out, static_cast< std::uint32_t >( id ) );
}

template< std::size_t count >
std::vector< NamedProperty > details_of( const NamedProperty ( &table )[ count ] ) {
    return { table, table + count };
}

std::vector< NamedProperty > printed_details( const ZolInFormat& format ) {
    if ( format == ZolFormat::SevenZip ) {
        return details_of( kSevenZipDetails );
    }
    if ( format == ZolFormat::Zip ) {
        return details_of( kZipDetails );
    }
    return details_of( kOtherDetails );
}

// The other properties the handlers of the listing table's formats can list, by id: those "7z
// l -slt" leaves out for the format, and for 7z those of archives unlike the table's (times of
// creation and last access, comments, start positions). Other formats have no such list: their
// items' properties are walked.
constexpr ZolProperty kSevenZipExtraDetails[] = { ZolProperty::IsDir,   ZolProperty::CTime,   ZolProperty::ATime,
                                                  ZolProperty::IsAnti,  ZolProperty::Comment, ZolProperty::Position };
constexpr ZolProperty kZipExtraDetails[] = { ZolProperty::TimeType, ZolProperty::PosixAttrib };

bool extra_details( const ZolInFormat& format, std::vector< ZolProperty >& extras ) {
    if ( format == ZolFormat::SevenZip ) {
        extras.assign( std::begin( kSevenZipExtraDetails ), std::end( kSevenZipExtraDetails ) );
        return true;
    }
    if ( format == ZolFormat::Zip ) {
        extras.assign( std::begin( kZipExtraDetails ), std::end( kZipExtraDetails ) );
        return true;
    }
    return false;
}

void append_hex( std::string& out, std::uint32_t number ) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    for ( int shift = 28; shift >= 0; shift -= 4 ) {
        out += kHexDigits[ ( number >> static_cast< unsigned >( shift ) ) & 0xFU ];
    }
}

// As "ls -l" shows a mode: the kind, then read, write and run for owner, group and others.
void append_mode( std::string& out, std::uint32_t mode ) {
    static const char kKinds[] = "?pc?d?b?-?l?s???";
    static const char kLetters[] = "rwxrwxrwx";
    char text[ 10 ];
    text[ 0 ] = kKinds[ ( mode >> 12U ) & 0xFU ];
    for ( unsigned bit = 0; bit < 9; ++bit ) {
        text[ bit + 1 ] = ( mode & ( 0400U >> bit ) ) != 0 ? kLetters[ bit ] : '-';
    }
    const auto mark = [ &text, mode ]( std::size_t position, std::uint32_t flag, char set ) {
        if ( ( mode & flag ) != 0 ) {
            text[ position ] = text[ position ] != '-' ? set : static_cast< char >( set - 'a' + 'A' );
        }
    };
    mark( 3, 04000U, 's' );
    mark( 6, 02000U, 's' );
    mark( 9, 01000U, 't' );
    out.append( text, sizeof( text ) );
}

// The letters of the set attribute bits, then the Unix mode when the high half holds one.
void append_attribute_letters( std::string& out, std::uint32_t attributes ) {
    static const char kLetters[] = "RHS8DAdNTsLCOIE";
    for ( unsigned bit = 0; bit < sizeof( kLetters ) - 1; ++bit ) {
        if ( ( attributes & ( 1U << bit ) ) != 0 ) {
            out += kLetters[ bit ];
        }
    }
    if ( ( attributes & 0x8000U ) != 0 ) {
        out += ' ';
        append_mode( out, attributes >> 16U );
    }
}

// Local time to the 100 ns the engine keeps, to the second where the archive keeps no more.
void append_precise_local_time( std::string& out, const ZolPropVariant& time, LocalSecondText& seconds ) {
    seconds.append( out, time );
    constexpr unsigned kSecondPrecision = 1; // Unix seconds
    constexpr unsigned kDosPrecision = 2;    // two seconds
    constexpr unsigned kDigitsBase = 16;     // a count of decimal digits after it
    unsigned digits = 7;
    if ( time.wReserved1 == kSecondPrecision || time.wReserved1 == kDosPrecision ) {
        digits = 0;
    } else if ( time.wReserved1 >= kDigitsBase && time.wReserved1 <= kDigitsBase + 9 ) {
        digits = std::min( 7U, static_cast< unsigned >( time.wReserved1 - kDigitsBase ) );
    }
    if ( digits == 0 ) {
        return;
    }
    const FILETIME fileTime = time.getFileTime();
    const std::uint64_t ticks = ( static_cast< std::uint64_t >( fileTime.dwHighDateTime ) << 32U ) | fileTime.dwLowDateTime;
    unsigned fraction = static_cast< unsigned >( ticks % 10000000ULL );
    for ( unsigned dropped = digits; dropped < 7; ++dropped ) {
        fraction /= 10;
    }
    out += '.';
    append_digits( out, fraction, static_cast< int >( digits ) );
}

void append_detail_value( std::string& out, ZolProperty id, const ZolPropVariant& value, LocalSecondText& seconds ) {
    switch ( value.vt ) {
        case VT_EMPTY:
            return;
        case VT_BSTR:
            out += value.getString();
            return;
        case VT_BOOL:
            out += value.getBool() ? '+' : '-';
            return;
        case VT_FILETIME: {
            const FILETIME fileTime = value.getFileTime();
            if ( fileTime.dwLowDateTime != 0 || fileTime.dwHighDateTime != 0 ) { // none kept: blank
                append_precise_local_time( out, value, seconds );
            }
            return;
        }
        default:
            break;
    }
    if ( id == ZolProperty::CRC ) {
        append_hex( out, value.getUInt32() );
    } else if ( id == ZolProperty::Attrib ) {
        append_attribute_letters( out, value.getUInt32() );
    } else if ( id == ZolProperty::PosixAttrib ) {
        append_mode( out, value.getUInt32() );
    } else if ( value.isInt8() || value.isInt16() || value.isInt32() || value.isInt64() ) {
        const std::int64_t number = value.getInt64();
        if ( number < 0 ) {
            out += '-';
        }
        append_number( out, number < 0 ? 0 - static_cast< std::uint64_t >( number ) : static_cast< std::uint64_t >( number ) );
    } else {
        append_number( out, value.getUInt64() );
    }
}

void append_extra_detail( std::string& out, ZolProperty id, const ZolPropVariant& value, LocalSecondText& seconds ) {
    append_detail_name( out, id );
    out += " = ";
    append_detail_value( out, id, value, seconds );
    out += '\n';
}

// Every listed property of every item, as "7z l -slt" prints them after its "----------" line:
// first those it shows for the format, in its order, then the others the item holds, by id.
int list_item_details( const std::string& archive, const std::string& engine ) {
    const ZoltaLibrary lib{ engine };
    const ZolInFormat& format = format_of( archive );
    const ZolArchiveReader reader{ lib, archive, format };
    const std::vector< NamedProperty > printed = printed_details( format );
    std::vector< ZolProperty > extras;
    const bool extrasKnown = extra_details( format, extras );
    std::vector< bool > isPrinted( static_cast< std::size_t >( kLastListedProperty ) + 1, false );
    for ( const NamedProperty& detail : printed ) {
        isPrinted[ static_cast< std::size_t >( detail.id ) ] = true;
    }
    std::vector< std::string > labels;
    for ( const NamedProperty& detail : printed ) {
        labels.push_back( detail.name + std::string{ " = " } );
    }
    LocalSecondText seconds;
    const auto items = reader.items();
    std::string out = "----------\n";
    for ( const auto& item : items ) {
        for ( std::size_t row = 0; row < printed.size(); ++row ) {
            out += labels[ row ];
            append_detail_value( out, printed[ row ].id, item.propertyValue( printed[ row ].id ), seconds );
            out += '\n';
        }
        if ( extrasKnown ) {
            for ( const ZolProperty id : extras ) {
                const ZolPropVariant value = item.propertyValue( id );
                if ( !value.isEmpty() ) {
                    append_extra_detail( out, id, value, seconds );
                }
            }
        } else {
            for ( const auto& property : item.itemProperties() ) {
                if ( !isPrinted[ static_cast< std::size_t >( property.first ) ] ) {
                    append_extra_detail( out, property.first, property.second, seconds );
                }
            }
        }
        out += '\n';
        if ( out.size() > ( 1U << 16 ) ) {
            std::fwrite( out.data(), 1, out.size(), stdout );
            out.clear();
        }
    }
    std::fwrite( out.data(), 1, out.size(), stdout );
    return std::fflush( stdout ) == 0 ? 0 : 1;
}

// The median of five runs of items() on one opened archive.
int time_listing( const std::string& archive, const std::string& engine ) {
    const ZoltaLibrary lib{ engine };
    const ZolArchiveReader reader{ lib, archive, format_of( archive ) };
    std::vector< double > perItem;
    for ( int run = 0; run < 5; ++run ) {
        const auto start = std::chrono::steady_clock::now();
        const auto items = reader.items();
        const double seconds = std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
        perItem.push_back( seconds * 1e6 / static_cast< double >( std::max< std::size_t >( items.size(), 1 ) ) );
    }
    std::printf( "%.4f\n", spread_of( perItem ).median );
    return 0;
}

// The first item whose listed properties differ from what asking the archive for every id
// finds; -1 when none does.
long first_listing_difference( const ZolArchiveReader& reader ) {
    const auto items = reader.items();
    for ( const auto& item : items ) {
        const auto listed = item.itemProperties();
        std::size_t scanned = 0;
        for ( std::uint32_t id = 0; id <= static_cast< std::uint32_t >( kLastListedProperty ); ++id ) {
            const ZolPropVariant value = reader.itemProperty( item.index(), static_cast< ZolProperty >( id ) );
            if ( value.isEmpty() ) {
                continue;
            }
            ++scanned;
            const auto found = listed.find( static_cast< ZolProperty >( id ) );
            if ( found == listed.end() || !zolta::test::same_variant( found->second, value ) ) {
                return static_cast< long >( item.index() );
            }
        }
        if ( scanned != listed.size() ) {
            return static_cast< long >( item.index() );
        }
    }
    return items.size() == reader.itemsCount() ? -1 : 0;
}

// Every archive given, opened as each format that takes it: its listed items must hold the
// non-empty properties that asking the archive for every id finds, with the same values.
int check_listings( int argc, char** argv, int first ) {
    const char* const engine = std::getenv( "ZOLTA_ENGINE_PATH" );
    const ZoltaLibrary lib{ engine != nullptr ? engine : kDefaultEngine };
    const ZolInFormat* const formats[] = { &ZolFormat::Zip,  &ZolFormat::BZip2, &ZolFormat::Rar,  &ZolFormat::Lzh,
                                           &ZolFormat::SevenZip, &ZolFormat::Lzma, &ZolFormat::Xz, &ZolFormat::Rar5,
                                           &ZolFormat::Wim,  &ZolFormat::Iso,   &ZolFormat::Split, &ZolFormat::Tar,
                                           &ZolFormat::GZip };
    int listed = 0;
    int differing = 0;
    for ( int index = first; index < argc; ++index ) {
        for ( const ZolInFormat* format : formats ) {
            try {
                const ZolArchiveReader reader{ lib, argv[ index ], *format };
                const long item = first_listing_difference( reader );
                ++listed;
                if ( item >= 0 ) {
                    ++differing;
                    std::printf( "%s (format %d): item %ld differs\n", argv[ index ], static_cast< int >( format->id() ), item );
                }
            } catch ( const ZolException& ) {
                // not an archive of this format
            }
        }
    }
    std::printf( "%d listings checked, %d differ\n", listed, differing );
    return differing == 0 ? 0 : 2;
}

std::string argument( int argc, char** argv, int index, const char* fallback ) {
    return index < argc ? argv[ index ] : fallback;
}

} // namespace

int main( int argc, char** argv ) {
    const std::string mode = argument( argc, argv, 1, "" );
    try {
        if ( mode == "run" && argc >= 3 ) {
            const int pairs = std::max( 1, std::atoi( argument( argc, argv, 4, "5" ).c_str() ) );
            const Workspace space{ fs::canonical( "/proc/self/exe" ).string(), argument( argc, argv, 3, kDefaultEngine ),
                                   fs::absolute( argv[ 2 ] ) };
            return run_benchmark( space, pairs, argument( argc, argv, 5, "all" ) );
        }
        if ( mode == "extract-dir" && argc >= 4 ) {
            return extract_to_folder( argv[ 2 ], argv[ 3 ], argument( argc, argv, 4, kDefaultEngine ) );
        }
        if ( mode == "extract-mem" && argc >= 3 ) {
            return extract_to_memory( argv[ 2 ], argument( argc, argv, 3, kDefaultEngine ) );
        }
        if ( mode == "floor-mem" && argc >= 4 ) {
            return fill_buffers_from( argv[ 2 ], argv[ 3 ] );
        }
        if ( mode == "list" && argc >= 3 ) {
            return list_items( argv[ 2 ], argument( argc, argv, 3, kDefaultEngine ) );
        }
        if ( mode == "list-iterated" && argc >= 3 ) {
            return list_iterated( argv[ 2 ], argument( argc, argv, 3, kDefaultEngine ) );
        }
        if ( mode == "list-details" && argc >= 3 ) {
            return list_item_details( argv[ 2 ], argument( argc, argv, 3, kDefaultEngine ) );
        }
        if ( mode == "list-check" && argc >= 3 ) {
            return check_listings( argc, argv, 2 );
        }
        if ( mode == "list-timing" && argc >= 3 ) {
            return time_listing( argv[ 2 ], argument( argc, argv, 3, kDefaultEngine ) );
        }
    } catch ( const std::exception& exception ) {
        std::cerr << exception.what() << '\n';
        return 1;
    }
    std::cerr << "usage: " << argv[ 0 ] << " run <work-dir> [engine] [pairs] [all|folder,memory,listing]\n"
              << "       " << argv[ 0 ] << " extract-dir <archive> <out-dir> [engine]\n"
              << "       " << argv[ 0 ] << " extract-mem <archive> [engine]\n"
              << "       " << argv[ 0 ] << " floor-mem <unpacked> <sizes>\n"
              << "       " << argv[ 0 ] << " list <archive> [engine]\n"
              << "       " << argv[ 0 ] << " list-iterated <archive> [engine]\n"
              << "       " << argv[ 0 ] << " list-details <archive> [engine]\n"
              << "       " << argv[ 0 ] << " list-timing <archive> [engine]\n"
              << "       " << argv[ 0 ] << " list-check <archive>...\n";
    return 2;
}
