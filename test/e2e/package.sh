#!/usr/bin/env bash
# The Debian package, built by scripts/package-deb.sh (which fails when lintian finds an error)
# into the scratch directory. Checked: its contents (dpkg-deb -c) are exactly the expected
# files, owned by root, with the expected modes and the daemon's link; its fields, and its
# dependencies from dpkg-shlibdeps naming SDL, Xlib and libwayland-client, which only the module
# links, and libdecor's plugin among its recommendations; docs/package.md lists exactly its
# dependencies; its Maintainer is whoever builds it (DEBFULLNAME and DEBEMAIL) and the build
# takes BOXEL_JOBS; the page's install line for root (`apt-get install ./boxel_*.deb`, no
# sudo), run as it stands, installs it; the installed program is the build's version and draws
# what the given binary draws, headless; run through the daemon's link it loads the installed
# module; the real screensaver daemon finds and runs the installed Boxel by its bare name
# (daemon_xvfb.sh --installed); `apt-get remove --purge` leaves none of its files.
#
# Needs root (it installs a package) and leaves the package not installed; it refuses to run
# when a package or files of that name are there before it. The package's build directory
# (build-deb beside the sources) is kept, so later runs only rebuild what changed.
#
# Usage: bash package.sh path/to/boxel     (any build: its headless picture is the reference)

