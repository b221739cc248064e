#!/usr/bin/env bash
# Builds the compression benchmark and compares zolta with `7z a` on a generated tree.
# usage: bench/compression_benchmark.sh [build directory] [work directory]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-$build/compression_benchmark_work}"
engine="${ZOLTA_BENCH_ENGINE:-/usr/lib/p7zip/7z.so}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target compression_benchmark -j 4 >/dev/null
mkdir -p "$work"
"$build/bench/compression_benchmark" "$engine" "$work" "${ZOLTA_BENCH_7Z:-7z}"
