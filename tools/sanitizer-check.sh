#!/usr/bin/env bash
# The sanitizer stage of CI: builds the core, the unit tests and the fuzzers with AddressSanitizer
# and UndefinedBehaviorSanitizer (clang, build-asan), runs the unit tests, then every fuzzer for a
# short bounded time from its seed corpus. Long fuzzing runs use tools/run-fuzzers.sh directly.
#
#   TUMBALO_JOBS          parallel compile, test and fuzzing jobs (default: the number of cores)
#   TUMBALO_FUZZ_SECONDS  seconds each fuzzer runs here (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup/install-deps.sh

build_dir=build-asan
jobs="${TUMBALO_JOBS:-$(nproc)}"
seconds="${TUMBALO_FUZZ_SECONDS:-30}"

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTUMBALO_SANITIZE=ON -DTUMBALO_BUILD_FUZZERS=ON -DTUMBALO_BUILD_BENCH=OFF
cmake --build "$build_dir" --parallel "$jobs"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:symbolize=1"
(cd "$build_dir" && xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure --parallel "$jobs" -L unit)

tools/run-fuzzers.sh -j "$jobs" -b "$build_dir" "$seconds"
