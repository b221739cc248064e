#!/usr/bin/env bash
# Builds the fuzz target over the archive reader (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer, libFuzzer) and runs it for the given seconds (default 60) on seeds made from the
# suites' generated test archives. Exits non-zero when it finds a crash, a leak or undefined
# behaviour in our code; the input that shows it is kept in the artifacts folder it names.
#
# Environment: JOBS (parallel build jobs and fuzzing workers, default 4), ZOLTA_TEST_DATA_DIR
# (data tree with the test archives, default $BUILD_DIR/testdata, that is build/testdata), FUZZ_BUILD_DIR (default
# build-fuzz), ZOLTA_ENGINE_PATH (default /usr/lib/p7zip/7z.so).
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
data="${ZOLTA_TEST_DATA_DIR:-${BUILD_DIR:-$root/build}/testdata}"
engine="${ZOLTA_ENGINE_PATH:-/usr/lib/p7zip/7z.so}"
workers="${JOBS:-4}"
work="$build/fuzz-run"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DZOLTA_BUILD_FUZZERS=ON -DZOLTA_SANITIZE=ON \
    -DZOLTA_BUILD_TESTS=OFF -DVOTORIX_BUILD=OFF -DZOLTA_BUILD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLTA_ENGINE_PATH="$engine" >/dev/null
cmake --build "$build" -j "$workers" --target zolta-fuzz-reader

rm -rf "$work/seeds" "$work/artifacts"
mkdir -p "$work/corpus" "$work/artifacts"
python3 "$root/fuzz/seed_corpus.py" "$data/test_archives" "$work/seeds"

# A refused allocation fails as in a normal build (see failing_allocation.cpp) instead of
# ending the run: the engine asks for absurd sizes on some damaged archives. Three frames per
# allocation keep the suppression of the engine's own leaks from covering ours.
export ASAN_OPTIONS="allocator_may_return_null=1:max_allocation_size_mb=1024:malloc_context_size=3:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/engine_leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

fuzz() {
    "$build/fuzz/zolta-fuzz-reader" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=131072 \
        -artifact_prefix="$work/artifacts/" "$@"
}

fail() {
    grep -v -e "WARNING: AddressSanitizer failed to allocate" -e "NEW_FUNC" "$1" | tail -n 60 >&2
    echo "fuzzing found a fault; inputs in $work/artifacts (full log: $1)" >&2
    echo "reproduce: ASAN_OPTIONS=$ASAN_OPTIONS LSAN_OPTIONS=$LSAN_OPTIONS $build/fuzz/zolta-fuzz-reader <input>" >&2
    echo "(malloc_context_size=30 shows whole allocation stacks, the engine's own leaks then too)" >&2
    exit 1
}

# Each seed and kept input alone first, so that a fault among them names its input (the
# parallel run checks them all in one process).
fuzz -runs=0 "$work/corpus" "$work/seeds" >"$work/replay.log" 2>&1 || fail "$work/replay.log"
[ -z "$(ls -A "$work/artifacts")" ] || fail "$work/replay.log"

log="$work/fuzz.log"
status=0
fuzz -fork="$workers" -max_total_time="$seconds" -print_final_stats=1 "$work/corpus" "$work/seeds" \
    >"$log" 2>&1 || status=$?
grep -E "^#[0-9]+: cov|^INFO: fuzzed for" "$log" | tail -n 2 || true
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
    fail "$log"
fi
echo "fuzzing: no fault in ${seconds}s ($workers workers)"
