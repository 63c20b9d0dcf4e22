"""What the measurement scripts share: the build's deliverables and tool, and a private X server."""

import os
import subprocess
import time


def deliverables(build):
    """The two deliverables of a build folder, by format."""
    return {
        "VST2": os.path.join(build, "Tumbalo_artefacts/Release/VST/Tumbalo.so"),
        "CLAP": os.path.join(build, "Tumbalo_artefacts/CLAP/Tumbalo.clap"),
    }


def render_tool(build):
    return os.path.join(build, "tools/render/tumbalo-render")


def start_xserver(first_display):
    """An Xvfb of its own at a display number from first_display on (this process's id picks one),
    given a second to come up. Returns (process, display name); terminate the process when done."""
    display = f":{first_display + os.getpid() % 100}"
    xserver = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    return xserver, display


def stop_xserver(xserver):
    xserver.terminate()
    xserver.wait()


def thread_cpu_and_switches(task):
    """CPU seconds so far (from schedstat, in nanoseconds rather than 10 ms ticks) and context
    switches (wake-ups) of one thread, given its /proc folder; None once it is gone."""
    try:
        with open(f"{task}/schedstat") as f:
            cpu = int(f.read().split()[0]) / 1e9
        switches = 0
        with open(f"{task}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
        return cpu, switches
    except OSError:
        return None
