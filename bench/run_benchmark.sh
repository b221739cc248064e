#!/usr/bin/env bash
# Compares zolta's reading with the 7-Zip command line on the same engine: extraction of a flat
# and of a deep tree to a folder, from 7z and from tar, and of a tar whose consecutive files lie
# in different folders, extraction to memory from 7z, tar and zip and of many tiny files (each
# also against a floor that fills the same fresh buffers from the unpacked bytes, no engine), and
# listing of 1,001 to 500,500 items from 7z, zip and tar, and of every property of them from
# 7z and zip against "7z l -slt", each program
# run as a whole process in pairs that take turns going first, with the outputs of both sides
# compared (a difference fails the benchmark). Prints each ratio, min/median/max over the
# pairs, and the peak memory figures, each against its goal. Not part of the test suites: it
# generates its data once (about 1 GB, some 500,000 small files for a minute, then deleted)
# and then runs for a few minutes.
#
#   bench/run_benchmark.sh [build-dir] [work-dir] [pairs] [groups]
#
# groups: all (the default), or a comma-separated choice of folder, memory and listing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-${TMPDIR:-/tmp}/zolta-bench}"
pairs="${3:-5}"
groups="${4:-all}"
engine="${ZOLTA_ENGINE_PATH:-/usr/lib/p7zip/7z.so}"

program="$build/bench/zolta_bench"
if [ ! -x "$program" ]; then
    echo "Build the benchmark first: cmake --build \"$build\" --target zolta_bench" >&2
    exit 1
fi
command -v 7z > /dev/null || { echo "The 7z command (p7zip-full) is needed." >&2; exit 1; }
command -v tar > /dev/null || { echo "The tar command is needed to make the round-robin tar." >&2; exit 1; }

exec "$program" run "$work" "$engine" "$pairs" "$groups"
