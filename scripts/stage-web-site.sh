#!/usr/bin/env bash
# Puts the page that the browser build made in PAGE_DIR together as the site in SITE_DIR, its
# files named for the build so that two builds can never be mixed: the script, the program
# and the sound's worklet become boxel-ID.js, boxel-ID.wasm and boxel-tones-ID.js, where ID is
# the first 12 hex digits of the SHA-256 of all the page's files, and the page (index.html),
# the script and the service worker name them so. The service worker also gets ID as the name
# of its store and the list of the site's files. The new site replaces SITE_DIR whole.
#
# Usage: stage-web-site.sh PAGE_DIR SITE_DIR   (scripts/build-web.sh runs it)
set -euo pipefail
page=${1:?usage: stage-web-site.sh PAGE_DIR SITE_DIR}
site=${2:?usage: stage-web-site.sh PAGE_DIR SITE_DIR}
icons=(boxel-48.png boxel-128.png boxel-256.png)
for file in index.html boxel.js boxel.wasm boxel-tones.js sw.js manifest.webmanifest "${icons[@]}"; do
  [[ -s $page/$file ]] || { echo "stage-web-site: $page/$file is missing" >&2; exit 1; }
done

id=$(cd "$page" && cat index.html boxel.js boxel.wasm boxel-tones.js sw.js manifest.webmanifest "${icons[@]}" |
  sha256sum | cut -c1-12)
script=boxel-$id.js program=boxel-$id.wasm tones=boxel-tones-$id.js

new=$site.new
rm -rf "$new"
mkdir -p "$new"
cp "$page/boxel.wasm" "$new/$program"
cp "$page/boxel-tones.js" "$new/$tones"
sed -e "s/boxel\\.wasm/$program/g" -e "s/boxel-tones\\.js/$tones/g" "$page/boxel.js" >"$new/$script"
sed -e "s/boxel\\.js/$script/g" -e "s/boxel\\.wasm/$program/g" -e "s/@BUILD@/$id/g" "$page/index.html" >"$new/index.html"
files="'./', 'index.html', '$script', '$program', '$tones', 'manifest.webmanifest'"
for icon in "${icons[@]}"; do files+=", '$icon'"; done
sed -e "s/@BUILD@/$id/g" -e "s|@FILES@|$files|" "$page/sw.js" >"$new/sw.js"
cp "$page/manifest.webmanifest" "${icons[@]/#/$page/}" "$new/"
for name in "$script" "$program" "$tones"; do
  grep -q "$name" "$new/index.html" "$new/$script" || { echo "stage-web-site: nothing names $name" >&2; exit 1; }
done

rm -rf "$site.old"
[[ ! -d $site ]] || mv "$site" "$site.old"
mv "$new" "$site"
rm -rf "$site.old"
echo "$id"
