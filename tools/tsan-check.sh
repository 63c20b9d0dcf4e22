#!/usr/bin/env bash
# Builds the core, the deliverables, the unit tests (the wrappers' and the tools' included) and the
# host tests with ThreadSanitizer (clang, build-tsan) and runs them, stopping each test at its first
# report. JUCE's own reports are suppressed one by one, each with its reason, in
# tools/tsan-suppressions.txt. Not part of .ci/run (it would not fit CI's time); run it after
# changes to threads, locks or atomics.
#
# The real-window host tests (every suite named Real...) are left out: they judge pixels and real X
# input against give-up bounds sized for a plain build, and ThreadSanitizer's slowing of the
# instrumented editor makes a bound, not a fault, decide their verdict. The threads they run (the
# audio thread beside the editor, the editor's own) run here too, in the host tests that open the
# editor (the screenshot outputs) and in the wrappers' editor tests.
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
    ctest --output-on-failure --parallel "$jobs" -L "unit|host" -E "^host\.([A-Za-z]*/)?Real" \
    --timeout "$(../tools/test-timeout.sh)"
