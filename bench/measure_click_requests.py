#!/usr/bin/env python3
"""Counts the X requests one click on a step cell costs, in a real editor window of each format.

tumbalo-render shows the editor (host stopped) on a display that is an X protocol proxy of our
own (xrequest_proxy.py) in front of a private Xvfb, so every request the host process sends, the
plug-in's and the host's, is counted by name as it passes. The pointer rests on a step cell (moved
there through xdotool, which talks to the Xvfb directly and is not counted); once everything is
quiet, each click (press and release, xdotool) is counted from a quiet moment to the next, and the
step is clicked an even number of times so that the pattern ends as it began.

Reported per format: the requests per click (median over the clicks), of which core round trips
(requests that wait for the server's reply; an XSync is a GetInputFocus), and the requests of the
median click by name.

Usage: bench/measure_click_requests.py [BUILD_DIR] [--clicks 10] [--only VST2|CLAP] [--busy]
Needs Xvfb and xdotool.
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

from bench_support import deliverables, editor_window, every_core_busy, render_tool, start_xserver, stop_xserver
from xrequest_proxy import XRequestProxy

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("build", nargs="?", default="build")
parser.add_argument("--clicks", type=int, default=10, help="clicks counted (default 10, made even)")
parser.add_argument("--only", choices=["VST2", "CLAP"], help="measure one format only")
parser.add_argument("--busy", action="store_true", help="keep every core busy meanwhile")
args = parser.parse_args()

build = os.path.abspath(args.build)
tool = render_tool(build)
STEP_CELL = (159, 541)   # a step of the Bass Drum's row, in the editor's own pixels
QUIET_S = 0.5            # no request for this long counts as quiet


def wait_for_quiet(proxy, bound_s=10.0):
    """Waits until no request has passed for QUIET_S (at most bound_s); returns the counters then."""
    end = time.monotonic() + bound_s
    last = proxy.snapshot()
    quiet_since = time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.05)
        now = proxy.snapshot()
        if now[1] != last[1]:
            last, quiet_since = now, time.monotonic()
        elif time.monotonic() - quiet_since >= QUIET_S:
            break
    return last


def measure(plugin):
    xserver, display = start_xserver(60)
    proxy_number = 30 + os.getpid() % 30
    proxy = XRequestProxy(proxy_number, display.lstrip(":"))
    proc = None
    try:
        folder = tempfile.mkdtemp(prefix="tumbalo-clicks-")
        env = dict(os.environ, DISPLAY=f":{proxy_number}", XDG_DATA_HOME=folder)
        direct = dict(os.environ, DISPLAY=display)
        seconds = "600"
        proc = subprocess.Popen([tool, "--plugin", plugin, "--seconds", seconds, "--editor", seconds, "--stopped"],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        window, width = editor_window(proc)

        scale = width / 915.0
        x, y = str(round(STEP_CELL[0] * scale)), str(round(STEP_CELL[1] * scale))
        subprocess.run(["xdotool", "mousemove", "--window", window, x, y], env=direct, check=True)
        time.sleep(2.0)
        wait_for_quiet(proxy)

        clicks = []
        for _ in range(max(2, args.clicks // 2 * 2)):
            before = wait_for_quiet(proxy)
            subprocess.run(["xdotool", "click", "1"], env=direct, check=True)
            time.sleep(0.1)
            after = wait_for_quiet(proxy)
            names = {k: after[0].get(k, 0) - before[0].get(k, 0) for k in after[0]}
            clicks.append((after[1] - before[1], after[2] - before[2], {k: v for k, v in names.items() if v}))
        return clicks
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()
        proxy.close()
        stop_xserver(xserver)


with every_core_busy(args.busy):
    for name, plugin in deliverables(build).items():
        if args.only and name != args.only:
            continue
        clicks = measure(plugin)
        ordered = sorted(clicks, key=lambda c: c[0])
        median = ordered[len(ordered) // 2]
        print(f"{name}: X requests per click on a step, {len(clicks)} clicks, load {os.getloadavg()[0]:.1f}"
              f"{' (every core busy)' if args.busy else ''}: median {statistics.median(c[0] for c in clicks):.0f} "
              f"(min {ordered[0][0]}, max {ordered[-1][0]}), of which round trips median "
              f"{statistics.median(c[1] for c in clicks):.0f}; the median click: "
              + ", ".join(f"{k} {v}" for k, v in sorted(median[2].items(), key=lambda kv: -kv[1])), flush=True)
