#!/usr/bin/env bash
# Compares zolta with the 7-Zip command line on the same engine and prints the time ratios
# and the peak memory of extraction to memory. Not part of the test suites: it writes about
# 500 MB into the work directory and runs for a few minutes.
#
#   bench/run_benchmark.sh [build-dir] [work-dir] [repetitions]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-${TMPDIR:-/tmp}/zolta-bench}"
repetitions="${3:-3}"
engine="${ZOLTA_ENGINE_PATH:-/usr/lib/p7zip/7z.so}"

program="$build/bench/zolta_bench"
if [ ! -x "$program" ]; then
    echo "Build the benchmark first: cmake --build \"$build\" --target zolta_bench" >&2
    exit 1
fi
command -v 7z > /dev/null || { echo "The 7z command (p7zip-full) is needed." >&2; exit 1; }

exec "$program" run "$work" "$engine" "$repetitions"
