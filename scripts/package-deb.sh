#!/usr/bin/env bash
# Builds the Debian package boxel_VERSION_ARCH.deb with CPack from the project's own install
# rules (cmake/Install.cmake), checks it with lintian, and puts it in OUTPUT_DIR (default: the
# top of the repository).
#
# The package is built in its own build directory (build-deb, or $BOXEL_DEB_BUILD_DIR),
# configured for /usr with Debian's build flags (dpkg-buildflags: hardening, fortified
# functions): the program keeps its module's installed place compiled in, so it is built for
# the place the package puts it. Later runs rebuild only what changed. Each step is announced
# on standard output (the build with the targets as they are done); the build's and CPack's own
# output go to build.log and cpack.log in the build directory, shown whole when a step fails.
# $BOXEL_JOBS sets the number of compile jobs (scripts/jobs.bash).
#
# The package's Maintainer is whoever builds it: DEBFULLNAME and DEBEMAIL, as Debian's own tools
# take them (DEBEMAIL alone may hold "NAME <ADDRESS>"), or else git's user.name and user.email.
#
# Usage: scripts/package-deb.sh [OUTPUT_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=jobs.bash
source "$top/scripts/jobs.bash"
out=$(mkdir -p "${1:-$top}" && cd "${1:-$top}" && pwd)
build=${BOXEL_DEB_BUILD_DIR:-$top/build-deb}

# What the build needs, then what packs and checks the package.
"$top/scripts/install-deps.sh" --package

# The changelog's newest entry must be this version, or lintian and apt would see another.
version=$(sed -n 's/^project(boxel VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
logged=$(dpkg-parsechangelog -l "$top/data/deb/changelog" -S Version)
if [[ $version != "$logged" ]]; then
  echo "package-deb: the project is version $version, data/deb/changelog's newest entry $logged" >&2
  exit 1
fi

# Who builds the package maintains it.
if [[ ${DEBEMAIL:-} == *"<"*">"* ]]; then
  maintainer=$DEBEMAIL
elif [[ -n ${DEBEMAIL:-} && -n ${DEBFULLNAME:-} ]]; then
  maintainer="$DEBFULLNAME <$DEBEMAIL>"
else
  maintainer="$(git -C "$top" config user.name 2>/dev/null || true) <$(git -C "$top" config user.email 2>/dev/null || true)>"
fi
contact='^[^<>]*[^<> ] <[^<> ]+@[^<> ]+>$'
if [[ ! $maintainer =~ $contact ]]; then
  echo "package-deb: who maintains the package? Set DEBFULLNAME and DEBEMAIL, or git's user.name and user.email (found '$maintainer')" >&2
  exit 1
fi

# The files the package carries must be valid before they are packed.
desktop-file-validate "$top/data/boxel.desktop"
appstreamcli validate --no-net "$top/data/io.github.boxel.Boxel.metainfo.xml" >/dev/null ||
  { appstreamcli validate --no-net "$top/data/io.github.boxel.Boxel.metainfo.xml" >&2; exit 1; }

# Debian's build flags; CMake reads CFLAGS, CXXFLAGS and LDFLAGS but not CPPFLAGS, whose
# _FORTIFY_SOURCE is therefore added to the compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
mkdir -p "$build"
if ((${#build_jobs[@]} > 0)); then jobs="${build_jobs[0]#-j} compile jobs"; else jobs="compile jobs from the make jobserver"; fi
echo "package-deb: building boxel $version for /usr in $build, $jobs (a minute or two from scratch; log: $build/build.log)"
echo "package-deb: maintainer $maintainer"
# The log gets everything; the terminal a line per target built.
set +e
{
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBOXEL_TESTS=OFF -DBOXEL_BENCH=OFF -DBOXEL_DEB_MAINTAINER="$maintainer" &&
    cmake --build "$build" "${build_jobs[@]}"
} 2>&1 | tee "$build/build.log" | sed -un 's/^\[ *\([0-9]*%\)\] Built target \(.*\)/package-deb:   \1 built \2/p'
built=${PIPESTATUS[0]}
set -e
[[ $built -eq 0 ]] || { cat "$build/build.log" >&2; echo "package-deb: the build failed (log: $build/build.log)" >&2; exit 1; }

arch=$(dpkg --print-architecture)
deb=boxel_${version}_${arch}.deb
rm -f "$build/$deb"
echo "package-deb: packing $deb with CPack (log: $build/cpack.log)"
(cd "$build" && cpack -G DEB -B "$build" >"$build/cpack.log" 2>&1) ||
  { cat "$build/cpack.log" >&2; exit 1; }
[[ -f $build/$deb ]] || { echo "package-deb: CPack made no $deb: $(cat "$build/cpack.log")" >&2; exit 1; }
mv "$build/$deb" "$out/$deb"

# lintian's findings are printed; an error fails the build.
echo "package-deb: checking $deb with lintian"
lintian --fail-on error --display-info "$out/$deb"
echo "package-deb: $out/$deb"
