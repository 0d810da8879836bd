#!/usr/bin/env bash
# Every program the project's scripts, tests and benchmarks run, and every module their Python
# imports, comes from a Debian package that scripts/install-deps.sh installs (listed there, a
# dependency of a listed one, or of priority required): on a fresh machine the test command
# installs exactly those, so a tool missing from the list fails there and nowhere else.
# test/e2e/helpers/packaged_tools.py finds the programs, reading the scripts as bash does
# (helpers/shell_commands.py, itself checked first on scripts whose commands are known), and
# says where each comes from.
set -uo pipefail
BOXEL=${1:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.bash"
need_tools dpkg dpkg-query /usr/bin/python3

top=$(cd "$here/../.." && pwd)
/usr/bin/python3 "$here/helpers/shell_commands_check.py" || fail "the shell reader misreads scripts (above)"
if report=$(/usr/bin/python3 "$here/helpers/packaged_tools.py" "$top" 2>&1); then
  echo "$report" | grep -c '^ok:' | sed 's/$/ programs and modules, each from a package install-deps.sh installs/'
else
  echo "$report" | grep -v '^ok:'
  fail "programs or modules from packages scripts/install-deps.sh does not install (above)"
fi
finish "every program and module comes from an installed package"