set -u
BOXEL=${1:?usage: package.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=e2e_lib.bash
source "$here/e2e_lib.bash"
e2e_setup
need_tools apt-get dpkg dpkg-deb dpkg-query flock python3
if [[ $(id -u) -ne 0 ]]; then
  echo "FAIL: this test installs a package and needs root"
  exit 1
fi
# The package's files are readable by apt's own user.
chmod 755 "$work"

# One run at a time on a machine: a second would install and remove the same package.
exec 8>/tmp/boxel-package-test.lock
flock -w 900 8 || { echo "FAIL: another package test holds /tmp/boxel-package-test.lock"; exit 1; }

installed_by_us=
remove_package() {
  if [[ -n $installed_by_us ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 remove --purge -y -q boxel \
      >"$work/remove.log" 2>&1 || echo "note: removing the package failed: $(tail -n 3 "$work/remove.log")"
  fi
  cleanup
}
trap remove_package EXIT

status=$(dpkg-query -W -f='${Status}' boxel 2>/dev/null)
if [[ -n $status && $status != *not-installed* ]]; then
  echo "FAIL: a package boxel is on this machine already ($status); this test installs and removes it"
  exit 1
fi

# --- Build --------------------------------------------------------------------------------------
builder="Boxel Package Test <package-test@example.org>"
if ! BOXEL_JOBS=2 DEBFULLNAME="Boxel Package Test" DEBEMAIL=package-test@example.org \
  "$top/scripts/package-deb.sh" "$work" >"$work/package.log" 2>&1; then
  echo "FAIL: scripts/package-deb.sh failed: $(tail -n 20 "$work/package.log")"
  exit 1
fi
version=$(sed -n 's/^project(boxel VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb=$work/boxel_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
  echo "FAIL: no boxel_${version}_$arch.deb was made: $(ls "$work")"
  exit 1
fi
# The script says what it is doing while it builds, and where the build's log is.
grep -q "^package-deb: building boxel $version .*, 2 compile jobs .*log: .*/build\.log" "$work/package.log" ||
  fail "package-deb.sh does not say that it builds with BOXEL_JOBS=2 jobs, or where its log is: $(head -n 3 "$work/package.log")"
grep -q '^package-deb:   [0-9]*% built boxel$' "$work/package.log" ||
  fail "package-deb.sh does not show the build's progress"
lint=$(grep -E '^[EWIPX]: boxel' "$work/package.log")
echo "lintian: ${lint:-no findings}"
grep -q '^E: ' <<<"$lint" && fail "lintian reports errors"

# --- Contents -----------------------------------------------------------------------------------
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
expected="-rwxr-xr-x root/root ./usr/bin/boxel
-rw-r--r-- root/root ./usr/lib/$multiarch/boxel/boxel-sdl.so
lrwxrwxrwx root/root ./usr/libexec/xscreensaver/boxel -> ../../bin/boxel
-rw-r--r-- root/root ./usr/share/applications/boxel.desktop
-rw-r--r-- root/root ./usr/share/doc/boxel/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/boxel/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/boxel.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/boxel.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/boxel.png
-rw-r--r-- root/root ./usr/share/man/man6/boxel.6.gz
-rw-r--r-- root/root ./usr/share/metainfo/io.github.boxel.Boxel.metainfo.xml
-rw-r--r-- root/root ./usr/share/xscreensaver/config/boxel.xml"
dpkg-deb -c "$deb" >"$work/contents"
# "MODE OWNER PATH [-> TARGET]" for each entry but the directories, which are checked apart.
files=$(awk '$1 !~ /^d/ { $3 = $4 = $5 = ""; print }' "$work/contents" | tr -s ' ' | sort)
[[ $files == "$(sort <<<"$expected")" ]] ||
  fail "the package's files differ from those expected: $(diff <(sort <<<"$expected") <(echo "$files") | grep '^[<>]' | tr '\n' ' ')"
odd_directories=$(awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")' "$work/contents")
[[ -z $odd_directories ]] || fail "directories not root's or not 755: $odd_directories"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == boxel && $(field Version) == "$version" && $(field Architecture) == "$arch" ]] ||
  fail "package fields: $(field Package) $(field Version) $(field Architecture), expected boxel $version $arch"
depends=$(field Depends)
for library in 'libsdl2-2\.0-0' 'libx11-6' 'libwayland-client0' 'libpng16-16' 'libgif7' 'libc6'; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks ${library//\\/}: $depends"
done
echo "Depends: $depends"
# The package page lists exactly these, name for name.
page=$top/docs/package.md
listed=$(sed -n '/^| dependency | for |$/,/^$/p' "$page" | awk -F'|' 'NR > 2 && NF > 2 { print $2 }' |
  grep -o '`[^`]*`' | tr -d '`' | sort)
named=$(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/|.*//; s/ //g' | sed '/^$/d' | sort)
[[ -n $listed && $listed == "$named" ]] ||
  fail "docs/package.md's dependencies differ from the package's Depends: $(diff <(echo "$listed") <(echo "$named") | grep '^[<>]' | tr '\n' ' ')"
[[ $(field Maintainer) == "$builder" ]] || fail "Maintainer: '$(field Maintainer)', expected the builder, '$builder'"
# Windows on Wayland compositors that draw no decorations get them from libdecor's plugin.
recommends=$(field Recommends)
grep -qE "(^|, )libdecor-0-plugin-1-cairo( |,|$)" <<<"$recommends" ||
  fail "Recommends lacks libdecor-0-plugin-1-cairo: $recommends"

# --- Install ------------------------------------------------------------------------------------
# Files of the package that are there before it would be taken over and then removed with it.
present=$(awk '{ print $3 }' <<<"$files" | sed 's/^\.//' | while read -r path; do
  [[ -e $path || -L $path ]] && echo "$path"
done)
if [[ -n $present ]]; then
  echo "FAIL: files of the package are on this machine already: $present"
  exit 1
fi
# The page's line for root, as it stands (no sudo), in the directory the package is in.
install_line=$(grep -E '^    apt-get install \./boxel_[^ ]+\.deb$' "$page" | sed 's/^    //')
if [[ $(wc -l <<<"$install_line") -ne 1 || $install_line != "apt-get install ./${deb##*/}" ]]; then
  echo "FAIL: docs/package.md has no single install line for root naming ${deb##*/}: '$install_line'"
  exit 1
fi
installed_by_us=1
# shellcheck disable=SC2086 # the page's line, split into its words
if ! (cd "$work" && DEBIAN_FRONTEND=noninteractive $install_line -y -q -o DPkg::Lock::Timeout=900) \
  >"$work/install.log" 2>&1; then
  echo "FAIL: the page's install line failed: $(tail -n 10 "$work/install.log")"
  exit 1
fi
[[ $(dpkg-query -W -f='${Status}' boxel) == "install ok installed" ]] || fail "dpkg does not list boxel as installed"

# The installed program is the build's version and draws the same picture.
[[ $(/usr/bin/boxel --version) == "$("$BOXEL" --version)" ]] ||
  fail "installed: $(/usr/bin/boxel --version), built: $("$BOXEL" --version)"
run=(--headless --time-of-day 12:00:00.00 --keys 0:x --frames 1000)
/usr/bin/boxel "${run[@]}" --screenshot "$work/installed.png" 2>"$work/err" ||
  fail "the installed program's headless run failed: $(cat "$work/err")"
"$BOXEL" "${run[@]}" --screenshot "$work/built.png" 2>"$work/err" ||
  fail "the built program's headless run failed: $(cat "$work/err")"
cmp -s "$work/installed.png" "$work/built.png" || fail "the installed program draws another picture than $BOXEL"

# Run through the daemon's link, the program finds the installed module: with no display to
# open it gets as far as the display and ends with the module's own message.
module=/usr/lib/$multiarch/boxel/boxel-sdl.so
LD_DEBUG=files SDL_AUDIODRIVER=dummy env -u WAYLAND_DISPLAY DISPLAY= SDL_VIDEODRIVER=x11 \
  /usr/libexec/xscreensaver/boxel --window --keys 0:Esc >/dev/null 2>"$work/window.log"
window_status=$?
grep -q "file=$module .*generating link map" "$work/window.log" ||
  fail "the program run through the daemon's link did not load $module: $(grep -v 'file=' "$work/window.log" | head -n 3)"
[[ $window_status -eq 5 ]] || fail "the window run without a display ended with $window_status, expected 5"

# The daemon finds the installed Boxel with no further step.
if command -v xscreensaver >/dev/null; then
  if ! bash "$here/daemon_xvfb.sh" --installed >"$work/daemon.log" 2>&1; then
    fail "the screensaver daemon with the installed Boxel: $(grep -E '^FAIL' "$work/daemon.log" | tr '\n' ' ')"
  fi
else
  fail "xscreensaver is needed to check that the daemon finds the installed Boxel"
fi

# --- Remove -------------------------------------------------------------------------------------
installed_by_us=
if ! DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 remove --purge -y -q boxel \
  >"$work/remove.log" 2>&1; then
  fail "apt-get remove --purge failed: $(tail -n 5 "$work/remove.log")"
fi
status=$(dpkg-query -W -f='${Status}' boxel 2>/dev/null)
[[ -z $status || $status == *not-installed* ]] || fail "after the purge dpkg lists boxel as '$status'"
left=$(awk '{ print $3 }' <<<"$files" | sed 's/^\.//' | while read -r path; do
  [[ -e $path || -L $path ]] && echo "$path"
done)
for directory in /usr/lib/"$multiarch"/boxel /usr/share/doc/boxel; do
  [[ -e $directory ]] && left+=" $directory"
done
[[ -z ${left// /} ]] || fail "left after the purge: $left"

finish "built, checked (${lint:+lintian: $(wc -l <<<"$lint") info line(s), }contents, fields), installed, run, found by the daemon and purged"
