#!/usr/bin/env bash
# `cmake --install` of the build that made the binary puts everything in place under a
# scratch prefix: the program, the SDL module it loads for a window (which the installed
# program finds there), its manual page (which documents every option the program accepts),
# the screensaver daemon's settings file (well formed, with options the program accepts) and a
# link to the program in the daemon's directory of screensavers, a valid desktop entry, its icon
# at three sizes and valid AppStream metadata; and nothing that only the Debian package carries.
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

for tool in cmake python3 desktop-file-validate appstreamcli; do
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
metainfo=$prefix/share/metainfo/io.github.boxel.Boxel.metainfo.xml
hack=$prefix/libexec/xscreensaver/boxel
icons=()
for size in 48 128 256; do icons+=("$prefix/share/icons/hicolor/${size}x$size/apps/boxel.png"); done
for file in "$program" "$module" "$manual" "$settings" "$entry" "$metainfo" "${icons[@]}"; do
  [ -f "$file" ] || fail "${file#"$prefix"/} was not installed"
done
# The Debian package's own files stay out of a plain installation.
for file in share/doc share/man/man6/boxel.6.gz; do
  [ -e "$prefix/$file" ] && fail "$file was installed, which only the Debian package carries"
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

# --- The daemon's link to the program ---------------------------------------------------
if [ -L "$hack" ]; then
  [ "$(readlink "$hack")" = ../../bin/boxel ] || fail "libexec/xscreensaver/boxel points to $(readlink "$hack"), expected ../../bin/boxel"
  [ "$("$hack" --version 2>&1)" = "$("$boxel" --version)" ] || fail "libexec/xscreensaver/boxel does not run the program"
else
  fail "libexec/xscreensaver/boxel is not a symbolic link"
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
  # name, command arguments, then each setting as id:type:arg:low:high:default (a boolean:
# id:boolean:arg-set).
  summary=$(python3 - "$settings" <<'PY' 2>&1
import sys
import xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
print(root.tag, root.get("name"), root.get("_label"))
print(" ".join(c.get("arg") for c in root.iter("command")))
for n in root.iter():
    if n.tag == "number":
        print(":".join(n.get(k, "") for k in ("id", "type", "arg", "low", "high", "default")))
    elif n.tag == "boolean":
        print(":".join((n.get("id", ""), "boolean", n.get("arg-set", ""))))
print("described" if (root.findtext("_description") or "").strip() else "no description")
PY
  )
  expected="screensaver boxel Boxel
--root
framerate:slider:--frame-rate %:10:700:70
showfps:boolean:--fps
described"
  [ "$summary" = "$expected" ] || fail "unexpected screensaver settings: $summary"
  # The daemon runs the command with the slider anywhere between its ends and the switch on or
  # off; the program must accept them all.
  for rate in 10 70 700; do
    for show in "" --fps; do
      # shellcheck disable=SC2086
      "$program" --root --frame-rate "$rate" $show --help >/dev/null 2>&1 ||
        fail "the program refuses '--root --frame-rate $rate $show'"
    done
  done
fi

# --- The icon and the AppStream metadata -------------------------------------------------
for icon in "${icons[@]}"; do
  [ -f "$icon" ] || continue
  # A PNG of the size its directory names, with an alpha channel (its corners are clear).
  want=$(basename "$(dirname "$(dirname "$icon")")")
  got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(29); print("%dx%d colour %d" % (struct.unpack(">II",d[16:24]) + (d[25],)) if d[:8]==b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$icon")
  [ "$got" = "$want colour 6" ] || fail "${icon#"$prefix"/} is $got, expected $want colour 6 (RGBA)"
done
grep -qx 'Icon=boxel' "$entry" 2>/dev/null || fail "the desktop entry names no icon boxel"
if [ -f "$metainfo" ]; then
  problems=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "the AppStream metadata is not valid: $problems"
  grep -qF '<launchable type="desktop-id">boxel.desktop</launchable>' "$metainfo" ||
    fail "the AppStream metadata does not launch boxel.desktop"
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
