"""Reads a bash script as bash reads it and reports the programs it runs.

The reader follows bash's quoting (single and double quotes, $'...', backslashes), its
substitutions ($(...), backquotes, <(...), ${...}, $((...))), here-documents, comments, case
patterns, [[ ... ]] tests, (( ... )) arithmetic, for lists, array assignments and function
definitions, so that only a word in command position counts as a command. A quoted program
given to another (an awk or Python program, a sed script) is that program's text, not the
shell's, with three exceptions that are shell again: the script of `sh -c`/`bash -c`, the
command string of `trap`, and the words of `eval`. Python given by `python3 -c` or in a
here-document fed to python3 is kept, so that its imports can be checked.

read_script(text) returns a Script: commands (literal command words), probed (names given to
`command -v`), named (tools named to need_tools or in a `for tool in` list) and python (the
Python sources found).
"""

import re

ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=")
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
# Reserved words after which the next word is in command position again.
LEADING = {"!", "if", "then", "else", "elif", "do", "while", "until", "{", "}", "time", "fi", "done",
           "esac"}
# Builtins and programs that run the program named after their own options and operands, with
# the number of operands they take before it.
RUNNERS = {"exec": 0, "nohup": 0, "command": 0, "builtin": 0, "timeout": 1, "env": 0, "taskset": 1,
           "nice": 0, "ionice": 0, "setpriv": 0, "flock": 1, "sudo": 0, "xargs": 0, "stdbuf": 0,
           "setsid": 0, "chrt": 1, "unshare": 0}
# Options of those that take a value as the next word.
RUNNER_OPTIONS_WITH_VALUE = {
    "timeout": {"-s", "--signal", "-k", "--kill-after"},
    "env": {"-u", "--unset", "-C", "--chdir"},
    "nice": {"-n", "--adjustment"},
    "ionice": {"-c", "-n", "-p"},
    "sudo": {"-u", "-g", "-C", "-D"},
    "xargs": {"-n", "-L", "-P", "-I", "-d", "-a", "-E", "-s"},
    "flock": {"-w", "--timeout", "-E"},
}
SHELLS = {"sh", "bash", "dash"}
PYTHONS = {"python3", "python"}
OPERATORS = ("&&", "||", ";;&", ";;", ";&", "|&", "&", "|", ";", "(", ")")
REDIRECTIONS = ("<<<", "<<-", "<<", "&>>", "&>", ">>", "<&", ">&", "<>", ">|", "<", ">")


class Word:
    """One shell word: its text with the quotes taken away (expansions kept as written) and
    whether it is literal (holds no expansion)."""

    def __init__(self, raw, text, literal):
        self.raw, self.text, self.literal = raw, text, literal

    def __repr__(self):
        return f"Word({self.text!r})"


class Command:
    def __init__(self):
        self.words = []
        self.heredocs = []  # (delimiter, body) of each here-document given to it


class Script:
    def __init__(self):
        self.commands, self.probed, self.named, self.python = set(), set(), set(), []


