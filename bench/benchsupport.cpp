/*
 * Runs programs as child processes, times them, and judges two competing commands against each
 * other. run_pairs drives the work: for each side it flushes the disk, has run_program fork and
 * time the command, and ends the benchmark if the run failed. The first round only lets the caller
 * check the outputs, often through same_tree or same_file_contents; the later ones fill a
 * PairedRuns. report_times and report_ratio then reduce those figures with spread_of and print one
 * line for the case.
 */
#include "benchsupport.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zolta {
namespace bench {

namespace {

double seconds_since( std::chrono::steady_clock::time_point start ) {
    return std::chrono::duration< double >( std::chrono::steady_clock::now() - start ).count();
}

struct EntryState {
    mode_t mode = 0;
    off_t size = 0;
    timespec modified{};
    std::string linkTarget;
};

bool read_entry( const fs::path& path, EntryState& state ) {
    // lstat describes a link itself, not its target, so a dangling link can still be compared.
    struct stat status {};
    if ( ::lstat( path.c_str(), &status ) != 0 ) {
        return false;
    }
    state.mode = status.st_mode;
    state.size = status.st_size;
    state.modified = status.st_mtim;
    if ( S_ISLNK( status.st_mode ) ) {
        std::error_code error;
        state.linkTarget = fs::read_symlink( path, error ).string();
    }
    return true;
}

// Keyed by the path relative to the root, so two trees can be matched by name, and sorted, so the
// first difference reported does not depend on directory order. A root that cannot be opened gives
// an empty map, with which same_tree fails.
std::map< std::string, fs::path > entries_below( const fs::path& root ) {
    std::map< std::string, fs::path > entries;
    std::error_code error;
    for ( auto it = fs::recursive_directory_iterator{ root, error }; !error && it != fs::recursive_directory_iterator{};
          it.increment( error ) ) {
        entries.emplace( fs::relative( it->path(), root ).string(), it->path() );
    }
    return entries;
}

std::string describe_time( const timespec& time ) {
    return std::to_string( time.tv_sec ) + "." + std::to_string( time.tv_nsec );
}

// Stops at the first difference, the costly reading of contents coming last. An empty message
// means the entries match.
bool same_entry( const std::string& name, const EntryState& first, const EntryState& second, const fs::path& firstPath,
                 const fs::path& secondPath, std::string& difference ) {
    std::ostringstream message;
    // The mode holds the file type as well as the permissions, so past this branch both entries
    // are of one kind and testing the first one's type is enough.
    if ( first.mode != second.mode ) {
        message << name << ": mode " << std::oct << first.mode << " against " << second.mode;
    } else if ( first.modified.tv_sec != second.modified.tv_sec || first.modified.tv_nsec != second.modified.tv_nsec ) {
        message << name << ": modified " << describe_time( first.modified ) << " against "
                << describe_time( second.modified );
    } else if ( S_ISLNK( first.mode ) && first.linkTarget != second.linkTarget ) {
        message << name << ": link to " << first.linkTarget << " against " << second.linkTarget;
    } else if ( S_ISREG( first.mode ) &&
                ( first.size != second.size || !same_file_contents( firstPath, secondPath ) ) ) {
        message << name << ": contents differ";
    }
    difference = message.str();
    return difference.empty();
}

} // namespace

RunResult run_program( const std::vector< std::string >& arguments, const std::string& directory,
                       const std::string& outputPath ) {
    // These pointers borrow the strings in `arguments`, which outlive the call. The array is built
    // before the fork and ends with the null that execvp needs.
    std::vector< char* > argv;
    for ( const auto& argument : arguments ) {
        argv.push_back( const_cast< char* >( argument.c_str() ) );
    }
    argv.push_back( nullptr );
    // Started before the fork, so the time includes creating the process and loading the program.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if ( child == 0 ) {
        // Opened before the chdir below, so a relative output path is resolved against the
        // caller's directory, not `directory`. The child leaves by _exit when a step fails, so it
        // does not write out its copy of the parent's buffered output.
        const int output = outputPath.empty() ? ::open( "/dev/null", O_WRONLY )
                                              : ::open( outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644 );
        if ( output < 0 || ::dup2( output, STDOUT_FILENO ) < 0 ) {
            ::_exit( 125 );
        }
        if ( !directory.empty() && ::chdir( directory.c_str() ) != 0 ) {
            ::_exit( 126 );
        }
        ::execvp( argv[ 0 ], argv.data() );
        ::_exit( 127 );
    }
    RunResult result;
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child, where getrusage would mix in earlier ones. If the
    // fork fails, the result keeps its defaults and succeeded stays false.
    if ( child > 0 && ::wait4( child, &status, 0, &usage ) == child ) {
        result.seconds = seconds_since( start );
        result.peakKilobytes = usage.ru_maxrss;
        // A child killed by a signal counts as failed, and so does any nonzero exit code,
        // including 125 to 127 from the set-up steps above.
        result.succeeded = WIFEXITED( status ) && WEXITSTATUS( status ) == 0;
    }
    return result;
}

