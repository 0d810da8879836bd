#!/usr/bin/env bash
# SDL is loaded only for a window, from the module boxel-sdl.so beside the program (or where
# it was installed), found through the program's real path:
# - a headless run maps neither SDL nor Xlib nor the module, and a copy of the program with no
#   module anywhere makes the same picture;
# - a window run loads the module beside the program, also when started through a symbolic
#   link from another directory;
# - a module that cannot be loaded, or that another build made, ends a window run with status
#   5 and the one line "boxel: Illegal function call in enterGraphicsMode: ..." naming it.
# Window runs are made without a display (X11 named, DISPLAY empty), so they end at once.
#
# Usage: bash sdl_module.sh path/to/boxel
set -u

BOXEL=${1:?usage: sdl_module.sh path/to/boxel}
source "$(dirname "$0")/e2e_lib.bash"
need_boxel
need_tools cc  # builds the stand-in module of another build
BOXEL=$(realpath "$BOXEL")
built_module=$(dirname "$BOXEL")/boxel-sdl.so

work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT

export SDL_AUDIODRIVER=dummy
picture=(--headless --time-of-day 12:00:00.00 --keys 0:x --frames 500)
# A window run that can only fail: X11 is asked for and no X display is named.
no_display=(env -u WAYLAND_DISPLAY DISPLAY= SDL_VIDEODRIVER=x11)

# loaded NAME PROGRAM ARGS...: runs PROGRAM with the loader's file trace in $work/NAME.trace
# and prints the shared objects it mapped, one a line (those tried in vain are left out).
loaded() {
  local name=$1
  shift
  LD_DEBUG=files "$@" >/dev/null 2>"$work/$name.trace"
  sed -n 's/^ *[0-9]*:[[:space:]]*file=\([^ ]*\) .*generating link map.*/\1/p' "$work/$name.trace" | sort -u
}

# window_fails NAME EXPECTED PROGRAM: a window run that must end with status 5 and one line on
# standard error, the fatal line, containing EXPECTED.
window_fails() {
  local name=$1 expected=$2 program=$3
  "${no_display[@]}" "$program" --window --keys 0:Esc >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  local lines first
  lines=$(wc -l <"$work/$name.err")
  first=$(head -n 1 "$work/$name.err")
  [[ $status == 5 ]] || fail "$name: exit status $status, expected 5"
  [[ $lines == 1 ]] || fail "$name: $lines lines on standard error, expected 1: $(tr '\n' '|' <"$work/$name.err")"
  [[ $first == "boxel: Illegal function call in enterGraphicsMode: "* ]] || fail "$name: error line '$first'"
  [[ $first == *"$expected"* ]] || fail "$name: the error line does not name '$expected': '$first'"
  echo "$name: status $status, '$first'"
}

# --- A headless run stays clear of SDL --------------------------------------------------------
[[ -f $built_module ]] || fail "no module beside the program: $built_module"
mapped=$(loaded headless "$BOXEL" "${picture[@]}" --screenshot "$work/built.png")
[[ -s $work/built.png ]] || fail "headless: no screenshot"
if grep -qiE 'sdl|x11|xcb' <<<"$mapped"; then
  fail "a headless run mapped $(grep -iE 'sdl|x11|xcb' <<<"$mapped" | tr '\n' ' ')"
else
  echo "headless: $(wc -l <<<"$mapped") shared objects, none of SDL or X"
fi

# --- A window run loads the module beside the program -----------------------------------------
mapped=$(loaded window "${no_display[@]}" "$BOXEL" --window --keys 0:Esc)
grep -qxF "$built_module" <<<"$mapped" || fail "a window run did not load $built_module: $(tr '\n' ' ' <<<"$mapped")"
window_fails window "no display could be opened" "$BOXEL"

# Started through a symbolic link elsewhere (as from the screensaver daemon's directory).
mkdir -p "$work/linked"
ln -s "$BOXEL" "$work/linked/boxel"
mapped=$(loaded linked "${no_display[@]}" "$work/linked/boxel" --window --keys 0:Esc)
grep -qxF "$built_module" <<<"$mapped" || fail "through a link: $built_module not loaded: $(tr '\n' ' ' <<<"$mapped")"
window_fails linked "no display could be opened" "$work/linked/boxel"

# --- A copy of the program without its module -------------------------------------------------
mkdir -p "$work/alone"
cp "$BOXEL" "$work/alone/boxel"
"$work/alone/boxel" "${picture[@]}" --screenshot "$work/alone.png" >"$work/alone.out" 2>&1 ||
  fail "headless run of a copy without the module failed: $(cat "$work/alone.out")"
cmp -s "$work/built.png" "$work/alone.png" || fail "the copy without the module drew another picture"
mapped=$(loaded alone "${no_display[@]}" "$work/alone/boxel" --window --keys 0:Esc)
if found=$(grep 'boxel-sdl\.so$' <<<"$mapped"); then
  echo "SKIP: no module at all: the copy found the installed $found"
else
  window_fails alone "boxel-sdl.so" "$work/alone/boxel"
fi

# A file beside it that is no module: reported, not passed over for another.
echo "not a shared object" >"$work/alone/boxel-sdl.so"
window_fails broken "$work/alone/boxel-sdl.so" "$work/alone/boxel"

# A module that another build made: its table is not trusted.
cat >"$work/other.c" <<'C'
struct table { int interface; const char* version; void* display; void* tones; };
static const struct table other = {999, "0.0.0", 0, 0};
const struct table* boxel_sdl_module(void) { return &other; }
C
if cc -shared -fPIC -o "$work/alone/boxel-sdl.so" "$work/other.c" 2>"$work/cc.err"; then
  window_fails other_build "not the module of this build" "$work/alone/boxel"
else
  fail "could not build the stand-in module: $(cat "$work/cc.err")"
fi

finish "SDL is loaded only for a window, from the program's own module"
