#!/usr/bin/env bash
# Builds Boxel for the browser into build-web/site/ (or $BOXEL_WEB_BUILD_DIR/site/): index.html,
# the script and the program (boxel-ID.js, boxel-ID.wasm, named for the build's content by
# scripts/stage-web-site.sh), a static site that loads nothing from elsewhere. Serve it with any
# web server, for example: python3 -m http.server --directory build-web/site --bind 127.0.0.1
#
# Uses Debian's emscripten, installed when missing (scripts/install-deps.sh --web). The page's screenshot must be the
# desktop's PNG byte for byte, so zlib and libpng are compiled for the page from Debian's source
# packages of the versions the desktop build links (apt-get source, through a private list of
# source archives under the build directory: the system's apt settings are left alone).
# $BOXEL_JOBS sets the number of parallel compile jobs (default: one per processor; see
# scripts/jobs.bash).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${BOXEL_WEB_BUILD_DIR:-$top/build-web}
mkdir -p "$out"
source "$top/scripts/jobs.bash"

# --- Packages ------------------------------------------------------------------------------
"$top/scripts/install-deps.sh" --web

# --- zlib and libpng sources ---------------------------------------------------------------
# fetch_source SOURCE BINARY: unpacks Debian's source package SOURCE, of the version of the
# installed binary package BINARY when the archive still has it (else the archive's newest),
# into $out/debian-sources/SOURCE, once per version. Prints the unpacked directory.
sources=$out/debian-sources
apt_dir=$sources/apt
apt_options=()
prepare_apt() {
  [[ ${#apt_options[@]} -gt 0 ]] && return
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
  # The archives the installed packages come from, as source archives.
  local list=$apt_dir/parts/boxel-sources.list
  apt-cache policy zlib1g libpng16-16 |
    awk '$NF == "Packages" && $2 ~ /^https?:/ { split($3, where, "/"); print "deb-src " $2 " " where[1] " " where[2] }' |
    sort -u >"$list.new"
  if [[ ! -s $list.new ]]; then
    echo "build-web: no Debian archive found for zlib1g and libpng16-16 (apt-cache policy)" >&2
    exit 1
  fi
  mv "$list.new" "$list"
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update -qq >&2
}
fetch_source() {
  local source=$1 binary=$2 version stamp dir
  version=$(dpkg-query -W -f='${source:Version}' "$binary")
  stamp=$sources/$source.version
  dir=$sources/$source
  if [[ -f $stamp && $(cat "$stamp") == "$version" && -d $dir ]]; then
    echo "$dir"
    return
  fi
  prepare_apt
  local work=$sources/$source.unpack
  rm -rf "$work" "$dir"
  mkdir -p "$work"
  # The installed version first, then the others the archives list, newest first.
  local candidates candidate fetched=
  candidates=$( (echo "$version"; apt-cache "${apt_options[@]}" showsrc "$source" | awk '$1 == "Version:" { print $2 }' |
    sort -r -V) | awk '!seen[$0]++')
  for candidate in $candidates; do
    if (cd "$work" && apt-get "${apt_options[@]}" source -qq "$source=$candidate" >/dev/null 2>&1); then
      fetched=$candidate
      break
    fi
    rm -rf "${work:?}"/*
  done
  [[ -n $fetched ]] || { echo "build-web: no version of the source package $source could be fetched" >&2; exit 1; }
  [[ $fetched == "$version" ]] || echo "build-web: $source $version is not in the archive; using $fetched" >&2
  local unpacked
  unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [[ -n $unpacked ]] || { echo "build-web: apt-get source $source unpacked nothing" >&2; exit 1; }
  mv "$unpacked" "$dir"
  echo "$version" >"$stamp"
  rm -rf "$work"
  echo "$dir"
}
zlib_source=$(fetch_source zlib zlib1g)
libpng_source=$(fetch_source libpng1.6 libpng16-16)

# --- The font tool, for this machine -------------------------------------------------------
tool=$out/tools/boxel_embed_font
if [[ ! -x $tool || $top/tools/embed_font.cpp -nt $tool ]]; then
  mkdir -p "$out/tools"
  c++ -std=c++20 -O2 "$top/tools/embed_font.cpp" -lz -o "$tool"
fi

# --- The page ------------------------------------------------------------------------------
# Debian's emcc finds its JavaScript parser only through Debian's node modules. System
# libraries come prebuilt with the package (its cache is frozen), so nothing is written there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$top" -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DBOXEL_TESTS=OFF -DBOXEL_BENCH=OFF \
  -DBOXEL_FONT_TOOL="$tool" -DBOXEL_WEB_ZLIB_SOURCE="$zlib_source" -DBOXEL_WEB_LIBPNG_SOURCE="$libpng_source" \
  -DBOXEL_WEB_PAGE="$out/page" >/dev/null
cmake --build "$out/cmake" "${build_jobs[@]}"
build=$("$top/scripts/stage-web-site.sh" "$out/page" "$out/site")
echo "build-web: the site is in $out/site (build $build)"