void require_success( const RunResult& result, const std::string& what ) {
    if ( !result.succeeded ) {
        std::cerr << "FAILED: " << what << " did not run to its end\n";
        std::exit( 1 );
    }
}

// Takes a copy because it sorts. For 10, 1, 3, 2 the sorted middle is index 2, so the median is (2
// + 3) / 2 = 2.5. Without values all three figures are 0.
Spread spread_of( std::vector< double > values ) {
    Spread spread;
    if ( values.empty() ) {
        return spread;
    }
    std::sort( values.begin(), values.end() );
    const std::size_t middle = values.size() / 2;
    spread.min = values.front();
    spread.max = values.back();
    spread.median = values.size() % 2 == 1 ? values[ middle ] : ( values[ middle - 1 ] + values[ middle ] ) / 2;
    return spread;
}

void settle_disk() {
    ::sync();
}

PairedRuns run_pairs( const Side& ours, const Side& theirs, const PairOptions& options ) {
    PairedRuns runs;
    // The bound is inclusive because round 0 is the checked one: with 5 pairs, rounds 0 to 5 run
    // and 1 to 5 count. Ours goes first in the even rounds, theirs in the odd.
    for ( int pair = 0; pair <= options.pairs; ++pair ) {
        const bool checked = pair == 0;
        const auto timed = [ & ]( const Side& side ) {
            // Flushed before run_program starts its clock, so the wait is charged to neither side.
            settle_disk();
            // Only round 0 writes to checkedOutput; later rounds go to /dev/null, so the kept file
            // is still there for the caller after the last pair.
            const RunResult result = run_program( side.command, {}, checked ? side.checkedOutput : std::string{} );
            require_success( result, side.name );
            return result;
        };
        // Called once a round, before both sides and not between them, so both outputs exist
        // together for the check and those of the last round remain when run_pairs returns.
        if ( options.beforeEachRun ) {
            options.beforeEachRun();
        }
        RunResult mine;
        RunResult other;
        if ( pair % 2 == 0 ) {
            mine = timed( ours );
            other = timed( theirs );
        } else {
            other = timed( theirs );
            mine = timed( ours );
        }
        if ( checked ) {
            std::string difference;
            if ( options.check && !options.check( difference ) ) {
                std::cerr << "FAILED: " << ours.name << " differs from " << theirs.name << ": " << difference << '\n';
                // std::exit does not unwind the stack, so the callers' clean-up is skipped and the
                // differing outputs stay on disk.
                std::exit( 1 );
            }
            continue;
        }
        runs.oursSeconds.push_back( mine.seconds );
        runs.theirsSeconds.push_back( other.seconds );
        // Each ratio uses two runs made one after the other, so a slow spell of the machine tends
        // to weigh on both.
        runs.ratios.push_back( mine.seconds / other.seconds );
        // Peaks keep the largest value of the counted runs, unlike the times, which are reported
        // as medians.
        runs.oursPeakKilobytes = std::max( runs.oursPeakKilobytes, mine.peakKilobytes );
        runs.theirsPeakKilobytes = std::max( runs.theirsPeakKilobytes, other.peakKilobytes );
    }
    return runs;
}

