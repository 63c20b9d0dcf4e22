#!/usr/bin/env bash
# Builds the core, the deliverables, the unit tests and the host tests with ThreadSanitizer (clang,
# build-tsan) and runs them, stopping each test at its first report. JUCE's own reports are
# suppressed one by one, each with its reason, in tools/tsan-suppressions.txt. Not part of .ci/run
# (it would not fit CI's time); run it after changes to threads, locks or atomics.
#
# The real-window host tests are left out: they check what real input does in a window, and
# ThreadSanitizer slows the decoding of the panel's pictures past the time their windows stay open.
#
#   TUMBALO_JOBS   parallel compile and test jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup/install-deps.sh

build_dir=build-tsan
jobs="${TUMBALO_JOBS:-$(nproc)}"

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTUMBALO_SANITIZE_THREAD=ON -DTUMBALO_BUILD_BENCH=OFF
cmake --build "$build_dir" --parallel "$jobs"

export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan-suppressions.txt"
# TSan needs the whole address space layout it expects; a randomised one can make it fail at start.
cd "$build_dir"
setarch "$(uname -m)" -R xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
    ctest --output-on-failure --parallel "$jobs" -L "unit|host" -E "RealWindow|RealBrowser"
