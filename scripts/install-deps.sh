#!/usr/bin/env bash
# Installs the Debian packages Boxel needs, skipping those already present; calls no package
# tool at all when nothing is missing. Works as root, or through sudo for a normal user. Every
# program a script, test or benchmark of the project runs comes from a package listed here
# (test/e2e/tools_packaged.sh holds that).
#
# Usage: scripts/install-deps.sh [--program | --web | --package | --bench | PACKAGE... |
#                                 --list [MODE]]
#   --program   only what building and running the program needs (scripts/run.sh)
#   --web       what the browser build needs (scripts/build-web.sh)
#   --package   what building and checking the Debian package needs (scripts/package-deb.sh)
#   --bench     what the benchmark scripts need (bench/*.sh)
#   PACKAGE...  just these, each one of those listed below (a benchmark's own choice)
#   --list      prints the packages of MODE (default: all of them) one a line, installs nothing
#   (default)   everything scripts/test.sh needs: the program, the page, the tests, the
#               Debian package, the fuzzers and the sanitizer builds
set -euo pipefail

# Building and running the program.
program_packages=(
  build-essential cmake pkg-config     # compiler and build
  libsdl2-dev                          # window, keyboard and sound
  libx11-dev                           # screensaver mode: finding and watching an X window
  libxext-dev libxcb1-dev libxcb-shm0-dev  # the window's picture shared with the X server
  libpng-dev zlib1g-dev                # screenshots; the font build step reads a gzip file
  libgif-dev                           # animated GIF recordings (--gif)
  console-setup-linux                  # the 8x8 console font baked into the binary
  libwayland-dev                       # the window's picture in shared memory for a Wayland compositor
  wayland-protocols                    # the viewport and fractional-scale protocols, made into C at build time
  libdecor-0-plugin-1-cairo            # title bars and borders for windows on Wayland
)

# The browser build: Debian's emscripten compiler; dpkg-dev unpacks the Debian sources of zlib
# and libpng it compiles for the page, whose versions and configuration zlib1g-dev and
# libpng-dev give; the font tool and the build need the compiler, cmake and the font.
web_packages=(
  emscripten                           # the compiler for the page
  dpkg-dev                             # unpacks the zlib and libpng source packages
  zlib1g-dev libpng-dev                # the versions and libpng's configuration to match
  build-essential cmake console-setup-linux  # the font tool, the build, the font
)

# The Debian package: built with the program's packages, then checked.
package_packages=(
  dpkg-dev file                        # dpkg-shlibdeps, dpkg-buildflags; CPack finds binaries with file
  lintian appstream desktop-file-utils # checking the package, its metadata and desktop entry
  git                                  # the maintainer's name from git's user.name and user.email
)

# The tests and the tools around them (one line per need).
packages=(
  googletest libgtest-dev libbenchmark-dev   # tests and benchmarks
  clang libclang-rt-14-dev             # fuzzing and sanitizer runs
  xvfb xauth xdotool x11-utils         # window tests without a display
  x11-apps                             # xwd: the window tests capture the X screen with it
  openbox                              # a window manager: the default window's frame must fit the screen
  weston                               # Wayland tests: a real compositor, its X11 backend inside Xvfb
  sway wtype grim swayidle             # Wayland tests on sway (headless): virtual keyboards, the screen captured, --root as a desktop layer, swayidle
  mutter kwin-wayland dbus-daemon      # Wayland tests on GNOME's and KDE's compositors nested in Xvfb, each on a D-Bus session of its own
  x11-xserver-utils                    # xrefresh: the nested compositors draw their output afresh before a capture
  clang-format clang-tidy              # the source's format and lint checks
  libgl1-mesa-dri                      # OpenGL on the processor, for the GPU presenter test under Xvfb
  tmux python3 python3.11-minimal gcc-12  # terminal tests; python3 and cc by name: the interpreter and the compiler the scripts run come from these two
  groff-base                           # the install test renders the manual page
  xscreensaver procps                  # the test under the real screensaver daemon
  chromium chromium-driver python3-selenium  # the browser test drives the page in headless Chromium
)

# The benchmark scripts: besides an X server, python and xprop (also the tests'), a window
# manager for full screen, the screensavers Boxel is measured beside, a compositor's X server,
# and strace.
bench_packages=(
  xvfb x11-utils python3               # a private X server; xprop; the scripts' figures
  openbox                              # full screen under a window manager (bench/desktop.sh)
  xscreensaver-data xscreensaver-data-extra  # the screensavers measured beside Boxel
  xwayland                             # Boxel through the compositor's X server (bench/desktop.sh)
  strace                               # the tone latency benchmark times the device's buffers
  linux-perf                           # bench/present_cpu.sh perf: the task-clock of Boxel alone
  sway kwin-wayland dbus-daemon procps # native Wayland beside XWayland on sway and kwin (bench/wayland.sh)
)

list=0
if [[ ${1:-} == --list ]]; then
  list=1
  shift
fi
case "${1:-}" in
  --program) wanted=("${program_packages[@]}") ;;
  --web) wanted=("${web_packages[@]}") ;;
  --package) wanted=("${program_packages[@]}" "${package_packages[@]}") ;;
  --bench) wanted=("${bench_packages[@]}") ;;
  "")
    wanted=("${program_packages[@]}" "${web_packages[@]}" "${package_packages[@]}" "${packages[@]}")
    ((list)) && wanted+=("${bench_packages[@]}")
    ;;
  -*) echo "usage: install-deps.sh [--program | --web | --package | --bench | PACKAGE... | --list [MODE]]" >&2; exit 2 ;;
  *)
    # Named packages must be listed here, so that these lists stay the one record of them.
    all=" ${program_packages[*]} ${web_packages[*]} ${package_packages[*]} ${packages[*]} ${bench_packages[*]} "
    for package in "$@"; do
      [[ $all == *" $package "* ]] || { echo "install-deps: $package is not among the listed packages" >&2; exit 2; }
    done
    wanted=("$@")
    ;;
esac
# Each package once, in the order first named.
declare -A seen=()
unique=()
for package in "${wanted[@]}"; do
  [[ -n ${seen[$package]:-} ]] || unique+=("$package")
  seen[$package]=1
done
wanted=("${unique[@]}")
if ((list)); then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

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
