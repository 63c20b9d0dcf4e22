#!/usr/bin/env bash
# Closes both deliverables with their editor open, many times, with every core busy: the soak that
# CTest's few runs of host.*ClosingWithTheEditorOpen* stand for. Each run is one process of the
# tests' own plainest host (tests/host/barehost), which opens the editor in a window of its own while
# audio plays, then closes the instance in a host's order:
#
#   parent-gone-no-editor-close    the window destroyed, then deactivate and close, never an editor
#                                  close (how MusE tears a synth track down)
#   no-editor-close                deactivate and close with the editor still in its window
#   parent-gone-then-editor-close  the window destroyed, then the editor closed as usual
#   parent-gone-idle-then-editor-close
#                                  the window destroyed, the host's loop turning until the plug-in
#                                  has stopped drawing, then the editor closed as usual
#   parent-gone-idle-no-editor-close
#                                  the same wait, then deactivate and close, never an editor close
#   parent-gone-then-reopen        the window destroyed; before the host serves the callback the
#                                  plug-in asked for, the editor closed and opened in a new window,
#                                  which must stay open
#   exit-with-editor-open          exit() with the editor open (after destroying its window), as
#   parent-gone-then-exit          hosts end from their X error handler; nothing the plug-in runs on
#                                  the way out may talk to the X server
#
# It starts busy loops (four per core unless told; it stops them, by their ids, at the end), runs
# every order RUNS times per deliverable (CLAP twice: with the host driving the plug-in's event loop
# and with the plug-in's own thread), and prints one line per order and deliverable with the runs,
# the crashes (a signal), the hangs (a run still going after its bound), the other failures, and the
# plug-in's X errors that reached the host (summed over the runs). The exit status is 0 only when
# nothing failed and no X error reached the host.
#
#   tools/close-soak.sh [BUILD_DIR] [RUNS]    defaults: build, 50
#   CLOSE_SOAK_ORDERS="..."                   the orders to run (default: all eight)
#   CLOSE_SOAK_FORMATS="..."                  of VST2 CLAP CLAP-own (default: all three)
#   CLOSE_SOAK_BUSY=N                         busy loops (default: four per core; 0 for none)
#   TUMBALO_TEST_TIME_SCALE=F                 scales the bound after which a run counts as a hang
#                                             (three minutes) as in the tests
#
# Needs an X display: DISPLAY, or else an Xvfb of its own. Builds nothing: build the tree first.
set -uo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build}"
runs="${2:-50}"
orders="${CLOSE_SOAK_ORDERS:-parent-gone-no-editor-close no-editor-close parent-gone-then-editor-close parent-gone-idle-then-editor-close parent-gone-idle-no-editor-close parent-gone-then-reopen exit-with-editor-open parent-gone-then-exit}"
formats="${CLOSE_SOAK_FORMATS:-VST2 CLAP CLAP-own}"
# A run that outlives this is a hang: well past the bare host's own give-up bound of two minutes.
bound="$(awk -v scale="${TUMBALO_TEST_TIME_SCALE:-1}" 'BEGIN { s = scale > 0 ? scale : 1; printf "%d", 180 * s }')"
host="$build_dir/tests/tumbalo-bare-host"
vst2="$build_dir/Tumbalo_artefacts/Release/VST/Tumbalo.so"
clap="$build_dir/Tumbalo_artefacts/CLAP/Tumbalo.clap"

for file in "$host" "$vst2" "$clap"; do
    [ -e "$file" ] || { echo "missing $file: build the tree first" >&2; exit 2; }
done

work="$(mktemp -d)"
busy_pids=()
xvfb_pid=""
cleanup()
{
    for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The plug-ins' settings and presets go to a folder of the soak's own.
export XDG_DATA_HOME="$work/data" HOME="$work/home"
mkdir -p "$XDG_DATA_HOME" "$HOME"

if [ -z "${DISPLAY:-}" ]; then
    exec 9> "$work/display"
    Xvfb -displayfd 9 -screen 0 1920x1200x24 -noreset -nolisten tcp > /dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 2; }
    export DISPLAY=":$(head -n1 "$work/display")"
fi

cores="$(nproc)"
busy="${CLOSE_SOAK_BUSY:-$((cores * 4))}"
for _ in $(seq "$busy"); do
    sh -c 'while :; do :; done' &
    busy_pids+=($!)
done
echo "$busy busy loops on $cores cores; $runs runs per order and deliverable; display $DISPLAY"

failed=0
run_order()
{
    local label="$1" order="$2"
    shift 2
    local crashes=0 hangs=0 failures=0 xerrors=0 status errors
    for run in $(seq "$runs"); do
        timeout --kill-after=10 "$bound" "$host" --order "$order" "$@" > "$work/out" 2> "$work/err"
        status=$?
        errors="$(sed -n 's/^Plug-in X errors that reached the host: \([0-9]*\)$/\1/p' "$work/out")"
        xerrors=$((xerrors + ${errors:-0}))
        if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
            hangs=$((hangs + 1))
            echo "  run $run: still running after $bound s $(tail -c 300 "$work/err" | tr '\n' ' ')"
        elif [ "$status" -ge 128 ]; then
            crashes=$((crashes + 1))
            echo "  run $run: signal $((status - 128)) $(tail -c 300 "$work/err" | tr '\n' ' ')"
        elif [ "$status" -ne 0 ] || ! grep -q '^closed$' "$work/out"; then
            failures=$((failures + 1))
            echo "  run $run: exit $status $(tail -c 300 "$work/err" | tr '\n' ' ')"
        fi
    done
    printf '%-8s %-34s runs %4d  crashes %3d  hangs %3d  other failures %3d  X errors at the host %3d\n' \
        "$label" "$order" "$runs" "$crashes" "$hangs" "$failures" "$xerrors"
    [ $((crashes + hangs + failures + xerrors)) -eq 0 ] || failed=1
}

for order in $orders; do
    for format in $formats; do
        case "$format" in
            VST2) run_order VST2 "$order" --plugin "$vst2" ;;
            CLAP) run_order CLAP "$order" --plugin "$clap" ;;
            CLAP-own) run_order CLAP-own "$order" --plugin "$clap" --plugin-loop ;;
            *) echo "unknown format $format" >&2; exit 2 ;;
        esac
    done
done

exit "$failed"
