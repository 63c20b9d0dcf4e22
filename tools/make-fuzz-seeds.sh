#!/usr/bin/env bash
# Writes the fuzzers' seed corpora into tests/fuzz/corpus from the plug-in's own output (state
# chunk, preset, pattern, settings, MIDI-learn, archive and favourites files), using the sanitizer
# build. Seeds are added or replaced by name; inputs kept from fuzzing runs stay.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${1:-build-asan}"
cmake --build "$build_dir" --target tumbalo_fuzz_seeds
ASAN_OPTIONS=detect_leaks=0 "$build_dir/tests/fuzz/tumbalo_fuzz_seeds" tests/fuzz/corpus
