#!/usr/bin/env python3
"""Start-up cost of Tumbalo, measured the way a new user meets it.

Every figure comes from fresh processes (the first instance of a process can only be made once per
process), each with a fresh, empty data folder. The medians of all runs are printed.

- instance: the first and the second TumbaloAudioProcessor made in a process that has JUCE up and
  the library loaded (tumbalo-bench's BM_ConstructFirstAndSecond): time, heap growth (_MB) and
  resident memory growth (_RSS_MB, which also counts memory mapped outside malloc).
- render: tumbalo-render as a whole process (CPU = user + system, peak resident memory), loading
  each deliverable, once rendering 0.1 s of silence and once 60 s of a dense pattern played by the
  host: all six instruments on every 1/32 step at 120 bpm, each note half a step long.

usage: bench/measure_startup.py BUILD_DIR [BUILD_DIR ...] [--runs N] [--json FILE]
(several build folders are measured in turns, so that before and after come from one run)
"""

import argparse
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

INSTRUMENT_NOTES = (60, 62, 64, 65, 67, 69)
INSTANCE_KEYS = ("first_ms", "first_MB", "first_RSS_MB", "second_ms", "second_MB", "second_RSS_MB")


def dense_pattern_midi(seconds=60.0, bpm=120.0):
    """A type-0 MIDI file: the six instrument notes on every 1/32 step, each half a step long."""
    ppq = 480
    step_ticks = ppq // 8  # a 1/32 note
    steps = int(round(seconds * bpm / 60.0 * 8))

    events = []  # (tick, order, bytes): note-offs sort before note-ons at the same tick
    for step in range(steps):
        start = step * step_ticks
        for note in INSTRUMENT_NOTES:
            events.append((start, 1, bytes((0x90, note, 100))))
            events.append((start + step_ticks // 2, 0, bytes((0x80, note, 0))))
    events.sort(key=lambda e: (e[0], e[1]))

    def var_len(value):
        out = [value & 0x7F]
        value >>= 7
        while value:
            out.insert(0, (value & 0x7F) | 0x80)
            value >>= 7
        return bytes(out)

    tempo = int(round(60_000_000 / bpm))
    track = bytearray(var_len(0) + b"\xff\x51\x03" + tempo.to_bytes(3, "big"))
    last = 0
    for tick, _, message in events:
        track += var_len(tick - last) + message
        last = tick
    track += var_len(0) + b"\xff\x2f\x00"

    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, ppq)
            + b"MTrk" + struct.pack(">I", len(track)) + bytes(track))


def fresh_environment(scratch):
    env = dict(os.environ)
    data = tempfile.mkdtemp(prefix="data-", dir=scratch)
    env["XDG_DATA_HOME"] = data
    return env


def run_render(render, plugin, seconds, midi, env, scratch):
    """One tumbalo-render process; returns (CPU s, peak RSS MB, wall s)."""
    out_file = os.path.join(scratch, "out.wav")
    command = [render, "--plugin", plugin, "--seconds", str(seconds), "--out", out_file, "--stopped"]
    if midi:
        command += ["--midi", midi]

    start = time.perf_counter()
    pid = os.posix_spawn(command[0], command, env, file_actions=[
        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
    ])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("tumbalo-render failed: " + " ".join(command))
    # The 60 s render leaves 23 MB of unwritten file pages behind; the kernel writing them back
    # while the next process starts would be charged to that process.
    os.remove(out_file)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, wall


def run_instance_probe(bench, env):
    command = [bench, "--benchmark_filter=^BM_ConstructFirstAndSecond", "--benchmark_format=json"]
    result = subprocess.run(command, env=env, capture_output=True, text=True, check=True)
    counters = json.loads(result.stdout)["benchmarks"][0]
    # Builds before the resident-memory counters report heap growth only.
    return {key: counters.get(key, float("nan")) for key in INSTANCE_KEYS}


def median_of(rows, key):
    return statistics.median(row[key] for row in rows)


def locate(build_dir):
    build = os.path.abspath(build_dir)
    paths = {
        "bench": os.path.join(build, "bench", "tumbalo-bench"),
        "render": os.path.join(build, "tools", "render", "tumbalo-render"),
        "clap": os.path.join(build, "Tumbalo_artefacts", "CLAP", "Tumbalo.clap"),
        "vst2": os.path.join(build, "Tumbalo_artefacts", "Release", "VST", "Tumbalo.so"),
    }
    for path in paths.values():
        if not os.path.exists(path):
            sys.exit("missing " + path + " (build it first)")
    return paths


RENDER_CASES = (("0.1 s", 0.1, False), ("60 s dense", 60, True))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dirs", nargs="+", help="one build folder, or several to compare in one run")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--json", help="also write the medians to this file")
    args = parser.parse_args()

    builds = [(build_dir, locate(build_dir)) for build_dir in args.build_dirs]
    scratch = tempfile.mkdtemp(prefix="tumbalo-startup-")
    try:
        midi = os.path.join(scratch, "dense.mid")
        with open(midi, "wb") as f:
            f.write(dense_pattern_midi())

        instance_rows = {name: [] for name, _ in builds}
        render_rows = {(name, fmt, case): [] for name, _ in builds for fmt in ("clap", "vst2") for case, _, _ in RENDER_CASES}

        # The builds and kinds of run alternate, so a busy moment of the machine spreads over all.
        for _ in range(args.runs):
            for name, paths in builds:
                instance_rows[name].append(run_instance_probe(paths["bench"], fresh_environment(scratch)))
                for fmt in ("clap", "vst2"):
                    for case, seconds, dense in RENDER_CASES:
                        cpu, rss, wall = run_render(paths["render"], paths[fmt], seconds, midi if dense else None,
                                                    fresh_environment(scratch), scratch)
                        render_rows[(name, fmt, case)].append({"cpu_s": cpu, "rss_MB": rss, "wall_s": wall})

        medians = {}
        print(f"medians of {args.runs} fresh processes each")
        for name, _ in builds:
            print(f"{name}:")
            print("  instance (library loaded, JUCE up, no editor):")
            for key in INSTANCE_KEYS:
                value = median_of(instance_rows[name], key)
                medians[f"{name}.instance.{key}"] = value
                print(f"    {key:10s} {value:9.2f}")

            print("  tumbalo-render, whole process:")
            for fmt in ("clap", "vst2"):
                for case, _, _ in RENDER_CASES:
                    rows = render_rows[(name, fmt, case)]
                    values = {key: median_of(rows, key) for key in ("cpu_s", "rss_MB", "wall_s")}
                    for key, value in values.items():
                        medians[f"{name}.render.{fmt}.{case}.{key}"] = value
                    print(f"    {fmt:4s} {case:11s} CPU {values['cpu_s']:6.3f} s   peak RSS {values['rss_MB']:6.1f} MB"
                          f"   wall {values['wall_s']:6.3f} s")

        if args.json:
            with open(args.json, "w") as f:
                json.dump(medians, f, indent=2, sort_keys=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
