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
