"""Finds every program the project's shell scripts run and every module its Python code
imports, and checks that each comes from a Debian package scripts/install-deps.sh installs: one
it lists, one those depend on (installed with them), or one of priority required (on every
Debian system).

Programs are the tools the scripts name to need_tools and `command -v`, and the words in
command position that are neither the shell's own nor a function of the scripts, read as bash
reads them (shell_commands.py): the text of a quoted awk or Python program is not shell, the
script given to `sh -c` is. A word that is no program on this machine is taken for something
else, except a tool named to need_tools or in a `for tool in` list, which must be there.
Programs and modules are looked up in Debian's own places (SYSTEM_PATH, the system's python3).

Usage: packaged_tools.py TOP   (prints one line per program and module; exit 1 on a fault)
"""

import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_commands import python_imports, read_script  # noqa: E402

top = sys.argv[1]
shell_files = sorted(
    glob.glob(f"{top}/scripts/*.sh") + glob.glob(f"{top}/test/e2e/*.sh") + glob.glob(f"{top}/test/e2e/*.bash")
    + glob.glob(f"{top}/bench/*.sh") + [f"{top}/.ci/run"])
python_files = sorted(glob.glob(f"{top}/test/e2e/helpers/*.py") + glob.glob(f"{top}/bench/*.py"))

# Programs are looked up where Debian puts them, as on a fresh machine: a program this machine
# has elsewhere on its PATH (under /usr/local, in a home directory) would be missing there.
SYSTEM_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
SYSTEM_PYTHON = "/usr/bin/python3"
# Programs a script only probes for with `command -v` and does without, which no package
# list can hold, with the reason.
PROBED_ONLY = {
    "sudo": "install-deps.sh becomes root through it when run by a normal user, before anything is installed",
}


def shell_builtins():
    out = subprocess.run(["bash", "-c", "compgen -b; compgen -k"], capture_output=True, text=True, check=True)
    return set(out.stdout.split())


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
        # Wanted and on disk; a package another installation is configuring right now counts.
        if len(status) < 2 or status[0] not in "ih" or status[1] in "nc":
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
        script = read_script(text)
        for number, body in enumerate(script.python):
            python_sources[f"{path} (python {number + 1})"] = body
        commands = script.commands | {word for word in script.probed if word not in PROBED_ONLY}
        named = script.named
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
        for module in python_imports(text):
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
