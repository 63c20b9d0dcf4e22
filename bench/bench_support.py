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
