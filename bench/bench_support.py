"""What the measurement scripts share: the build's deliverables and tool, and a private X server."""

import contextlib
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


def thread_name(task):
    try:
        with open(f"{task}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def editor_cost(pid, xserver_pid):
    """Per thread (of the host process but its audio thread, and the X server): CPU seconds and
    context switches so far. Threads are kept apart so that one that ends meanwhile is not lost."""
    tasks = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        task = f"/proc/{pid}/task/{tid}"
        if thread_name(task) != "tumbalo-audio":
            tasks[tid] = thread_cpu_and_switches(task) or (0.0, 0)
    tasks["X"] = thread_cpu_and_switches(f"/proc/{xserver_pid}") or (0.0, 0)
    return tasks


def difference(before, after):
    """CPU seconds and context switches between two editor_cost readings."""
    cpu = sum(after[t][0] - before.get(t, (0.0, 0))[0] for t in after)
    switches = sum(after[t][1] - before.get(t, (0.0, 0))[1] for t in after)
    return cpu, switches


@contextlib.contextmanager
def every_core_busy(busy):
    """Keeps every core busy meanwhile (one spinning process per core) when busy, as a loaded
    machine does."""
    spinners = [subprocess.Popen(["python3", "-c", "while True: pass"]) for _ in range(os.cpu_count() if busy else 0)]
    try:
        time.sleep(1.0 if busy else 0.0)
        yield
    finally:
        for spinner in spinners:
            spinner.kill()
            spinner.wait()


def editor_window(proc):
    """(window id, width) from the first "Editor window:" line of tumbalo-render's output."""
    for line in proc.stdout:
        if line.startswith("Editor window:"):
            fields = line.split()
            return fields[2], int(fields[3].split("x")[0])
    raise SystemExit("tumbalo-render showed no editor")
