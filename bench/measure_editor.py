#!/usr/bin/env python3
"""Measures the editor in real host windows of both formats, through tumbalo-render under Xvfb.

- First frame: from the host's open call until the editor's picture is in the window, at scale 1,
  over several openings (the first opening of a process also loads the GUI libraries and fonts).
- CPU of an open editor in steady state: every thread of the host process except its audio thread
  ("tumbalo-audio"), plus the X server's drawing work, over 10 s after the editor has settled; once
  with the host stopped (an idle editor) and once playing (the sequencer runs and the editor follows
  it). As a share of one core.

Usage: bench/measure_editor.py [BUILD_DIR]   (default: build). Needs Xvfb.
"""

import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
tool = os.path.join(build, "tools/render/tumbalo-render")
plugins = {
    "VST2": os.path.join(build, "Tumbalo_artefacts/Release/VST/Tumbalo.so"),
    "CLAP": os.path.join(build, "Tumbalo_artefacts/CLAP/Tumbalo.clap"),
}
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(stat_path):
    try:
        with open(stat_path) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS
    except OSError:
        return 0.0


def thread_name(task):
    try:
        with open(f"{task}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def editor_cpu(pid, xserver_pid):
    """CPU seconds so far of the process's threads other than the audio thread, and of the X server."""
    total = 0.0
    for tid in os.listdir(f"/proc/{pid}/task"):
        task = f"/proc/{pid}/task/{tid}"
        if thread_name(task) != "tumbalo-audio":
            total += cpu_seconds(f"{task}/stat")
    return total + cpu_seconds(f"/proc/{xserver_pid}/stat")


def with_xserver(work):
    display = f":{90 + os.getpid() % 100}"
    xserver = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    try:
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=tempfile.mkdtemp(prefix="tumbalo-measure-"))
        return work(env, xserver.pid)
    finally:
        xserver.terminate()
        xserver.wait()


def first_frames(plugin):
    def work(env, _):
        out = subprocess.run([tool, "--plugin", plugin, "--seconds", "1", "--editor", "0.3", "--editor-openings", "12"],
                             env=env, check=True, capture_output=True, text=True).stdout
        return [float(m) for m in re.findall(r"Editor first frame: ([0-9.]+) ms", out)]
    return with_xserver(work)


def steady_cpu(plugin, extra):
    def work(env, xserver_pid):
        proc = subprocess.Popen([tool, "--plugin", plugin, "--seconds", "18", "--editor", "18"] + extra,
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(5.0)
        start = editor_cpu(proc.pid, xserver_pid)
        time.sleep(10.0)
        used = editor_cpu(proc.pid, xserver_pid) - start
        proc.wait()
        return 100.0 * used / 10.0
    return with_xserver(work)


for name, plugin in plugins.items():
    frames = first_frames(plugin)
    later = frames[1:]
    print(f"{name}: first frame at scale 1: first opening of the process {frames[0]:.0f} ms; "
          f"later openings median {statistics.median(later):.0f} ms, max {max(later):.0f} ms ({len(later)} openings)")
    print(f"{name}: open editor, host stopped: {steady_cpu(plugin, ['--stopped']):.2f} % of a core")
    print(f"{name}: open editor, host playing: {steady_cpu(plugin, []):.2f} % of a core")
