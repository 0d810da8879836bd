"""Checks shell_commands.py on small scripts whose commands are known: each line of CASES is a
script and the commands, probed names and Python imports bash would see in it. Prints each
difference; exit 1 on any.

Usage: shell_commands_check.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_commands import python_imports, read_script  # noqa: E402

# script | commands | probed (command -v) | Python modules imported
CASES = [
    # Words inside a quoted awk program or a Python one-liner are not commands.
    ("awk '$1 == \"total\" { print $2 }' file", "awk", "", ""),
    ('x=$(python3 -c "import time; print(max(0, $s - (time.time() - $t)))")', "python3", "", "time"),
    ('sleep "$(python3 -c "import sys; print(sys.argv[1])" 1)"', "python3 sleep", "", "sys"),
    # ... but what follows `;` inside $( ) is, and so is the script of sh -c and of trap.
    ("x=$(true; print 2)", "print true", "", ""),
    ("timeout 5 sh -c 'lpr a; exec xclock' || true", "exec lpr sh timeout true xclock", "", ""),
    ("trap 'rm -rf \"$dir\"' EXIT", "rm", "", ""),
    ('eval "$(dpkg-buildflags --export=sh)"', "dpkg-buildflags", "", ""),
    # Runners pass on their command; options and operands are not commands.
    ("env -i A=b taskset -c 0,1 nice -n 5 xdotool key x", "env nice taskset xdotool", "", ""),
    ("timeout -s KILL 5 Xvfb :9 &", "Xvfb timeout", "", ""),
    ("command -v clang-tidy >/dev/null || exit 1", "", "clang-tidy", ""),
    # Here-documents are data, Python when fed to python3; the line after them is shell again.
    ("cat >f <<EOF\nprint this\nEOF\nmake", "cat make", "", ""),
    ("python3 - a <<'PY' | sort\nimport json, os\nprint(os.sep)\nPY\nwc -l", "python3 sort wc", "", "json os"),
    ("m=$(python3 - <<'PY'\nimport re\nPY\n)\nxwd -root", "python3 xwd", "", "re"),
    # case patterns, [[ ]] tests, (( )) arithmetic, for lists, arrays and functions.
    ('case $a in\n  print | lp) gzip x ;;\n  *) ;;\nesac\nfind .', "find gzip", "", ""),
    ('[[ $a == *(print)* || -n $(xprop -root) ]] && seq 3', "seq xprop", "", ""),
    ("if ((n > 2)); then head -1; fi", "head", "", ""),
    ("for w in print lp; do cut -c1; done", "cut", "", ""),
    ("tools=(print lp # the printer's tools\n  more)\nsed q", "sed", "", ""),
    ("show() { tail -1; }\nshow", "show tail", "", ""),
    ("a=1 b=\"print\" tr a b 2>&1 | grep -q b", "grep tr", "", ""),
]


def words(text):
    return set(text.split())


def main():
    faults = 0
    for script, commands, probed, modules in CASES:
        found = read_script(script)
        imports = set()
        for source in found.python:
            imports |= python_imports(source)
        for what, got, wanted in (("commands", found.commands, words(commands)),
                                  ("probed", found.probed, words(probed)),
                                  ("imports", imports, words(modules))):
            if got != wanted:
                print(f"FAIL: {script!r}: {what} {sorted(got)}, expected {sorted(wanted)}")
                faults += 1
    print(f"shell reader: {len(CASES)} scripts read as bash reads them" if not faults else "")
    sys.exit(1 if faults else 0)


main()
