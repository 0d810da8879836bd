#!/usr/bin/env bash
# Checks that every C++ source file of the project is formatted as .clang-format says, and names
# those that are not. Fix them with: clang-format -i FILE...
#
# Usage: scripts/check-format.sh   (the files of src, test, bench, fuzz and tools)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
command -v clang-format >/dev/null ||
  { echo "check-format: clang-format is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }

cd "$top"
folders=(src test bench fuzz tools)
mapfile -t files < <(find "${folders[@]}" -name '*.cpp' -o -name '*.h' | sort)

# JavaScript inside EM_JS and EM_ASYNC_JS is not C++: clang-format would change it (!== into
# != =), so it must stand between "// clang-format off" and "// clang-format on".
unguarded=$(awk '$0 == "// clang-format off" { off = 1 } $0 == "// clang-format on" { off = 0 }
  /^EM_(ASYNC_)?JS\(/ && !off { print FILENAME ":" FNR }' "${files[@]}")
if [[ -n $unguarded ]]; then
  echo "check-format: JavaScript outside \"// clang-format off\" ... \"// clang-format on\":" >&2
  echo "$unguarded" | sed 's/^/  /' >&2
  exit 1
fi

unformatted=()
for file in "${files[@]}"; do
  clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if ((${#unformatted[@]} > 0)); then
  echo "check-format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format's style:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "check-format: fix them with: clang-format -i FILE..." >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
