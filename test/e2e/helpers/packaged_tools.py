"""Finds every program the project's shell scripts run and every module its Python code
imports, and checks that each comes from a Debian package scripts/install-deps.sh installs: one
it lists, one those depend on (installed with them), or one of priority required (on every
Debian system).

Programs are the tools the scripts name to need_tools and `command -v`, and the words in
command position (the first word of a command, after a pipe, a `;`, `&&`, `(` or `$(`, or after
`timeout`, `env` and the like) that are neither the shell's own nor a function of the scripts.
A word that is no program on this machine is taken for something else (a word in a string),
except a tool named to need_tools or in a `for tool in` list, which must be there. Programs and
modules are looked up in Debian's own places (SYSTEM_PATH, the system's python3).

Usage: packaged_tools.py TOP   (prints one line per program and module; exit 1 on a fault)
"""

import glob
import os
import re
import shlex
import shutil
import subprocess
import sys

top = sys.argv[1]
shell_files = sorted(
    glob.glob(f"{top}/scripts/*.sh") + glob.glob(f"{top}/test/e2e/*.sh") + glob.glob(f"{top}/test/e2e/*.bash")
    + glob.glob(f"{top}/bench/*.sh") + [f"{top}/.ci/run"])
python_files = sorted(glob.glob(f"{top}/test/e2e/helpers/*.py") + glob.glob(f"{top}/bench/*.py"))

# Programs are looked up where Debian puts them, as on a fresh machine: a program this machine
# has elsewhere on its PATH (under /usr/local, in a home directory) would be missing there.
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
SYSTEM_PYTHON = "/usr/bin/python3"
HEREDOC = re.compile(r"<<-?\s*(['\"]?)([A-Za-z_]+)\1")
ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=")
SEPARATORS = {";", "&", "|", "||", "&&", "(", ")", ";;", "|&", "{", "}", "!"}
# Words after which the next word is a command too.
LEADING_WORDS = {"then", "do", "else", "elif", "if", "while", "until", "exec", "time", "nohup"}
# Programs that run another program given after their own options and operands.
RUNNERS = {"timeout": 1, "env": 0, "taskset": 1, "nice": 0, "setpriv": 0, "flock": 1, "sudo": 0}


def shell_builtins():
    out = subprocess.run(["bash", "-c", "compgen -b; compgen -k"], capture_output=True, text=True, check=True)
    return set(out.stdout.split())


def split_heredocs(text):
    """The script without its here-documents, and the bodies of those fed to python3."""
    lines, kept, python = text.split("\n"), [], []
    i = 0
    while i < len(lines):
        line = lines[i]
        kept.append(line)
        match = HEREDOC.search(line)
        i += 1
        if match and not line.lstrip().startswith("#"):
            body = []
            while i < len(lines) and lines[i].strip() != match.group(2):
                body.append(lines[i])
                i += 1
            i += 1
            if re.search(r"\bpython3\b", line) or match.group(2) == "PY":
                python.append("\n".join(body))
    return "\n".join(kept), python


def commands_of(script):
    """The words in command position (`command -v` checks included), and the tools named as
    needed: to need_tools and in `for tool in` lists."""
    text = script.replace("\\\n", " ").replace("$(", " ( ").replace("`", " ( ")
    lexer = shlex.shlex(text.replace("\n", " ;\n"), posix=True, punctuation_chars=";&|()")
    lexer.whitespace_split = True
    lexer.commenters = "#"
    try:
        tokens = list(lexer)
    except ValueError:  # an unbalanced quote inside something shlex reads differently
        tokens = []
    commands, named = set(), set()
    at_start, runner, skip, arithmetic = True, None, 0, False
    previous = []
    for token in tokens:
        # (( ... )) holds arithmetic, no commands.
        if arithmetic:
            arithmetic = "))" not in token
            continue
        if token.startswith("((") and set(token) <= set("()"):
            arithmetic, at_start = True, False
            continue
        if token in SEPARATORS or set(token) <= set(";&|()"):
            at_start, runner = True, None
            previous = []
            continue
        previous.append(token)
        if previous[:1] == ["need_tools"] and len(previous) > 1:
            named.add(token)
        if previous[:2] == ["command", "-v"] and len(previous) > 2:
            commands.add(token)
        if len(previous) > 3 and previous[0] == "for" and previous[1] == "tool" and previous[2] == "in":
            named.add(token)
        if runner is not None:
            if token.startswith("-") or ASSIGNMENT.match(token) or re.fullmatch(r"[0-9.,]+[smhd]?", token):
                continue
            if skip > 0:
                skip -= 1
                continue
            commands.add(token)
            runner = None
            continue
        if not at_start:
            continue
        if token in LEADING_WORDS or ASSIGNMENT.match(token):
            continue
        commands.add(token)
        at_start = False
        if token in RUNNERS:
            runner, skip = token, RUNNERS[token]
    return commands, named


def functions_of(text):
    return set(re.findall(r"^\s*(?:function\s+)?([A-Za-z_][\w-]*)\s*\(\)", text, re.M))


def merged_forms(path):
    """path, and its other name on a system whose /bin, /sbin and /lib are links into /usr."""
    yield path
    for a, b in (("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/"), ("/usr/lib/", "/lib/")):
        if path.startswith(a):
            yield b + path[len(a):]
        elif path.startswith(b):
            yield a + path[len(b):]


