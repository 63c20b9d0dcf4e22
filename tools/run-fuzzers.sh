#!/usr/bin/env bash
# Runs the fuzzers of the sanitizer build: each one for SECONDS (default 60), JOBS at a time
# (default 2), starting from its committed seed corpus. New inputs go to the build folder's own corpus,
# findings to <build>/fuzz/findings; a finding ends the run with failure once every fuzzer is done.
#
#   tools/run-fuzzers.sh [-j JOBS] [-b BUILD_DIR] [-n RUNS] [SECONDS [fuzzer ...]]
#
# -n RUNS also ends each fuzzer after RUNS executions, whichever of the two comes first (a long run of
# "ten million executions or twenty minutes" is -n 10000000 1200).
# For long runs (hours) give a large SECONDS; the committed corpus is never written to. To keep an
# input worth keeping, copy it from <build>/fuzz/corpus/<fuzzer> into tests/fuzz/corpus/<fuzzer>.
# Each fuzzer prints its executions and rate at the end (stat::number_of_executed_units).
#
# With TUMBALO_FUZZ_RUNS set, each fuzzer instead makes exactly that many executions from the committed
# corpus alone (a fresh working corpus, fixed seed): the same build then gives the same verdict on any
# machine, however fast, which is what a CI gate needs.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=2
build_dir=build-asan
max_runs=
while getopts "j:b:n:" option; do
    case "$option" in
        j) jobs="$OPTARG" ;;
        b) build_dir="$OPTARG" ;;
        n) max_runs="$OPTARG" ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))

seconds="${1:-60}"
shift || true

fuzzers=("$@")
if [ ${#fuzzers[@]} -eq 0 ]; then
    for source in tests/fuzz/Fuzz*.cpp; do
        [ "$source" = tests/fuzz/FuzzSupport.cpp ] && continue
        name="$(basename "$source" .cpp)"
        fuzzers+=("$(echo "$name" | sed -E 's/([a-z])([A-Z])/\1_\2/g' | tr 'A-Z' 'a-z')")
    done
fi

root="$PWD"
out="$root/$build_dir/fuzz"
mkdir -p "$out/findings" "$out/logs"

# Every report stops the run at once, with a stack that names files and lines.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:symbolize=1}"

run_one() {
    local name="$1"
    local binary="$root/$build_dir/tests/fuzz/$name"
    local seeds="$root/tests/fuzz/corpus/$name"
    local corpus="$out/corpus/$name"
    local log="$out/logs/$name.log"

    if [ ! -x "$binary" ]; then
        echo "$name: not built ($binary)"
        return 1
    fi

    local budget=(-max_total_time="$seconds")
    [ -n "$max_runs" ] && budget+=(-runs="$max_runs")
    if [ -n "${TUMBALO_FUZZ_RUNS:-}" ]; then
        budget=(-runs="$TUMBALO_FUZZ_RUNS")
        rm -rf "$corpus"
    fi

    mkdir -p "$corpus" "$seeds"
    # The seed is fixed, so a short run is repeatable; -timeout and -rss_limit_mb turn a hang or a
    # blow-up into a finding rather than a stuck job.
    "$binary" -seed=1 "${budget[@]}" -timeout=30 -rss_limit_mb=2560 -max_len=65536 \
        -dict="$root/tests/fuzz/tumbalo.dict" -print_final_stats=1 \
        -artifact_prefix="$out/findings/$name-" "$corpus" "$seeds" >"$log" 2>&1
    local status=$?

    local runs rate
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
    rate="$(grep -o 'exec/s: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')"
    if [ "$status" -eq 0 ]; then
        echo "$name: ${runs:-?} executions (${rate:-?} exec/s), no finding"
    else
        echo "$name: FINDING (exit $status) after ${runs:-?} executions; see $log"
        tail -n 40 "$log"
    fi
    return "$status"
}

failed=0
running=0
declare -A pids
for name in "${fuzzers[@]}"; do
    run_one "$name" &
    pids["$name"]=$!
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done

exit "$failed"
