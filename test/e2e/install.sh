#!/usr/bin/env bash
# `cmake --install` of the build that made the binary puts everything in place under a
# scratch prefix: the program, the SDL module it loads for a window (which the installed
# program finds there), its manual page (which documents every option the program accepts),
# the screensaver daemon's settings file (well formed, with options the program accepts) and
# a valid desktop entry.
#
# Usage: bash install.sh path/to/build/boxel     (the build directory is the binary's own)

set -u
boxel=${1:?usage: install.sh path/to/build/boxel}
build=$(cd "$(dirname "$boxel")" && pwd)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for tool in cmake python3 desktop-file-validate; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed"
    exit 1
  fi
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "FAIL: $build is not the build directory of $boxel"
  exit 1
fi

prefix=$(realpath "$(mktemp -d)")
trap 'rm -rf "$prefix"' EXIT
if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  echo "FAIL: cmake --install failed: $(cat "$prefix.log")"
  rm -f "$prefix.log"
  exit 1
fi
rm -f "$prefix.log"

libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
program=$prefix/bin/boxel
module=$prefix/${libdir:-lib}/boxel/boxel-sdl.so
manual=$prefix/share/man/man6/boxel.6
settings=$prefix/share/xscreensaver/config/boxel.xml
entry=$prefix/share/applications/boxel.desktop
for file in "$program" "$module" "$manual" "$settings" "$entry"; do
  [ -f "$file" ] || fail "${file#"$prefix"/} was not installed"
done

# --- The program --------------------------------------------------------------------------
if [ -x "$program" ]; then
  [ "$("$program" --version)" = "$("$boxel" --version)" ] || fail "the installed program is not the one built"
  # A run without a window needs no module.
  "$program" --headless --frames 0 --screenshot "$prefix/title.png" >"$prefix/run.log" 2>&1 ||
    fail "the installed program's headless run failed: $(cat "$prefix/run.log")"
  [ -s "$prefix/title.png" ] || fail "the installed program's headless run wrote no screenshot"
  # A window run loads the installed module (not the build's): with no display to open, it
  # gets as far as the display and ends with the module's own message.
  LD_DEBUG=files SDL_AUDIODRIVER=dummy env -u WAYLAND_DISPLAY DISPLAY= SDL_VIDEODRIVER=x11 \
    "$program" --window --keys 0:Esc >/dev/null 2>"$prefix/window.log"
  status=$?
  grep -q "file=$module .*generating link map" "$prefix/window.log" ||
    fail "the installed program did not load ${module#"$prefix"/}: $(grep -v 'file=' "$prefix/window.log")"
  grep -qF "boxel: Illegal function call in enterGraphicsMode: no display could be opened" "$prefix/window.log" &&
    [ "$status" -eq 5 ] || fail "the installed program's window run: status $status, $(grep 'boxel:' "$prefix/window.log")"
  rm -f "$prefix/title.png" "$prefix/run.log" "$prefix/window.log"
else
  fail "bin/boxel is not executable"
fi

# --- The manual page ----------------------------------------------------------------------
if [ -f "$manual" ]; then
  if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$manual" 2>&1)
    [ -z "$warnings" ] || fail "the manual page does not format cleanly: $warnings"
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS SCREENSAVER "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^\.SH \"\?$section\"\?$" "$manual" || fail "the manual page has no $section section"
  done
  # Every option of the usage text is described (roff writes a minus sign as \-).
  for option in $("$boxel" --help | grep -o -- '^  --[a-z-]*' | tr -d ' '); do
    grep -qF -- "${option//-/\\-}" "$manual" || fail "the manual page does not describe $option"
  done
fi

# --- The screensaver daemon's settings ----------------------------------------------------
if [ -f "$settings" ]; then
  # name, command arguments, then each number setting as id:arg:low:high:default.
  summary=$(python3 - "$settings" <<'PY' 2>&1
import sys
import xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
print(root.tag, root.get("name"), root.get("_label"))
print(" ".join(c.get("arg") for c in root.iter("command")))
for n in root.iter("number"):
    print(":".join(n.get(k, "") for k in ("id", "type", "arg", "low", "high", "default")))
print("described" if (root.findtext("_description") or "").strip() else "no description")
PY
  )
  expected="screensaver boxel Boxel
--root
fps:slider:--fps %:10:1000:70
described"
  [ "$summary" = "$expected" ] || fail "unexpected screensaver settings: $summary"
  # The daemon runs the command with the slider's ends; the program must accept them.
  for fps in 10 70 1000; do
    "$program" --root --fps "$fps" --help >/dev/null 2>&1 || fail "the program refuses '--root --fps $fps'"
  done
fi

# --- The desktop entry --------------------------------------------------------------------
if [ -f "$entry" ]; then
  problems=$(desktop-file-validate "$entry" 2>&1)
  [ -z "$problems" ] || fail "the desktop entry is not valid: $problems"
  grep -qx 'Exec=boxel' "$entry" || fail "the desktop entry does not start boxel"
  grep -qx 'Name=Boxel' "$entry" || fail "the desktop entry is not named Boxel"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS: installed $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
