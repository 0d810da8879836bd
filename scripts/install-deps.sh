#!/usr/bin/env bash
# Installs the Debian packages Boxel needs, skipping those already present; calls no package
# tool at all when nothing is missing. Works as root, or through sudo for a normal user.
#
# Usage: scripts/install-deps.sh [--program | PACKAGE...]
#   --program   only what building and running the program needs (scripts/run.sh)
#   PACKAGE...  just these (scripts/package-deb.sh)
#   (default)   also what the tests, benchmarks, fuzzers and sanitizer builds need
set -euo pipefail

# Building and running the program.
program_packages=(
  build-essential cmake pkg-config     # compiler and build
  libsdl2-dev                          # window, keyboard and sound
  libx11-dev                           # screensaver mode: finding and watching an X window
  libxext-dev libx11-xcb-dev libxcb-shm0-dev  # the window's picture shared with the X server
  libpng-dev zlib1g-dev                # screenshots; the font build step reads a gzip file
  libgif-dev                           # animated GIF recordings (--gif)
  console-setup-linux                  # the 8x8 console font baked into the binary
  libwayland-dev                       # the window's picture in shared memory for a Wayland compositor
  libdecor-0-plugin-1-cairo            # title bars and borders for windows on Wayland
)

# The tests and the tools around them (one line per need).
packages=(
  googletest libgtest-dev libbenchmark-dev   # tests and benchmarks
  clang libclang-rt-14-dev             # fuzzing and sanitizer runs
  xvfb xauth xdotool x11-utils         # window tests without a display
  x11-apps                             # xwd: the window tests capture the X screen with it
  weston                               # Wayland tests: a real compositor, its X11 backend inside Xvfb
  clang-format clang-tidy              # the source's format and lint checks
  libgl1-mesa-dri                      # OpenGL on the processor, for the GPU presenter test under Xvfb
  tmux python3                         # terminal tests
  desktop-file-utils                   # the install test validates the desktop entry
  dpkg-dev file lintian appstream      # the Debian package: build, dependencies, checks
  xscreensaver procps                  # the test under the real screensaver daemon
  emscripten                           # the browser build (scripts/build-web.sh; dpkg-dev above
                                       # unpacks the zlib and libpng sources it compiles)
  chromium chromium-driver python3-selenium  # the browser test drives the page in headless Chromium
)

case "${1:-}" in
  --program) wanted=("${program_packages[@]}") ;;
  "") wanted=("${program_packages[@]}" "${packages[@]}") ;;
  -*) echo "usage: install-deps.sh [--program | PACKAGE...]" >&2; exit 2 ;;
  *) wanted=("$@") ;;
esac

# One query for all: the installed ones among them (it fails for a package it has never seen).
installed=" $(dpkg-query -W -f='${db:Status-Abbrev}${Package} ' "${wanted[@]}" 2>/dev/null |
  grep -o 'ii [^ ]*' | cut -c4- | tr '\n' ' ' || true)"
missing=()
for package in "${wanted[@]}"; do
  [[ $installed == *" $package "* ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another package tool may be at work (an update, an unattended upgrade): wait for it.
wait_for_lock=(-o DPkg::Lock::Timeout=900)
"${as_root[@]}" apt-get "${wait_for_lock[@]}" update -q
"${as_root[@]}" apt-get "${wait_for_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
