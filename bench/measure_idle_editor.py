#!/usr/bin/env python3
"""Measures what an open editor at rest costs, from outside the host process, in both formats.

tumbalo-render shows the editor in a real X window on a private Xvfb, with the host stopped, the
pointer away from the window and nothing happening. Its cost is every thread of the host process
but its audio thread ("tumbalo-audio"), plus the X server: CPU time (schedstat, nanoseconds) and
context switches (wake-ups), read twice WINDOW seconds apart once things have settled. The same host
doing all it does for an open editor (its X connection, its window, its timers, VST2's idle ticks)
with the plug-in loaded, but never asking it for the editor (--host-window-only), gives the
baseline: the editor's share is the difference. --sleeping-host takes the baseline from a host whose
loop sleeps instead (--baseline), so that the host's own editor machinery counts as the editor's.
Each format runs both ways ROUNDS times, editor and baseline taking turns; the medians are
reported, and with --table the threads of the last round.

A VST2 host drives the editor's loop by its idle calls (tumbalo-render: effEditIdle every 20 ms);
a CLAP host here offers no event loop, so the plug-in's own message thread runs it.

--busy keeps every core busy meanwhile (one spinning process per core), as a loaded machine does.

--previous BUILD_DIR measures an earlier release's deliverables as well, in the same run with this
build's tool, the rounds of both taking turns: the A/B of a change.

Usage: bench/measure_idle_editor.py [BUILD_DIR] [--window 20] [--rounds 3] [--only VST2|CLAP] [--busy] [--table]
                                    [--sleeping-host] [--previous BUILD_DIR]
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

from bench_support import (deliverables, every_core_busy, render_tool, start_xserver, stop_xserver,
                           thread_cpu_and_switches, thread_name)

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("build", nargs="?", default="build")
parser.add_argument("--window", type=float, default=20.0, help="seconds measured (default 20)")
parser.add_argument("--settle", type=float, default=5.0, help="seconds before measuring (default 5)")
parser.add_argument("--rounds", type=int, default=3, help="runs of each kind (default 3)")
parser.add_argument("--only", choices=["VST2", "CLAP"], help="measure one format only")
parser.add_argument("--busy", action="store_true", help="keep every core busy while measuring")
parser.add_argument("--table", action="store_true", help="also print every thread of the last round")
parser.add_argument("--previous", metavar="BUILD_DIR",
                    help="also measure the deliverables of this earlier build (with this build's tool), rounds taking turns")
parser.add_argument("--sleeping-host", action="store_true",
                    help="baseline from a host whose loop sleeps (--baseline), not one with its window open")
args = parser.parse_args()

build = os.path.abspath(args.build)
BASELINE_FLAG = "--baseline" if args.sleeping_host else "--host-window-only"
tool = render_tool(build)


def threads(pid, xserver_pid):
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        task = f"/proc/{pid}/task/{tid}"
        name = thread_name(task)
        if name != "tumbalo-audio":
            found[tid] = (name, *(thread_cpu_and_switches(task) or (0.0, 0)))
    found["X"] = ("X server", *(thread_cpu_and_switches(f"/proc/{xserver_pid}") or (0.0, 0)))
    return found


def run(plugin, baseline):
    """(CPU share of one core in %, wake-ups per second, per-thread rows)."""
    xserver, display = start_xserver(70)
    proc = None
    try:
        folder = tempfile.mkdtemp(prefix="tumbalo-idle-editor-")
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=folder)
        seconds = str(args.settle + args.window + 10.0)
        proc = subprocess.Popen([tool, "--plugin", plugin, "--seconds", seconds, "--editor", seconds, "--stopped"]
                                + ([BASELINE_FLAG] if baseline else []),
                                env=env, stdout=subprocess.PIPE if not baseline else subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, text=True)
        if not baseline:
            for line in proc.stdout:
                if line.startswith("Editor first frame:"):
                    break
        subprocess.run(["xdotool", "mousemove", "1900", "1190"], env=env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(args.settle)
        before = threads(proc.pid, xserver.pid)
        time.sleep(args.window)
        after = threads(proc.pid, xserver.pid)
        rows = []
        for tid, (name, cpu, switches) in after.items():
            _, cpu0, switches0 = before.get(tid, (name, 0.0, 0))
            rows.append((name, 100.0 * (cpu - cpu0) / args.window, (switches - switches0) / args.window))
        return sum(r[1] for r in rows), sum(r[2] for r in rows), rows
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()
        stop_xserver(xserver)


releases = {"this build": deliverables(build)}
if args.previous:
    releases["previous"] = deliverables(os.path.abspath(args.previous))

with every_core_busy(args.busy):
    for name in ("VST2", "CLAP"):
        if args.only and name != args.only:
            continue
        # Rounds of each release take turns, so that both see the same machine.
        editor = {release: [] for release in releases}
        base = {release: [] for release in releases}
        for _ in range(max(1, args.rounds)):
            for release, plugins in releases.items():
                editor[release].append(run(plugins[name], False))
                base[release].append(run(plugins[name], True))
        for release in releases:
            cpu, wakeups = statistics.median(e[0] for e in editor[release]), statistics.median(e[1] for e in editor[release])
            base_cpu, base_wakeups = statistics.median(b[0] for b in base[release]), statistics.median(b[1] for b in base[release])
            print(f"{name} ({release}): editor at rest, host stopped, {args.window:.0f} s x {len(editor[release])}, "
                  f"load {os.getloadavg()[0]:.1f}{' (every core busy)' if args.busy else ''}: with the editor {cpu:.2f} % of a core "
                  f"({wakeups:.0f} wake-ups/s); baseline {'sleeping host' if args.sleeping_host else 'host window without editor'} "
                  f"{base_cpu:.2f} % ({base_wakeups:.0f}/s); the editor's share {cpu - base_cpu:+.2f} % "
                  f"({wakeups - base_wakeups:+.0f}/s)", flush=True)
            if args.table:
                for label, rows in (("editor", editor[release][-1][2]), ("baseline", base[release][-1][2])):
                    for thread, share, wake in sorted(rows, key=lambda r: -r[2]):
                        print(f"    {label:<9} {thread:<18} {share:7.3f} %  {wake:8.1f} wake-ups/s")
