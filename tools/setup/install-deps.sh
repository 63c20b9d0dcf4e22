#!/usr/bin/env bash
# Installs the Debian bookworm packages that building and testing Tumbalo need; installs nothing
# when they are all present already.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source fst-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxtst-dev
    libasound2-dev libcurl4-openssl-dev libgl-dev zlib1g-dev libpng-dev libjpeg-dev
    fonts-open-sans fonts-dejavu-core fonts-noto-cjk fonts-symbola
    xvfb xauth python3 sox valgrind
    xdotool python3-mido x11-apps xsettingsd openbox i3-wm gdb
    clang-14 libfuzzer-14-dev libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
