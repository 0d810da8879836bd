#!/usr/bin/env bash
# Installs the Debian packages Boxel needs to build, run and test, skipping those already
# present. Works as root, or through sudo for a normal user.
set -euo pipefail

packages=(
  build-essential cmake pkg-config     # compiler and build
  libsdl2-dev                          # window, keyboard and sound
  libx11-dev                           # screensaver mode: finding and watching an X window
  libxext-dev libx11-xcb-dev libxcb-shm0-dev  # the window's picture shared with the X server
  libpng-dev zlib1g-dev                # screenshots; the font build step reads a gzip file
  libgif-dev                           # animated GIF recordings (--gif)
  console-setup-linux                  # the 8x8 console font baked into the binary
  googletest libgtest-dev libbenchmark-dev   # tests and benchmarks
  clang libclang-rt-14-dev             # fuzzing and sanitizer runs
  xvfb xauth xdotool x11-utils         # window tests without a display
  libgl1-mesa-dri                      # OpenGL on the processor, for the GPU presenter test under Xvfb
  tmux python3                         # terminal tests
  desktop-file-utils                   # the install test validates the desktop entry
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
