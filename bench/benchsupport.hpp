#ifndef ZOLTA_BENCH_BENCHSUPPORT_HPP
#define ZOLTA_BENCH_BENCHSUPPORT_HPP

// What both benchmark programs share: running a program as a child process, pairing zolta's
// runs with the command line's, figures of the pairs, and comparing what the two produced.

#include <zolta/zoltatypes.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zolta {
namespace bench {

struct RunResult {
    double seconds = 0;
    long peakKilobytes = 0; // the largest resident size of the child
    bool succeeded = false;
};

// Runs the program (no shell) in `directory` (empty: the current one), its standard output
// into `outputPath` (empty: /dev/null), and reports its wall time and peak memory.
RunResult run_program( const std::vector< std::string >& arguments, const std::string& directory = {},
                       const std::string& outputPath = {} );

// Exits the whole benchmark with a message when a run failed.
void require_success( const RunResult& result, const std::string& what );

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spread_of( std::vector< double > values );

// One side of a pair: the command, and where its standard output goes on the checked run.
struct Side {
    std::string name;
    std::vector< std::string > command;
    std::string checkedOutput; // empty: standard output is not kept
};

struct PairedRuns {
    std::vector< double > oursSeconds;
    std::vector< double > theirsSeconds;
    std::vector< double > ratios; // ours / theirs, pair by pair
    long oursPeakKilobytes = 0;
    long theirsPeakKilobytes = 0;
};

struct PairOptions {
    int pairs = 5;
    std::function< void() > beforeEachRun;   // clears the previous outputs
    std::function< bool( std::string& ) > check; // after the first pair; false with a reason fails
};

// A first pair whose outputs are checked (not counted), then `pairs` counted pairs; the two
// sides take turns going first, so neither always runs on a warmer or cooler machine.
PairedRuns run_pairs( const Side& ours, const Side& theirs, const PairOptions& options );

// Prints "name  ours median, theirs median, ratio min/median/max (goal <= goal) ok|MISSED".
bool report_times( const std::string& name, const std::string& theirsName, const PairedRuns& runs, double goal );

// The same line without a goal, for a reference that is no rival.
void report_ratio( const std::string& name, const std::string& theirsName, const PairedRuns& runs );

// Same entries (files, folders, links) with the same bytes, permissions and modification times.
bool same_tree( const fs::path& first, const fs::path& second, std::string& difference );

bool same_file_contents( const fs::path& first, const fs::path& second );

// Writes back what earlier runs left in the page cache, so the next run does not pay for it.
void settle_disk();

} // namespace bench
} // namespace zolta

#endif // ZOLTA_BENCH_BENCHSUPPORT_HPP
