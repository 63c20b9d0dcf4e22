#!/usr/bin/env python3
"""Measures the editor in real host windows of both formats, through tumbalo-render under Xvfb.

- First frame: from the host's open call until the editor's picture is in the window, at scale 1.
  The first opening of a process also connects to X and loads the GUI's fonts and pictures, so it is
  measured over several fresh processes (--runs); later openings of the same processes are pooled.
  Twice: on a bare Xvfb, and with an XSettings manager on the display (xsettingsd, when installed),
  as every desktop session runs one. Without it JUCE asks external programs (dconf, gsettings) for
  the display scale and the theme when it first opens a window, which a desktop does not make it do.
- CPU in steady state: every thread of the host process except its audio thread ("tumbalo-audio"),
  plus the X server's drawing work, over 10 s once things have settled; with the editor open and
  the host stopped (an idle editor) and playing (the sequencer runs and the editor follows it). The
  same host with the same loop but the editor never opened (tumbalo-render --baseline) gives the
  baseline; the editor's own share is the total less the baseline. As a share of one core, with
  the wake-ups (context switches) per second of the same threads.
- Memory with the editor open: two host processes, each with the editor open and the host stopped,
  read from /proc/PID/smaps once the editors have drawn. Resident and proportional (Pss: a page
  shared by both processes counts half in each) sizes of the whole process, its own memory (private
  dirty pages, which no other process can share and the system cannot drop), and the deliverable's
  file mappings split into read-only and writable ones: pages of a read-only mapping are the file's,
  shared by every process that loads it; a private writable mapping is also charged whole to the
  system's commit limit (Committed_AS), as memory that may become this process's own.

Usage: bench/measure_editor.py [BUILD_DIR] [--runs N] [--only VST2|CLAP] [--memory-only]
(default: build, 5 runs).
Needs Xvfb. Pin it to quiet cores for figures worth comparing (taskset -c 6,7 ...).
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time

from bench_support import deliverables, difference, editor_cost, render_tool, start_xserver, stop_xserver

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("build", nargs="?", default="build")
parser.add_argument("--runs", type=int, default=5, help="fresh processes for the first opening's frame")
parser.add_argument("--only", choices=["VST2", "CLAP"], help="measure one format only")
parser.add_argument("--memory-only", action="store_true", help="measure the memory of an open editor only")
args = parser.parse_args()

build = os.path.abspath(args.build)
tool = render_tool(build)
plugins = deliverables(build)
SETTLE_S, WINDOW_S = 5.0, 10.0


XSETTINGS = shutil.which("xsettingsd")


def with_xserver(work, desktop_settings=False):
    xserver, display = start_xserver(90)
    settings = None
    try:
        folder = tempfile.mkdtemp(prefix="tumbalo-measure-")
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=folder)
        if desktop_settings:
            config = os.path.join(folder, "xsettingsd.conf")
            with open(config, "w") as f:
                f.write('Net/ThemeName "Adwaita"\nGdk/WindowScalingFactor 1\nXft/DPI 98304\n')
            settings = subprocess.Popen([XSETTINGS, "-c", config], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.3)
        return work(env, xserver.pid)
    finally:
        if settings is not None:
            settings.terminate()
            settings.wait()
        stop_xserver(xserver)


def first_frames(plugin, openings, desktop_settings):
    def work(env, _):
        out = subprocess.run([tool, "--plugin", plugin, "--seconds", "1", "--editor", "0.3", "--editor-openings", str(openings)],
                             env=env, check=True, capture_output=True, text=True).stdout
        return [float(m) for m in re.findall(r"Editor first frame: ([0-9.]+) ms", out)]
    return with_xserver(work, desktop_settings)


def steady(plugin, extra):
    def work(env, xserver_pid):
        seconds = str(SETTLE_S + WINDOW_S + 3.0)
        proc = subprocess.Popen([tool, "--plugin", plugin, "--seconds", seconds, "--editor", seconds] + extra,
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(SETTLE_S)
        start = editor_cost(proc.pid, xserver_pid)
        time.sleep(WINDOW_S)
        cpu, switches = difference(start, editor_cost(proc.pid, xserver_pid))
        proc.wait()
        return 100.0 * cpu / WINDOW_S, switches / WINDOW_S
    return with_xserver(work)


def smaps(pid, plugin):
    """Sizes in MB from /proc/PID/smaps: the whole process, and the deliverable's own mappings by
    whether they are writable, with the size the system charges as this process's own (mappings
    flagged "ac": private writable ones, whose every page may become a private copy)."""
    totals = {"Rss": 0, "Pss": 0, "Private_Dirty": 0}
    mapped = {"ro Rss": 0, "ro Pss": 0, "rw Rss": 0, "rw Pss": 0, "rw Private_Dirty": 0, "charged": 0}
    kind, size = None, 0
    real_plugin = os.path.realpath(plugin)
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                path = fields[5] if len(fields) > 5 else ""
                kind = ("rw" if fields[1][1] == "w" else "ro") if path == real_plugin else None
            elif fields[0] == "VmFlags:":
                if kind is not None and "ac" in fields[1:]:
                    mapped["charged"] += size
            elif fields[0].endswith(":") and len(fields) == 3 and fields[2] == "kB":
                key, kb = fields[0][:-1], int(fields[1])
                size = kb if key == "Size" else size
                if key in totals:
                    totals[key] += kb
                if kind is not None and f"{kind} {key}" in mapped:
                    mapped[f"{kind} {key}"] += kb
    return {k: v / 1024.0 for k, v in {**totals, **mapped}.items()}


def editor_memory(plugin):
    """smaps of two processes that each show the editor, read once both editors have drawn."""
    def work(env, _):
        hold = SETTLE_S + 30.0
        procs = []
        try:
            for _ in range(2):
                proc = subprocess.Popen([tool, "--plugin", plugin, "--seconds", str(hold), "--editor", str(hold), "--stopped"],
                                        env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                procs.append(proc)
                for line in proc.stdout:
                    if line.startswith("Editor first frame:"):
                        break
            time.sleep(SETTLE_S)
            return [smaps(proc.pid, plugin) for proc in procs]
        finally:
            for proc in procs:
                proc.kill()
                proc.wait()
    return with_xserver(work)


def summary(values):
    return f"median {statistics.median(values):.0f} ms, max {max(values):.0f} ms"


for name, plugin in plugins.items():
    if args.only and name != args.only:
        continue

    for i, m in enumerate(editor_memory(plugin)):
        print(f"{name}: memory with the editor open (process {i + 1} of 2 side by side): resident {m['Rss']:.1f} MB, "
              f"Pss {m['Pss']:.1f} MB, own (private dirty) {m['Private_Dirty']:.1f} MB; the deliverable's file: "
              f"read-only mappings resident {m['ro Rss']:.1f} MB (Pss {m['ro Pss']:.1f}), writable ones resident "
              f"{m['rw Rss']:.1f} MB (Pss {m['rw Pss']:.1f}, own {m['rw Private_Dirty']:.1f}); charged to the commit "
              f"limit as private {m['charged']:.1f} MB", flush=True)
    if args.memory_only:
        continue

    for desktop_settings in ([False, True] if XSETTINGS else [False]):
        first, later = [], []
        for _ in range(max(1, args.runs)):
            frames = first_frames(plugin, 6, desktop_settings)
            first.append(frames[0])
            later += frames[1:]
        where = "with an XSettings manager" if desktop_settings else "on a bare X server"
        print(f"{name}: first frame at scale 1 {where}: first opening of a process {summary(first)} ({len(first)} processes: "
              + ", ".join(f"{f:.0f}" for f in first) + f"); later openings {summary(later)} ({len(later)} openings)")

    for state, extra in (("stopped", ["--stopped"]), ("playing", [])):
        total, total_wakeups = steady(plugin, extra)
        base, base_wakeups = steady(plugin, extra + ["--baseline"])
        print(f"{name}: host {state}, load {os.getloadavg()[0]:.1f}: with the editor open {total:.2f} % of a core ({total_wakeups:.0f} wake-ups/s); "
              f"baseline without editor {base:.2f} % ({base_wakeups:.0f}/s); the editor's share {total - base:+.2f} % "
              f"({total_wakeups - base_wakeups:+.0f}/s)")