def owners(paths):
    """The package that installed each path (tried as found, in its other /usr form, then with
    its links resolved), or None; one dpkg -S for all."""
    tries = {}
    for path in paths:
        forms = list(merged_forms(path))
        real = os.path.realpath(path)
        if real != path:
            forms += list(merged_forms(real))
        tries[path] = forms
    wanted = sorted({form for forms in tries.values() for form in forms})
    out = subprocess.run(["dpkg", "-S", *wanted], capture_output=True, text=True) if wanted else None
    found = {}
    for line in (out.stdout.splitlines() if out else []):
        if line.startswith("diversion "):
            continue
        names, _, where = line.partition(": ")
        found.setdefault(where, names.split(",")[0].split(":")[0])
    return {path: next((found[form] for form in forms if form in found), None) for path, forms in tries.items()}


def accepted_packages(listed):
    """Each acceptable package, with the reason: listed, a dependency of a listed one
    (first alternatives, followed through), or of priority required."""
    out = subprocess.run(
        ["dpkg-query", "-W", "-f=${Package}\t${Priority}\t${Depends}, ${Pre-Depends}\t${db:Status-Abbrev}\n"],
        capture_output=True, text=True, check=True)
    depends, required = {}, set()
    for line in out.stdout.splitlines():
        name, priority, needs, status = line.split("\t")
        if not status.startswith("ii"):
            continue
        firsts = []
        for need in needs.split(","):
            need = need.strip()
            if need:
                firsts.append(re.split(r"[\s(:|]", need.split("|")[0].strip())[0])
        depends[name] = firsts
        if priority == "required":
            required.add(name)
    why = {name: "listed" for name in listed}
    for name in required:
        why.setdefault(name, "priority required")
    queue = list(listed)
    while queue:
        name = queue.pop()
        for need in depends.get(name, []):
            if need not in why:
                why[need] = f"needed by {name}" if why[name] == "listed" else why[name]
                queue.append(need)
    return why


def module_origin(module):
    code = ("import importlib.util, sys\n"
            "found = importlib.util.find_spec(sys.argv[1])\n"
            "print(found.origin if found and found.origin else '')\n")
    out = subprocess.run([SYSTEM_PYTHON, "-c", code, module], capture_output=True, text=True)
    return out.stdout.strip() if out.returncode == 0 else None


def main():
    listed = subprocess.run([f"{top}/scripts/install-deps.sh", "--list"], capture_output=True, text=True,
                            check=True).stdout.split()
    why = accepted_packages(listed)
    builtins = shell_builtins()

    texts = {path: open(path, encoding="utf-8").read() for path in shell_files}
    functions = set()
    for text in texts.values():
        functions |= functions_of(text)

    tools = {}  # program -> (the files that run it, whether it was named as needed)
    python_sources = {path: open(path, encoding="utf-8").read() for path in python_files}
    for path, text in texts.items():
        script, python = split_heredocs(text)
        for number, body in enumerate(python):
            python_sources[f"{path} (python {number + 1})"] = body
        commands, named = commands_of(script)
        for word in commands | named:
            if word in builtins or word in functions or not re.fullmatch(r"[A-Za-z0-9][\w.+-]*", word):
                continue
            files, needed = tools.get(word, (set(), False))
            tools[word] = (files | {os.path.relpath(path, top)}, needed or word in named)

    faults = 0
    paths = {tool: shutil.which(tool, path=SYSTEM_PATH) for tool in tools}
    packages = owners([path for path in paths.values() if path])
    for tool in sorted(tools):
        files, needed = tools[tool]
        path = paths[tool]
        if path is None:
            if needed:
                print(f"FAIL: {tool} (needed by {', '.join(sorted(files))}) is not installed")
                faults += 1
            continue
        package = packages[path]
        if package is None:
            print(f"FAIL: {tool} ({path}, run by {', '.join(sorted(files))}) belongs to no package")
            faults += 1
        elif package not in why:
            print(f"FAIL: {tool} ({path}, run by {', '.join(sorted(files))}) comes from {package}, "
                  "which scripts/install-deps.sh does not install")
            faults += 1
        else:
            print(f"ok: {tool}: {package} ({why[package]})")

    modules = {}
    for where, text in python_sources.items():
        for module in re.findall(r"^\s*(?:import|from)\s+([A-Za-z_]\w*)", text, re.M):
            modules.setdefault(module, set()).add(os.path.relpath(where.split(" (")[0], top))
    # The project's own modules (the helpers beside the scripts) come from no package.
    own = {os.path.splitext(os.path.basename(path))[0] for path in python_files}
    modules = {module: where for module, where in modules.items() if module not in own}
    origins = {module: module_origin(module) for module in sorted(modules)}
    module_packages = owners([o for o in origins.values() if o and o not in ("built-in", "frozen") and not o.startswith(top)])
    for module in sorted(modules):
        origin = origins[module]
        if origin is None:
            print(f"FAIL: python module {module} (imported by {', '.join(sorted(modules[module]))}) is not installed")
            faults += 1
            continue
        if origin in ("", "built-in", "frozen") or origin.startswith(top):
            continue
        package = module_packages[origin]
        if package is None or package not in why:
            print(f"FAIL: python module {module} ({origin}) comes from {package or 'no package'}, "
                  "which scripts/install-deps.sh does not install")
            faults += 1
        else:
            print(f"ok: python module {module}: {package} ({why[package]})")
    sys.exit(1 if faults else 0)


main()
