#!/usr/bin/env bash
# The sanitizer stage of CI: builds the core, Tumbalo.clap, the unit tests and the fuzzers with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang, build-asan), runs the unit tests (the CLAP
# layer's and the tools' among them, which load the instrumented Tumbalo.clap), then every fuzzer for a
# fixed number of executions from its committed corpus, so that the same code always gets the same
# verdict. Long, open-ended fuzzing runs use tools/run-fuzzers.sh directly.
#
#   TUMBALO_JOBS                 parallel compile, test and fuzzing jobs (default: the number of cores)
#   TUMBALO_FUZZ_RUNS            executions of each fuzzer here (default 2000)
#   TUMBALO_SANITIZER_UNIT_TESTS 0: leave the unit tests out and build only the fuzzers (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup/install-deps.sh

build_dir=build-asan
jobs="${TUMBALO_JOBS:-$(nproc)}"
export TUMBALO_FUZZ_RUNS="${TUMBALO_FUZZ_RUNS:-2000}"

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTUMBALO_SANITIZE=ON -DTUMBALO_BUILD_FUZZERS=ON -DTUMBALO_BUILD_BENCH=OFF

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:symbolize=1"

# Each stage line gives the wall time and the CPU time (of the steps finished) since the start,
# so that a run on a busy machine can still be judged.
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{ print int(($16 + $17) / hz) }' /proc/$$/stat; }
stage() { echo "== sanitizer stage: $1 at $(date -u +%H:%M:%S), ${SECONDS}s and $(cpu_seconds)s of CPU since it began"; }

# Only what runs here is built: the unit tests (with Tumbalo.clap, which the wrappers' tests load)
# and the fuzzers. The VST2 module and the tools' executables are built and tested by ./test.sh.
if [ "${TUMBALO_SANITIZER_UNIT_TESTS:-1}" = 1 ]; then
    stage "build"
    cmake --build "$build_dir" --parallel "$jobs" --target tumbalo_unit_tests tumbalo_fuzzers
    stage "unit tests"
    (cd "$build_dir" && xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" ctest --output-on-failure --parallel "$jobs" -L unit \
        --timeout "$(../tools/test-timeout.sh)")
else
    stage "build"
    cmake --build "$build_dir" --parallel "$jobs" --target tumbalo_fuzzers
fi

stage "fuzzers"
tools/run-fuzzers.sh -j "$jobs" -b "$build_dir"
stage "done"