class Reader:
    def __init__(self, text, script):
        self.s = text.replace("\\\n", "")
        self.i = 0
        self.script = script
        self.pending = []  # here-documents to read at the next newline: (delimiter, strip, command)
        self.simple = []  # every simple command read, here and in substitutions

    # --- characters -------------------------------------------------------------------------
    def peek(self, n=0):
        j = self.i + n
        return self.s[j] if j < len(self.s) else ""

    def starts(self, text):
        return self.s.startswith(text, self.i)

    def skip_blanks(self):
        while self.peek() in (" ", "\t"):
            self.i += 1

    def read_heredocs(self):
        """At a newline: the bodies of the here-documents started on the line."""
        for delimiter, strip, command in self.pending:
            body = []
            while self.i < len(self.s):
                end = self.s.find("\n", self.i)
                end = len(self.s) if end < 0 else end
                line = self.s[self.i:end]
                self.i = end + 1
                if (line.lstrip("\t") if strip else line) == delimiter:
                    break
                body.append(line)
            command.heredocs.append((delimiter, "\n".join(body)))
        self.pending = []

    # --- nested parts -----------------------------------------------------------------------
    def nested_list(self):
        """After `$(`, `<(` or `>(`: a command list up to its `)`."""
        self.command_list(stop=")")
        if self.peek() == ")":
            self.i += 1

    def balanced(self, opening, closing):
        """Skips text up to the `closing` that matches an `opening` already read, over quotes
        and nested substitutions; returns the text between."""
        depth, start = 1, self.i
        inner_open, inner_close = ("{", "}") if opening == "${" else ("(", ")")
        while self.i < len(self.s):
            c = self.peek()
            if c == "\\":
                self.i += 2
            elif c == "#" and opening != "${" and self.s[self.i - 1] in " \t\n":  # a comment
                end = self.s.find("\n", self.i)
                self.i = len(self.s) if end < 0 else end
            elif c == "'" and opening != "((":
                end = self.s.find("'", self.i + 1)
                self.i = len(self.s) if end < 0 else end + 1
            elif c == '"' and opening != "((":
                self.i += 1
                self.double_quoted()
            elif self.starts("$(") and not self.starts("$(("):
                self.i += 2
                self.nested_list()
            elif self.starts(closing) and depth == 1:
                text = self.s[start:self.i]
                self.i += len(closing)
                return text
            elif c == inner_open:
                depth += 1
                self.i += 1
            elif c == inner_close:
                depth -= 1
                self.i += 1
            else:
                self.i += 1
        return self.s[start:]

    def dollar(self):
        """After `$`: an expansion; returns its text as written."""
        start = self.i - 1
        if self.starts("(("):
            self.i += 2
            self.balanced("((", "))")
        elif self.starts("("):
            self.i += 1
            self.nested_list()
        elif self.starts("{"):
            self.i += 1
            self.balanced("${", "}")
        elif self.starts("'"):
            end = self.s.find("'", self.i + 1)
            self.i = len(self.s) if end < 0 else end + 1
        else:
            match = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|[0-9@*#?$!-]").match(self.s, self.i)
            if match:
                self.i = match.end()
        return self.s[start:self.i]

    def backquoted(self):
        """After a backquote: the command list up to the closing one."""
        start = self.i
        while self.i < len(self.s) and self.peek() != "`":
            self.i += 2 if self.peek() == "\\" else 1
        inner = self.s[start:self.i].replace("\\`", "`").replace("\\\\", "\\")
        self.i += 1
        self.simple += read_commands(inner, self.script)
        return "`" + inner + "`"

    def double_quoted(self):
        """After `"`: the quoted text with its backslashes taken away, up to the closing quote;
        returns (text, literal)."""
        out, literal = [], True
        while self.i < len(self.s):
            c = self.peek()
            if c == '"':
                self.i += 1
                break
            if c == "\\" and self.peek(1) in '$`"\\':
                out.append(self.peek(1))
                self.i += 2
            elif c == "$" and (self.peek(1).isalnum() or self.peek(1) in "_({@*#?$!-"):
                self.i += 1
                out.append(self.dollar())
                literal = False
            elif c == "`":
                self.i += 1
                out.append(self.backquoted())
                literal = False
            else:
                out.append(c)
                self.i += 1
        return "".join(out), literal

    # --- words and operators ----------------------------------------------------------------
    def word(self, test=False):
        """A word from here: quoted and unquoted parts and expansions up to an unquoted blank
        or operator (inside [[ ]], parentheses, `<`, `>`, `|` and `&` belong to words)."""
        start, out, literal = self.i, [], True
        while self.i < len(self.s):
            c = self.peek()
            if c in " \t\n":
                break
            if not test and (c in ";&|()<>"):
                # An array assignment: name=( ... ) is one word.
                if c == "(" and out and ASSIGNMENT.match("".join(out)) and "".join(out).endswith("="):
                    self.i += 1
                    inner = self.balanced("(", ")")
                    out.append("(" + inner + ")")
                    literal = False
                    continue
                # Extended patterns @( ... ) and friends.
                if c == "(" and out and out[-1] in "@?*+!" and self.i > start:
                    self.i += 1
                    out.append("(" + self.balanced("(", ")") + ")")
                    continue
                break
            if c == "\\":
                out.append(self.peek(1))
                self.i += 2
            elif c == "'":
                end = self.s.find("'", self.i + 1)
                end = len(self.s) if end < 0 else end
                out.append(self.s[self.i + 1:end])
                self.i = end + 1
            elif c == '"':
                self.i += 1
                text, plain = self.double_quoted()
                out.append(text)
                literal = literal and plain
            elif c == "$" and self.peek(1) == "'":
                self.i += 1
                out.append(self.dollar()[2:-1])
            elif c == "$" and (self.peek(1).isalnum() or self.peek(1) in "_({@*#?$!-"):
                self.i += 1
                out.append(self.dollar())
                literal = False
            elif c == "`":
                self.i += 1
                out.append(self.backquoted())
                literal = False
            elif c in "<>" and self.peek(1) == "(":
                self.i += 2
                self.nested_list()
                out.append("<(...)")
                literal = False
            else:
                out.append(c)
                self.i += 1
        return Word(self.s[start:self.i], "".join(out), literal)

    def operator(self):
        for op in REDIRECTIONS:
            if self.starts(op) and not (op in ("<", ">") and self.peek(1) == "("):
                return "redirect", op
        for op in OPERATORS:
            if self.starts(op):
                return "op", op
        return None, None

    # --- command lists ----------------------------------------------------------------------
    def command_list(self, stop=None):
        """Reads commands up to the end of the text or, when stop is ")", the `)` that closes
        the substitution being read (left unread)."""
        command = Command()
        cases = 0  # nesting of case commands
        in_pattern = False  # reading a case pattern (up to its `)`)
        depth = 0  # open subshells and groups ( ... ) inside this list
        test = False  # inside [[ ... ]]

        def finish():
            nonlocal command
            if command.words or command.heredocs:
                self.simple.append(command)
            command = Command()

        while self.i < len(self.s):
            self.skip_blanks()
            c = self.peek()
            if c == "":
                break
            if c == "\n":
                self.i += 1
                if self.pending:
                    self.read_heredocs()
                if not test:
                    finish()
                continue
            if c == "#" and (self.i == 0 or self.s[self.i - 1] in " \t\n;&|()"):
                end = self.s.find("\n", self.i)
                self.i = len(self.s) if end < 0 else end
                continue
            if test:
                start = self.i
                word = self.word(test=True)
                if word.raw.startswith("]]"):  # the end, maybe with an operator after it
                    self.i = start + 2
                    test = False
                command.words.append(word)
                continue
            if in_pattern:
                kind, op = self.operator()
                if op == ")":
                    in_pattern = False
                    self.i += 1
                elif op in ("|", "("):
                    self.i += 1
                elif op is not None:
                    self.i += len(op)
                else:
                    word = self.word()
                    if word.raw == "esac":
                        cases -= 1
                        in_pattern = False
                    elif not word.raw:
                        self.i += 1
                continue
            if self.starts("((") and (all(w.raw in LEADING for w in command.words)
                                      or [w.raw for w in command.words] == ["for"]):
                self.i += 2
                self.balanced("((", "))")
                continue
            kind, op = self.operator()
            if kind == "redirect":
                self.i += len(op)
                self.skip_blanks()
                target = self.word()
                if op in ("<<", "<<-"):
                    delimiter = re.sub(r"[\"'\\]", "", target.raw)
                    self.pending.append((delimiter, op == "<<-", command))
                continue
            if kind == "op":
                if op == ")" and depth == 0 and stop == ")":
                    finish()
                    return
                self.i += len(op)
                if op == "(":
                    if command.words and self.peek() == ")":  # name () { ...: a function
                        self.i += 1
                        command = Command()
                        continue
                    depth += 1
                elif op == ")":
                    depth = max(0, depth - 1)
                finish()
                if op in (";;", ";&", ";;&") and cases > 0:
                    in_pattern = True
                continue
            # A file descriptor before a redirection (2>, 9>&1) belongs to it.
            match = re.compile(r"[0-9]+(?=[<>])").match(self.s, self.i)
            if match:
                self.i = match.end()
                continue
            word = self.word()
            if not word.raw:
                self.i += 1
                continue
            if word.raw == "esac" and cases > 0 and all(w.raw in LEADING for w in command.words):
                cases -= 1
            command.words.append(word)
            words = [w.raw for w in command.words]
            first = next((w for w in words if w not in LEADING and not ASSIGNMENT.match(w)), None)
            if first == "[[" and len(words) == words.index("[[") + 1:
                test = True
            if first == "case" and word.raw == "in" and words.count("in") == 1:
                cases += 1
                in_pattern = True
                finish()
        finish()


def read_commands(text, script):
    reader = Reader(text, script)
    reader.command_list()
    for command in reader.simple:
        command_words(command, script)
    return reader.simple


def command_words(command, script):
    """Records what one simple command runs."""
    # A here-document ended by PY holds Python, wherever it goes (a file run later).
    script.python.extend(body for delimiter, body in command.heredocs if delimiter == "PY")
    words = list(command.words)
    # Leading reserved words and assignments.
    while words and (words[0].raw in LEADING or ASSIGNMENT.match(words[0].raw)):
        words.pop(0)
    if not words:
        return
    head = words[0]
    if head.raw in ("for", "select"):
        if len(words) > 2 and words[1].raw == "tool" and words[2].raw == "in":
            script.named.update(w.text for w in words[3:] if w.literal)
        return
    if head.raw in ("case", "function", "[[", "[", "test", "local", "declare", "export", "readonly",
                    "typeset", "unset", "echo", "printf", "read", "return", "exit", "shift", "wait",
                    "kill", "cd", "pushd", "popd", "source", ".", "set", "shopt", "mapfile",
                    "readarray", "let"):
        return
    if head.raw == "need_tools":
        script.named.update(w.text for w in words[1:] if w.literal)
        return
    if head.raw == "trap":
        if len(words) > 1 and words[1].text not in ("-", "") and not words[1].text.startswith("-"):
            read_commands(words[1].text, script)
        return
    if head.raw == "eval":
        read_commands(" ".join(w.text for w in words[1:]), script)
        return
    if head.raw == "command" and len(words) > 2 and words[1].raw in ("-v", "-V"):
        script.probed.update(w.text for w in words[2:] if w.literal)
        return
    run(words, command, script)


def run(words, command, script):
    """words[0] runs, given the rest."""
    head = words[0]
    if not head.literal:
        return
    name = head.text
    script.commands.add(name)
    if name in RUNNERS:
        rest, with_value = words[1:], RUNNER_OPTIONS_WITH_VALUE.get(name, set())
        while rest:
            text = rest[0].text
            if text == "--":
                rest.pop(0)
                break
            if text.startswith("-") and len(text) > 1:
                rest.pop(0)
                if text in with_value and rest:
                    rest.pop(0)
            elif name == "env" and ASSIGNMENT.match(rest[0].raw):
                rest.pop(0)
            else:
                break
        rest = rest[RUNNERS[name]:]
        if rest:
            run(rest, command, script)
        return
    base = name.rsplit("/", 1)[-1]
    arguments = [w.text for w in words[1:]]
    if base in SHELLS and "-c" in arguments:
        at = arguments.index("-c") + 1
        if at < len(arguments):
            read_commands(arguments[at], script)
    elif base in PYTHONS:
        if "-c" in arguments:
            at = arguments.index("-c") + 1
            if at < len(arguments):
                script.python.append(arguments[at])
        elif not arguments or arguments[0] == "-":
            script.python.extend(body for delimiter, body in command.heredocs if delimiter != "PY")


def read_script(text):
    script = Script()
    read_commands(text, script)
    return script


def python_imports(source):
    """The top-level module names a Python source imports (read with the ast module when it
    parses, else line by line)."""
    import ast
    try:
        tree = ast.parse(source)
    except SyntaxError:
        found = set()
        for statement in re.split(r"[;\n]", source):
            match = re.match(r"\s*import\s+([\w., ]+)", statement)
            if match:
                found |= {part.strip().split(".")[0] for part in match.group(1).split(",") if part.strip()}
            match = re.match(r"\s*from\s+(\w+)", statement)
            if match:
                found.add(match.group(1))
        return {name.split()[0] for name in found if name}
    found = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            found |= {alias.name.split(".")[0] for alias in node.names}
        elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
            found.add(node.module.split(".")[0])
    return found
