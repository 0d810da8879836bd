#!/usr/bin/env bash
# The page in a real browser: builds the site (scripts/build-web.sh, which does nothing when
# it is up to date), serves it on 127.0.0.1 and drives headless Chromium through selenium
# (helpers/web_browser.py): title, keys, sound, Escape, screenshots byte-identical to the
# native binary's for several parameter sets, the error panel, touch and the key bar, shared
# replays, a headless run that stays answerable, the page's states, keyboard and layout at phone
# sizes, a key script beyond the limit, the page offline, and a new build on the next load.
#
# Usage: bash web_browser.sh path/to/boxel
set -u
BOXEL=${1:?usage: web_browser.sh path/to/boxel}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
source "$here/e2e_lib.bash"

need_tools chromium chromedriver emcc
# Selenium is Debian's, for Debian's python.
if ! /usr/bin/python3 -c 'import selenium' 2>/dev/null; then
  echo "FAIL: /usr/bin/python3 cannot import selenium (Debian package python3-selenium)"
  exit 1
fi
faults_setup

built=${BOXEL_WEB_BUILD_DIR:-$top/build-web}
site=$built/site
if ! "$top/scripts/build-web.sh" >"$work/build.log" 2>&1; then
  fail "scripts/build-web.sh failed: $(tail -n 20 "$work/build.log")"
  finish ""
fi
for file in index.html sw.js manifest.webmanifest boxel-256.png; do
  [[ -s $site/$file ]] || fail "the site has no $file"
done
# The script, the program and the sound's worklet are named for the build: by the first 12
# hex digits of the SHA-256 of the page's files, which the page's meta tag holds too.
build=$(sed -n 's/.*<meta name="boxel-build" content="\([0-9a-f]\{12\}\)">.*/\1/p' "$site/index.html")
expected=$(cd "$built/page" && cat index.html boxel.js boxel.wasm boxel-tones.js sw.js manifest.webmanifest \
  boxel-48.png boxel-128.png boxel-256.png | sha256sum | cut -c1-12)
[[ -n $build && $build == "$expected" ]] || fail "the page names build '$build', its files hash to $expected"
for file in "boxel-$build.js" "boxel-$build.wasm" "boxel-tones-$build.js"; do
  [[ -s $site/$file ]] || fail "the site has no $file"
done
((failures == 0)) || finish ""

/usr/bin/python3 "$here/helpers/web_browser.py" "$site" "$BOXEL" "$work" "$built/page" ||
  fail "the browser checks failed (above)"
finish "the page in a real browser"