namespace {

void print_times( const std::string& name, const std::string& theirsName, const PairedRuns& runs,
                  const std::string& verdict ) {
    // The median of the ratios, not the ratio of the medians: ours 1, 2, 3 against theirs 1, 1, 4
    // gives ratios 1, 2, 0.75 and a median of 1, while the medians alone would give 2.
    const Spread ratio = spread_of( runs.ratios );
    std::printf( "%-26s zolta %8.3f s  %-9s %8.3f s  ratio min/median/max %.3f/%.3f/%.3f %s\n", name.c_str(),
                 spread_of( runs.oursSeconds ).median, theirsName.c_str(), spread_of( runs.theirsSeconds ).median,
                 ratio.min, ratio.median, ratio.max, verdict.c_str() );
    // Shows the line as soon as its case ends, even when the output goes to a pipe or a file.
    std::fflush( stdout );
}

} // namespace

bool report_times( const std::string& name, const std::string& theirsName, const PairedRuns& runs, double goal ) {
    // A median equal to the goal still meets it.
    const bool met = spread_of( runs.ratios ).median <= goal;
    char verdict[ 64 ];
    std::snprintf( verdict, sizeof( verdict ), "(goal <= %.2f) %s", goal, met ? "ok" : "MISSED" );
    print_times( name, theirsName, runs, verdict );
    return met;
}

void report_ratio( const std::string& name, const std::string& theirsName, const PairedRuns& runs ) {
    print_times( name, theirsName, runs, "(no goal)" );
}

bool same_file_contents( const fs::path& first, const fs::path& second ) {
    std::ifstream firstFile{ first, std::ios::binary };
    std::ifstream secondFile{ second, std::ios::binary };
    if ( !firstFile || !secondFile ) {
        return false;
    }
    std::vector< char > firstBlock( 1 << 16 );
    std::vector< char > secondBlock( 1 << 16 );
    // A short last block sets eof and ends the loop. A file of exactly 65,536 bytes takes a second
    // round, in which both sides read 0 bytes and compare equal.
    while ( firstFile && secondFile ) {
        firstFile.read( firstBlock.data(), static_cast< std::streamsize >( firstBlock.size() ) );
        secondFile.read( secondBlock.data(), static_cast< std::streamsize >( secondBlock.size() ) );
        if ( firstFile.gcount() != secondFile.gcount() ||
             std::memcmp( firstBlock.data(), secondBlock.data(), static_cast< std::size_t >( firstFile.gcount() ) ) != 0 ) {
            return false;
        }
    }
    // The loop also ends on a read error, so equality is granted only if both files reached their
    // end.
    return firstFile.eof() && secondFile.eof();
}

// The first loop finds names missing from the second tree; the second loop finds the reverse and
// compares the entries present in both. The two roots' own modes and times are not compared.
bool same_tree( const fs::path& first, const fs::path& second, std::string& difference ) {
    const auto firstEntries = entries_below( first );
    const auto secondEntries = entries_below( second );
    for ( const auto& entry : firstEntries ) {
        if ( secondEntries.count( entry.first ) == 0 ) {
            difference = entry.first + " is missing from " + second.string();
            return false;
        }
    }
    for ( const auto& entry : secondEntries ) {
        const auto found = firstEntries.find( entry.first );
        if ( found == firstEntries.end() ) {
            difference = entry.first + " is missing from " + first.string();
            return false;
        }
        EntryState firstState;
        EntryState secondState;
        if ( !read_entry( found->second, firstState ) || !read_entry( entry.second, secondState ) ) {
            difference = entry.first + " cannot be read";
            return false;
        }
        if ( !same_entry( entry.first, firstState, secondState, found->second, entry.second, difference ) ) {
            return false;
        }
    }
    // Reached with an empty first tree only if the second is empty too; two extractions that
    // produced nothing must not pass as equal.
    if ( firstEntries.empty() ) {
        difference = "nothing was extracted";
        return false;
    }
    return true;
}

} // namespace bench
} // namespace zolta
