#!/usr/bin/env python3
"""Measures what idle plug-in instances cost, per thread, from outside the host process.

tumbalo-render hosts N instances of a deliverable in one process (--instances N), plays them in real
time with the transport stopped and runs the host's message loop without ever opening an editor
(--editor S --baseline: the host then starts no timer and its main thread sleeps). After a settling
time, every thread's CPU time (from /proc/PID/task/TID/schedstat, in nanoseconds) and its context
switches (wake-ups) are read twice, WINDOW seconds apart.

- plug-in threads: every thread but the host's own three, the main thread (the process's first thread,
  which only sleeps in the message loop), "tumbalo-audio" (the audio thread that paces the blocks
  and calls every instance's process) and "render-signals" (which waits for a stop signal). For VST2 that is JUCE's plug-in message thread and JUCE's timer
  thread; for CLAP our message thread and JUCE's timer thread; plus any worker an instance starts.
- the audio thread is shown apart: its time is the host's real-time pacing plus N instances' blocks
  of silence.

With --tip it measures one instance's open editor instead (host stopped): every thread of the host
but its audio thread, plus the X server, WINDOW seconds with the pointer away from the editor (the
idle editor), then WINDOW seconds with the pointer resting on the Bass Drum's mute button, its tip
showing (moved there through xdotool, measured once the tip's delay has passed).

--busy keeps every core busy meanwhile (one spinning process per core), as a loaded machine does.

Usage: bench/measure_idle.py [BUILD_DIR] [--instances 1,16] [--window 30] [--only VST2|CLAP] [--table]
                             [--tip] [--busy]
Needs Xvfb (the plug-ins connect to an X display as JUCE starts), and xdotool for --tip. Pin it to
quiet cores for figures worth comparing (taskset -c 6,7 ...): the host process and everything it
starts run there.
"""

import argparse
import os
import subprocess
import tempfile
import time

from bench_support import (deliverables, difference, editor_cost, editor_window, every_core_busy, render_tool,
                           start_xserver, stop_xserver, thread_cpu_and_switches)

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("build", nargs="?", default="build")
parser.add_argument("--instances", default="1,16", help="comma-separated instance counts (default 1,16)")
parser.add_argument("--window", type=float, default=30.0, help="seconds measured (default 30)")
parser.add_argument("--settle", type=float, default=5.0, help="seconds before measuring (default 5)")
parser.add_argument("--only", choices=["VST2", "CLAP"], help="measure one format only")
parser.add_argument("--table", action="store_true", help="also print every thread")
parser.add_argument("--tip", action="store_true", help="measure an open editor idle and with a tip showing")
parser.add_argument("--busy", action="store_true", help="keep every core busy while measuring")
args = parser.parse_args()

build = os.path.abspath(args.build)
tool = render_tool(build)
plugins = deliverables(build)


def read_thread(task):
    """(name, CPU seconds, context switches) of one thread so far; None once it is gone."""
    try:
        with open(f"{task}/comm") as f:
            name = f.read().strip()
    except OSError:
        return None
    state = thread_cpu_and_switches(task)
    return None if state is None else (name, *state)


