#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the program's sources (src/ and tools/, as
# the desktop build compiles them: its compile_commands.json) and fails on any finding.
#
# Usage: scripts/check-tidy.sh   (after scripts/build.sh; build directory: ./build or
#        $BOXEL_BUILD_DIR; files checked side by side as scripts/jobs.bash says)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BOXEL_BUILD_DIR:-$top/build}
source "$top/scripts/jobs.bash"
command -v clang-tidy >/dev/null ||
  { echo "check-tidy: clang-tidy is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }
[[ -f $build/compile_commands.json ]] ||
  { echo "check-tidy: no $build/compile_commands.json: build first (scripts/build.sh)" >&2; exit 1; }

mapfile -t files < <(python3 - "$build/compile_commands.json" "$top" <<'PY'
import json, sys
top = sys.argv[2]
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    if path.startswith((top + "/src/", top + "/tools/")):
        print(path)
PY
)
((${#files[@]} > 0)) || { echo "check-tidy: no source files in $build/compile_commands.json" >&2; exit 1; }

# One make target a file, so that the files are checked side by side in the jobs given (or in
# the pool of a make jobserver this runs under); each file's findings go to a file of its own.
out=$build/tidy
rm -rf "$out"
mkdir -p "$out"
{
  echo "all:"
  for i in "${!files[@]}"; do
    printf 'all: f%d\nf%d: ; @clang-tidy -p %q --quiet %q >%q 2>/dev/null || touch %q\n' \
      "$i" "$i" "$build" "${files[$i]}" "$out/$i.txt" "$out/$i.failed"
  done
} >"$out/files.mk"
make --no-print-directory -f "$out/files.mk" "${build_jobs[@]}"

shopt -s nullglob
failed=("$out"/*.failed)
if ((${#failed[@]} > 0)); then
  cat "$out"/*.txt >&2
  echo "check-tidy: findings in ${#failed[@]} of ${#files[@]} files (above)" >&2
  exit 1
fi
echo "check-tidy: ${#files[@]} files, no findings"
