#!/usr/bin/env bash
# Builds Tumbalo (Release), installs Tumbalo.clap into ~/.clap and Tumbalo.so into ~/.vst, and
# renders the default pattern through the freshly built plug-in into demo.wav.
set -euo pipefail
cd "$(dirname "$0")"

tools/setup/install-deps.sh

build_dir=build-release
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTUMBALO_BUILD_TESTS=OFF -DTUMBALO_BUILD_BENCH=OFF
cmake --build "$build_dir" --parallel "$(nproc)"

artefacts="$build_dir/Tumbalo_artefacts"
mkdir -p "$HOME/.vst" "$HOME/.clap"
install -m 0755 "$artefacts/Release/VST/Tumbalo.so" "$HOME/.vst/Tumbalo.so"
echo "Installed $HOME/.vst/Tumbalo.so"
if [ -f "$artefacts/CLAP/Tumbalo.clap" ]; then
    install -m 0755 "$artefacts/CLAP/Tumbalo.clap" "$HOME/.clap/Tumbalo.clap"
    echo "Installed $HOME/.clap/Tumbalo.clap"
fi

if [ -x "$build_dir/tools/render/tumbalo-render" ]; then
    # Four bars of the default pattern at 120 bpm, 4/4.
    "$build_dir/tools/render/tumbalo-render" --plugin "$HOME/.vst/Tumbalo.so" --out demo.wav --seconds 8 --bpm 120 --sig 4/4
    echo "Rendered demo.wav"
fi
