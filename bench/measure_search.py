#!/usr/bin/env python3
"""Measures the preset browser's search in the real editor window of both formats: from a key
press to the repainted preset list, over a library of 10,000 presets.

tumbalo-render shows the editor in a real X window (Xvfb) with the transport stopped; the VST2 host
calls the editor's idle opcode every 20 ms, as VST2 hosts do. xdotool opens the browser and puts the
keyboard focus in its search field; tumbalo-keystroke-latency then types "x" and BackSpace in turn
(half of the library's names hold an "x", and the first rows differ between the two lists) through
XTEST, and times each key from its sending until the first rows of the table on screen change.

A VST2 editor runs only inside the host's idle calls: a key that arrives between two of them waits
for the next, so its latency is that wait (0 to one idle period) plus the work; the period bounds
it from below (at 20 ms, the 90th percentile of the wait alone is 18 ms). A user's keys arrive at
any point of that cycle, so the keys are sent after pauses of a random length (250 ms plus 0 to
--spread ms, from --seed, so a run can be repeated): with a fixed pause every key would land at the
same point of it, just after the previous change showed, and the figures would hide the wait.

Usage: bench/measure_search.py [BUILD_DIR] [--keys 40] [--only VST2|CLAP] [--seed 1] [--spread 100]
Needs Xvfb and xdotool. Pin it to quiet cores for figures worth comparing (taskset -c 6,7 ...).
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

from bench_support import deliverables, render_tool, start_xserver, stop_xserver

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("build", nargs="?", default="build")
parser.add_argument("--keys", type=int, default=40, help="keystrokes per format (default 40)")
parser.add_argument("--presets", type=int, default=10000, help="presets in the library (default 10000)")
parser.add_argument("--only", choices=["VST2", "CLAP"], help="measure one format only")
parser.add_argument("--seed", type=int, default=1, help="seed of the random pauses between keys (default 1)")
parser.add_argument("--spread", type=int, default=100, help="the pauses' random part, 0 to this many ms (default 100)")
args = parser.parse_args()

build = os.path.abspath(args.build)
tool = render_tool(build)
latency_tool = os.path.join(build, "bench/tumbalo-keystroke-latency")
plugins = deliverables(build)
WORDS = ["Acid", "Box", "Conga", "Dusk", "Flex", "Groove", "Hex", "Jam", "Mix", "Noon",
         "Oxide", "Pulse", "Rumba", "Six", "Tempo", "Vortex"]
# Design coordinates at scale 1 (the window opens at 915 x 585): the preset box opens the browser,
# then the search field; the area read is the first rows of the preset table.
PRESET_BOX, SEARCH_FIELD = (445, 34), (750, 63)
TABLE_ROWS = (330, 140, 520, 60)


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def make_library(env):
    """The library under the data home of env: the instrument's own folders, then the presets."""
    subprocess.run([tool, "--plugin", plugins["CLAP"] if os.path.exists(plugins["CLAP"]) else plugins["VST2"], "--info"],
                   env=env, check=True, capture_output=True)
    init = [os.path.join(d, f) for d, _, files in os.walk(env["XDG_DATA_HOME"]) for f in files if f == "(Init).olp"]
    if not init:
        raise SystemExit("the instrument made no presets folder under the data home")
    root = os.path.dirname(os.path.dirname(init[0]))
    for i in range(args.presets):
        folder = os.path.join(root, "User", f"Kit {i % 25:02d}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"{WORDS[i % len(WORDS)]} {i:05d}.olp"), "w") as f:
            f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<Tumbalo_SETTINGS Drive="{(i % 100) / 100:.2f}"/>\n')


def measure(name, plugin):
    xserver, display = start_xserver(70)
    proc = None
    try:
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=tempfile.mkdtemp(prefix="tumbalo-search-"))
        make_library(env)
        proc = subprocess.Popen([tool, "--plugin", plugin, "--seconds", "600", "--editor", "600", "--stopped"],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        window = None
        for line in proc.stdout:
            if line.startswith("Editor window:"):
                window = line.split()[2]
                break
        if window is None:
            raise SystemExit(f"{name}: the editor did not open")

        def click(at):
            subprocess.run(["xdotool", "mousemove", "--sync", "--window", window, str(at[0]), str(at[1]), "click", "1"],
                           env=env, check=True)

        time.sleep(1.5)
        click(PRESET_BOX)
        time.sleep(4.0)  # the scan of the whole library
        click(SEARCH_FIELD)
        time.sleep(0.5)

        out = subprocess.run([latency_tool, window, *map(str, TABLE_ROWS), str(args.keys), "250", str(args.spread), str(args.seed)],
                             env=env, check=True, capture_output=True, text=True).stdout.split("\n")
        values = [2000.0 if v == "timeout" else float(v) for v in out if v and not v.startswith("median")]
        values.sort()
        p90 = values[min(len(values) - 1, int(0.9 * len(values)))]
        when = f"at random moments (seed {args.seed})" if args.spread > 0 else "each 250 ms after the last change"
        print(f"{name}: search keystroke to repainted list over {args.presets} presets, {len(values)} keys {when}, "
              f"load {load_average()}: median {statistics.median(values):.1f} ms, p90 {p90:.1f} ms, max {values[-1]:.1f} ms")
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()
        stop_xserver(xserver)


for name, plugin in plugins.items():
    if not args.only or name == args.only:
        measure(name, plugin)
