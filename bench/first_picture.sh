#!/usr/bin/env bash
# Time from starting Boxel to its title fully shown: the last title line ("Press any key to
# start.", text row 24) drawn in the window. A private Xvfb per case; a small Xlib client
# (python3, ctypes) starts Boxel, finds its window and reads the band of the picture where
# row 24 lies every millisecond until it holds text, and prints the milliseconds from the
# exec. Cases: a window (--window --scale 2) on 1280x1024, full screen on 1920x1080 with
# openbox as window manager, and full screen on 1920x1080 with none.
#
# Usage: bench/first_picture.sh path/to/boxel [ROUNDS]     (needs Xvfb, openbox, python3)
set -u
BOXEL=$(realpath "${1:?usage: first_picture.sh path/to/boxel [ROUNDS]}")
ROUNDS=${2:-10}
for tool in Xvfb openbox python3; do
  command -v "$tool" >/dev/null || { echo "first_picture: $tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
# The servers start as the end-to-end tests start them.
# shellcheck source=../test/e2e/display_servers.bash
source "$(dirname "$0")/../test/e2e/display_servers.bash"
server_dir=$work
xvfb_pid=
openbox_pid=
cleanup() {
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/measure.py" <<'PY'
import ctypes, ctypes.util, os, subprocess, sys, time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage = None

class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_uint8)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(handler)

def find(window, depth=0):
    name = ctypes.c_char_p()
    if x11.XFetchName(display, window, ctypes.byref(name)) and name.value == b"Boxel":
        return window
    if depth > 2:
        return None
    r, p, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(r), ctypes.byref(p), ctypes.byref(children), ctypes.byref(count)):
        return None
    found = None
    for i in range(count.value):
        found = find(children[i], depth + 1)
        if found:
            break
    if count.value:
        x11.XFree(children)
    return found

def band_has_text(window):
    attributes = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)) or attributes.map_state != 2:
        return False
    w, h = attributes.width, attributes.height
    # The 4:3 picture and, in it, text row 24 (screen lines 184 to 191).
    pw, ph = (h * 4 // 3, h) if w * 3 >= h * 4 else (w, w * 3 // 4)
    px, py = (w - pw) // 2, (h - ph) // 2
    top, bottom = py + ph * 184 // 200, py + ph * 192 // 200
    image = x11.XGetImage(display, window, px, top, pw // 2, max(bottom - top, 1), 0xFFFFFF, 2)
    if not image:
        return False
    im = ctypes.cast(image, ctypes.POINTER(XImage)).contents
    size = im.bytes_per_line * im.height
    data = ctypes.string_at(im.data, size)
    first = data[0:4]
    lit = any(data[i:i + 4] != first for i in range(0, size, 4))
    x11.XFree(im.data)
    x11.XFree(image)
    return lit

start = time.monotonic()
process = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
window = None
shown = None
while time.monotonic() - start < 10:
    if window is None:
        window = find(root)
    if window is not None and band_has_text(window):
        shown = time.monotonic()
        break
    time.sleep(0.001)
process.terminate()
process.wait()
print("%.1f" % ((shown - start) * 1000) if shown else "none")
PY

start_server() {
  xvfb_start "$1" || { echo "first_picture: $server_error" >&2; exit 1; }
  export DISPLAY=$xvfb_display
  if [[ $2 == openbox ]]; then
    openbox_start "$DISPLAY" || { echo "first_picture: $server_error" >&2; exit 1; }
  fi
}
stop_server() {
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  openbox_pid= xvfb_pid=
}

export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
for entry in "window|1280x1024|none|--window --scale 2" "full screen, openbox|1920x1080|openbox|" \
             "full screen, no window manager|1920x1080|none|"; do
  IFS='|' read -r name size wm options <<<"$entry"
  start_server "$size" "$wm"
  figures=()
  for ((round = 0; round < ROUNDS; round++)); do
    # shellcheck disable=SC2086
    figures+=("$(python3 "$work/measure.py" "$BOXEL" --mute $options)")
  done
  stop_server
  printf '%s\n' "${figures[@]}" | sort -n | awk -v name="$name" '
    { v[NR] = $1 } END { printf "%-32s min %6s  median %6s  max %6s ms (%d rounds)\n", name, v[1], v[int((NR + 1) / 2)], v[NR], NR }'
done
