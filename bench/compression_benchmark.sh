#!/usr/bin/env bash
# Compares zolta's archive writing with `7z a` on the same engine, each run as a whole process
# in pairs that take turns going first, and checks that both archives hold the same tree.
# Prints the time ratios (min/median/max over the pairs) against their goal and the archive
# sizes. Not part of the test suites: it writes about 100 MB into the work directory and runs
# for a few minutes.
#
#   bench/compression_benchmark.sh [build-dir] [work-dir] [pairs]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-${TMPDIR:-/tmp}/zolta-compression-bench}"
pairs="${3:-3}"
engine="${ZOLTA_ENGINE_PATH:-/usr/lib/p7zip/7z.so}"

program="$build/bench/compression_benchmark"
if [ ! -x "$program" ]; then
    echo "Build the benchmark first: cmake --build \"$build\" --target compression_benchmark" >&2
    exit 1
fi
command -v 7z > /dev/null || { echo "The 7z command (p7zip-full) is needed." >&2; exit 1; }

mkdir -p "$work"
exec "$program" run "$work" "$engine" 7z "$pairs"