def snapshot(pid):
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        state = read_thread(f"/proc/{pid}/task/{tid}")
        if state is not None:
            threads[int(tid)] = state
    return threads


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def measure(plugin, instances):
    xserver, display = start_xserver(80)
    try:
        folder = tempfile.mkdtemp(prefix="tumbalo-idle-")
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=folder)
        seconds = str(args.settle + args.window + 5.0)
        proc = subprocess.Popen([tool, "--plugin", plugin, "--instances", str(instances), "--seconds", seconds,
                                 "--editor", seconds, "--baseline", "--stopped"],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        time.sleep(args.settle)
        if proc.poll() is not None:
            raise SystemExit(f"tumbalo-render ended early: {proc.stderr.read()}")
        before = snapshot(proc.pid)
        time.sleep(args.window)
        after = snapshot(proc.pid)
        proc.kill()
        proc.wait()
        return proc.pid, before, after
    finally:
        stop_xserver(xserver)


def report(name, instances, pid, before, after):
    rows = []
    for tid, (thread, cpu, switches) in sorted(after.items()):
        start = before.get(tid, (thread, 0.0, 0))
        share = 100.0 * (cpu - start[1]) / args.window
        wakeups = (switches - start[2]) / args.window
        role = "host" if tid == pid or thread in ("tumbalo-audio", "render-signals") else "plug-in"
        rows.append((tid, thread, role, share, wakeups))

    plugin_rows = [r for r in rows if r[2] == "plug-in"]
    audio_rows = [r for r in rows if r[1] == "tumbalo-audio"]
    plugin_share = sum(r[3] for r in plugin_rows)
    plugin_wakeups = sum(r[4] for r in plugin_rows)
    print(f"{name}: {instances} idle instance(s), no editor, transport stopped, {args.window:.0f} s, load {load_average()}: "
          f"plug-in threads {plugin_share:.3f} % of a core ({plugin_wakeups:.1f} wake-ups/s, {len(plugin_rows)} threads); "
          f"audio thread {sum(r[3] for r in audio_rows):.3f} % ({sum(r[4] for r in audio_rows):.0f}/s); "
          f"whole process {sum(r[3] for r in rows):.3f} %")
    if args.table:
        for tid, thread, role, share, wakeups in rows:
            print(f"    {tid:>8}  {thread:<16} {role:<8} {share:7.3f} %  {wakeups:8.1f} wake-ups/s")


TIP_DELAY_S = 0.7
MUTE_BUTTON_CENTRE = (108, 542)   # the Bass Drum's mute button, in the editor's own pixels


def measure_tip(plugin):
    """(idle editor, tip showing): each the CPU share of one core and the wake-ups per second."""
    xserver, display = start_xserver(80)
    proc = None
    try:
        folder = tempfile.mkdtemp(prefix="tumbalo-tip-")
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=folder)
        seconds = str(args.settle + 2 * args.window + TIP_DELAY_S + 30.0)
        proc = subprocess.Popen([tool, "--plugin", plugin, "--seconds", seconds, "--editor", seconds, "--stopped"],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        window, width = editor_window(proc)

        def xdotool(*arguments):
            subprocess.run(["xdotool", *arguments], env=env, check=True)

        def cost():
            start = editor_cost(proc.pid, xserver.pid)
            time.sleep(args.window)
            cpu, switches = difference(start, editor_cost(proc.pid, xserver.pid))
            return 100.0 * cpu / args.window, switches / args.window

        scale = width / 915.0
        xdotool("mousemove", "1900", "1190")
        time.sleep(args.settle)
        idle = cost()
        xdotool("mousemove", "--window", window, str(round(MUTE_BUTTON_CENTRE[0] * scale)), str(round(MUTE_BUTTON_CENTRE[1] * scale)))
        time.sleep(TIP_DELAY_S + 2.0)
        return idle, cost()
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()
        stop_xserver(xserver)


with every_core_busy(args.busy):
    for name, plugin in plugins.items():
        if args.only and name != args.only:
            continue
        if args.tip:
            (idle, idle_wakeups), (tip, tip_wakeups) = measure_tip(plugin)
            print(f"{name}: editor open, host stopped, {args.window:.0f} s each, load {load_average()}"
                  f"{' (every core busy)' if args.busy else ''}: idle editor {idle:.2f} % of a core ({idle_wakeups:.0f} wake-ups/s); "
                  f"tip showing on a mute button {tip:.2f} % ({tip_wakeups:.0f}/s); the tip's cost {tip - idle:+.2f} % "
                  f"({tip_wakeups - idle_wakeups:+.0f}/s)", flush=True)
            continue
        for count in [int(n) for n in args.instances.split(",")]:
            report(name, count, *measure(plugin, count))
