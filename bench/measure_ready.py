#!/usr/bin/env python3
"""Measures how long a user waits for the editor, from outside the plug-in's process, quiet and with
every core busy.

- Time to the whole panel: from the host's open call (tumbalo-render's "Editor opened" line, on the
  system's monotonic clock) until the real X window shows the finished panel for good. This script
  reads the window's pixels itself (XGetImage on its own X connection, every few milliseconds) and
  takes the first of the polls from which the picture never changes again while the editor stays
  open; that last picture must equal a reference of the finished panel (the end of a long quiet
  opening made beforehand), or the opening counts as never whole. The first frame (the middle row
  of the window mostly painted) is read the same way and printed next to it.
- CLAP open call: gui.create, get_size, set_parent and show of a new instance (the first opening of
  a fresh process), and of later openings of the same instance.
- CLAP scan: loading Tumbalo.clap, init, reading its factory and descriptor, deinit and unloading it,
  as a host's plug-in scan (and clap-validator's scan-time test) does, in fresh processes.

"Busy" runs one ordinary-priority busy loop per core (os.cpu_count()) while it measures: a host with
other plug-ins working. Each fresh process gets a fresh data folder whose stored window size gives
the scale, so the editor opens at that scale at once.

Usage: bench/measure_ready.py [BUILD_DIR] [--runs N] [--only VST2|CLAP] [--scales 1,2]
                              [--load quiet|busy|both] [--hold SECONDS]
Needs Xvfb and libX11. Default: build, 7 runs, both formats, scales 1 and 2, quiet and busy.
"""

import argparse
import ctypes
import ctypes.util
import os
import queue
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("build", nargs="?", default="build")
parser.add_argument("--runs", type=int, default=7, help="fresh processes per figure")
parser.add_argument("--only", choices=["VST2", "CLAP"], help="measure one format only")
parser.add_argument("--scales", default="1,2", help="editor scales, comma separated")
parser.add_argument("--load", choices=["quiet", "busy", "both"], default="both")
parser.add_argument("--hold", type=float, default=3.0, help="seconds each editor stays open")
parser.add_argument("--skip-scan", action="store_true", help="leave out the CLAP scan figure")
parser.add_argument("--presets", type=int, default=0, help="fill the preset library with this many presets (50 a folder)")
args = parser.parse_args()

build = os.path.abspath(args.build)
tool = os.path.join(build, "tools/render/tumbalo-render")
plugins = {
    "VST2": os.path.join(build, "Tumbalo_artefacts/Release/VST/Tumbalo.so"),
    "CLAP": os.path.join(build, "Tumbalo_artefacts/CLAP/Tumbalo.clap"),
}
SCREEN = (2560, 1600)   # larger than the largest editor, so the pointer can rest outside it
XSETTINGS = shutil.which("xsettingsd")

# ---------------------------------------------------------------------------------------------
# A minimal Xlib reader through ctypes.


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xlib.XGetImage.restype = ctypes.POINTER(XImage)
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_x_errors = ERROR_HANDLER(lambda display, event: 0)   # a window that went away is no failure
xlib.XSetErrorHandler(ignore_x_errors)


