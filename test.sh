#!/usr/bin/env bash
# Builds everything and runs every test with CTest (GUI tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")"

tools/setup/install-deps.sh

build_dir=build
# TUMBALO_JOBS limits parallel compile and test jobs on a shared machine.
jobs="${TUMBALO_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Each stage line gives the wall time and the CPU time (of the steps finished) since the start,
# so that a run on a busy machine can still be judged.
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{ print int(($16 + $17) / hz) }' /proc/$$/stat; }
stage() { echo "== test.sh: $1 at $(date -u +%H:%M:%S), ${SECONDS}s and $(cpu_seconds)s of CPU since it began"; }
stage "build"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$jobs"

# The real-window tests mostly wait for their windows and the X server, so at least four run at once
# even on two cores (TUMBALO_TEST_JOBS sets the count outright); every test waits for what it needs
# to see, so a busy machine only makes them slower.
test_jobs="${TUMBALO_TEST_JOBS:-$(( jobs > 4 ? jobs : 4 ))}"

cd "$build_dir"
# The GUI and host test processes start an X display each of their own; this one serves the rest.
stage "tests"
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" ctest --output-on-failure --parallel "$test_jobs" \
    --timeout "$(../tools/test-timeout.sh)"
stage "done"