class Screen:
    def __init__(self, display):
        self.display = xlib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display}")
        # The pointer rests outside every editor, so that no hover or tooltip changes the picture.
        xlib.XWarpPointer(self.display, 0, xlib.XDefaultRootWindow(self.display), 0, 0, 0, 0, SCREEN[0] - 5, SCREEN[1] - 5)
        xlib.XSync(self.display, 0)

    def grab(self, window, width, height):
        """The window's pixels (its child windows included) as bytes, or None."""
        image = xlib.XGetImage(self.display, window, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            return None
        try:
            return ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
        finally:
            xlib.XDestroyImage(image)

    def close(self):
        xlib.XCloseDisplay(self.display)


def middle_row_painted(frame, width, height):
    """True when most of the middle row is something other than the host window's black."""
    stride = len(frame) // height
    row = frame[stride * (height // 2): stride * (height // 2) + width * 4]
    black = sum(1 for i in range(0, len(row), 4) if row[i:i + 3] == b"\0\0\0")
    return black * 2 < width

# ---------------------------------------------------------------------------------------------


class XServer:
    def __init__(self):
        self.display = f":{150 + os.getpid() % 100}"
        self.process = subprocess.Popen(["Xvfb", self.display, "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        self.settings = None
        if XSETTINGS:
            # Every desktop session runs an XSettings manager; without one JUCE asks dconf and gsettings.
            folder = tempfile.mkdtemp(prefix="tumbalo-ready-xs-")
            config = os.path.join(folder, "xsettingsd.conf")
            with open(config, "w") as f:
                f.write('Net/ThemeName "Adwaita"\nGdk/WindowScalingFactor 1\nXft/DPI 98304\n')
            self.settings = subprocess.Popen([XSETTINGS, "-c", config], env=dict(os.environ, DISPLAY=self.display),
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.3)
        self.screen = Screen(self.display)

    def close(self):
        self.screen.close()
        if self.settings is not None:
            self.settings.terminate()
            self.settings.wait()
        self.process.terminate()
        self.process.wait()


class BusyLoops:
    def __init__(self, busy):
        self.loops = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() if busy else 0)]
        if self.loops:
            time.sleep(0.5)

    def close(self):
        for loop in self.loops:
            loop.kill()
            loop.wait()


def data_folder(xserver, plugin, scale):
    """A data folder whose stored window size opens the editor at this scale: one opening at that
    scale stays open long enough for the editor to save its size."""
    folder = tempfile.mkdtemp(prefix="tumbalo-ready-")
    library = os.path.join(folder, "Orlinde", "Presets", "Tumbalo")
    for i in range(args.presets):
        sub = os.path.join(library, f"Folder {i // 50 + 1}")
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, f"Preset {i % 50 + 1}.olp"), "w") as f:
            f.write("<Tumbalo_SETTINGS/>\n")
    if scale != 1.0:
        # The editor writes its settings file 1.5 s after it opens; the stored size is then changed
        # there, as the options menu's window sizes would (a host's scale is never stored).
        env = dict(os.environ, DISPLAY=xserver.display, XDG_DATA_HOME=folder)
        subprocess.run([tool, "--plugin", plugin, "--seconds", "2.5", "--editor", "2", "--stopped"],
                       env=env, check=True, capture_output=True, text=True)
        settings = os.path.join(folder, "Orlinde", "Settings", "Tumbalo.ols")
        with open(settings) as f:
            text = f.read()
        changed = re.sub(r'WindowSize="[0-9.]+"', f'WindowSize="{scale:.1f}"', text)
        if changed == text:
            raise RuntimeError(f"no window size in {settings}")
        with open(settings, "w") as f:
            f.write(changed)
    return folder


def watch_opening(xserver, plugin, folder, openings=2):
    """One fresh process: the times (ms after the open call) of the first frame and of the whole
    panel, the final picture, and every opening's open-call time."""
    env = dict(os.environ, DISPLAY=xserver.display, XDG_DATA_HOME=folder)
    seconds = args.hold * openings + 2.0
    proc = subprocess.Popen([tool, "--plugin", plugin, "--seconds", f"{seconds}", "--editor", f"{args.hold}",
                             "--editor-openings", str(openings), "--stopped"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
    lines = queue.Queue()
    reader = threading.Thread(target=lambda: [lines.put(line) for line in proc.stdout], daemon=True)
    reader.start()

    opened = None
    while opened is None:
        try:
            line = lines.get(timeout=1)
        except queue.Empty:
            if proc.poll() is not None and lines.empty():
                raise RuntimeError(f"tumbalo-render ended ({proc.returncode}) without opening the editor")
            continue
        if line.startswith("Editor opened: "):
            opened = line
    fields = opened.split()
    window = int(fields[2], 16)
    width, height = (int(v) for v in fields[3].split("x"))
    opened_at = float(fields[5])

    first = whole = None
    previous = None
    polls = 0
    while time.monotonic() < opened_at + args.hold:
        frame = xserver.screen.grab(window, width, height)
        now = time.monotonic()
        polls += 1
        if frame is None:
            continue
        if first is None and middle_row_painted(frame, width, height):
            first = now
        if frame != previous:
            whole = now
            previous = frame
        time.sleep(0.002)

    proc.wait(timeout=120)
    reader.join(timeout=5)
    text = "".join(list(lines.queue))
    calls = [float(l.rsplit("open call ", 1)[1].split()[0]) for l in (opened + text).splitlines() if l.startswith("Editor opened: ")]
    to_ms = lambda t: None if t is None else 1000.0 * (t - opened_at)
    return to_ms(first), to_ms(whole), previous, calls, polls, (width, height)


def summary(values, unit="ms"):
    shown = [v for v in values if v is not None]
    if not shown:
        return "none"
    text = f"median {statistics.median(shown):.0f} {unit}, max {max(shown):.0f} {unit}"
    if len(shown) < len(values):
        text += f" ({len(values) - len(shown)} never)"
    return text


def load_average():
    return os.getloadavg()[0]


def measure_panel(name, plugin, scale, busy_modes):
    xserver = XServer()
    try:
        folder = data_folder(xserver, plugin, scale)
        # The finished panel: the end of a long quiet opening.
        _, _, reference, _, _, size = watch_opening(xserver, plugin, folder, openings=1)
        for busy in busy_modes:
            loops = BusyLoops(busy)
            load_before = load_average()
            try:
                firsts, wholes, first_calls, later_calls, polls = [], [], [], [], []
                for _ in range(max(1, args.runs)):
                    first, whole, final, calls, count, _ = watch_opening(xserver, plugin, folder)
                    firsts.append(first)
                    wholes.append(whole if final == reference else None)
                    first_calls.append(calls[0])
                    later_calls += calls[1:]
                    polls.append(count)
            finally:
                loops.close()
            label = f"busy ({os.cpu_count()} busy loops)" if busy else "quiet"
            if args.presets:
                label += f", {args.presets} presets"
            print(f"{name} scale {scale:g} ({size[0]}x{size[1]}) {label}: whole panel {summary(wholes)}; first frame {summary(firsts)}; "
                  f"{len(wholes)} processes: " + ", ".join("never" if w is None else f"{w:.0f}" for w in wholes)
                  + f"; poll every {1000.0 * args.hold / statistics.median(polls):.1f} ms; load average {load_before:.1f}", flush=True)
            what = "gui.create+get_size+set_parent+show" if name == "CLAP" else "effEditGetRect, window, effEditOpen"
            print(f"{name} scale {scale:g} {label}: open call ({what}) first of an instance "
                  f"{summary(first_calls)}; later openings {summary(later_calls)}", flush=True)
    finally:
        xserver.close()


SCAN = r"""
import ctypes, sys, time, _ctypes
start = time.perf_counter()
library = ctypes.CDLL(sys.argv[1], mode=ctypes.RTLD_LOCAL)
class Entry(ctypes.Structure):
    _fields_ = [("major", ctypes.c_uint32), ("minor", ctypes.c_uint32), ("revision", ctypes.c_uint32),
                ("init", ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_char_p)), ("deinit", ctypes.CFUNCTYPE(None)),
                ("get_factory", ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_char_p))]
class Factory(ctypes.Structure):
    _fields_ = [("count", ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_void_p)),
                ("descriptor", ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32)),
                ("create", ctypes.c_void_p)]
class Descriptor(ctypes.Structure):
    _fields_ = [("major", ctypes.c_uint32), ("minor", ctypes.c_uint32), ("revision", ctypes.c_uint32)] + \
               [(n, ctypes.c_char_p) for n in ("id", "name", "vendor", "url", "manual", "support", "version", "description")]
entry = Entry.in_dll(library, "clap_entry")
assert entry.init(sys.argv[1].encode())
address = entry.get_factory(b"clap.plugin-factory")
factory = Factory.from_address(address)
names = [Descriptor.from_address(factory.descriptor(address, i)).name for i in range(factory.count(address))]
entry.deinit()
_ctypes.dlclose(library._handle)
print(1000.0 * (time.perf_counter() - start), names)
"""


def measure_scan(busy):
    loops = BusyLoops(busy)
    load_before = load_average()
    try:
        times = []
        for _ in range(max(1, args.runs) * 3):
            out = subprocess.run([sys.executable, "-c", SCAN, plugins["CLAP"]], check=True, capture_output=True, text=True).stdout
            times.append(float(out.split()[0]))
    finally:
        loops.close()
    label = f"busy ({os.cpu_count()} busy loops)" if busy else "quiet"
    print(f"CLAP scan (load, init, factory, descriptor, deinit, unload) {label}: {summary(times)} "
          f"({len(times)} processes); load average {load_before:.1f}", flush=True)


busy_modes = {"quiet": [False], "busy": [True], "both": [False, True]}[args.load]
scales = [float(s) for s in args.scales.split(",") if s]

if not args.skip_scan and args.only != "VST2":
    for busy in busy_modes:
        measure_scan(busy)

for name, plugin in plugins.items():
    if args.only and name != args.only:
        continue
    for scale in scales:
        measure_panel(name, plugin, scale, busy_modes)
