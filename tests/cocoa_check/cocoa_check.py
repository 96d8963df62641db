#!/usr/bin/env python3
"""Type-checks the Cocoa backend on Linux, against GNUstep's headers and our own
declarations of what GNUstep lacks (declarations/). Nothing is linked or run:
clang checks syntax, types, selectors and protocol method signatures.

  cocoa_check.py typecheck FILE.mm      the file must compile without a warning
  cocoa_check.py availability FILE.mm   the file must compile, as for macOS at the deployment
                                        target of each slice of the program, without a use of
                                        API newer than the target outside its guard, nor of API
                                        deprecated at the target; a use of API deprecated later
                                        must lie in the else-branch of the guard of its
                                        replacement (see check_deprecated_uses)
  cocoa_check.py ast FILE.mm            from clang's AST of the file: every method of an
                                        @implementation is declared (on the class, a superclass
                                        or category, or an adopted protocol) or sent to self;
                                        every completion or decision handler is called once on
                                        every path; the behaviour lints (behaviour_lints)
  cocoa_check.py frameworks [CMAKELISTS] every framework the backend calls is linked by name
  cocoa_check.py uses FILE...           every declaration of ours must be used by these
                                        sources (.mm files are compiled, headers read)
  cocoa_check.py rejects FIXTURE.mm     the fixture must fail with exactly one error,
                                        the one its "// expect: REGEX" line names (its
                                        "// check: availability" line picks that check)
  cocoa_check.py refuses-apple          our declarations refuse to be read for macOS

The slices of the program and their deployment targets come from the
environment, as CMake computes them: MORVEL_MACOS_SLICES="x86_64=10.15,arm64=11.0".
So does the backend's include path, that of the libraries it links (the layer
roots of the seam and of util/, and what they use), separated by ":":
MORVEL_COCOA_INCLUDE_DIRS. The backend sees what the build lets it see, and
nothing of the layers above it.
"""
import difflib
import functools
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DECLARATIONS = os.path.join(HERE, "declarations")
SOURCE_ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "src"))
GNUSTEP_HEADERS = os.environ.get("MORVEL_GNUSTEP_HEADERS", "/usr/include/GNUstep")
CLANG = os.environ.get("MORVEL_CLANGXX", "clang++")

# The warnings of the check. -Wmethod-signatures catches a protocol method
# implemented with a wrong parameter type, -Wundeclared-selector a misspelled
# action; the rest are the project's own (as clang spells them).
WARNINGS = [
    "-Wall", "-Wextra", "-Werror", "-Wmethod-signatures", "-Wundeclared-selector",
    "-Wpedantic", "-Wshadow", "-Wconversion", "-Wno-sign-conversion", "-Wnon-virtual-dtor",
    "-Wold-style-cast", "-Woverloaded-virtual", "-Wno-missing-field-initializers",
    # As the Mac build asks; clang runs this analysis for Objective-C only, so
    # for these Objective-C++ sources the "ast" check's own one does the work.
    "-Wcompletion-handler",
]


def gcc_objc_headers():
    """GCC's Objective-C runtime headers, read after ours (Debian has no libobjc2)."""
    gcc = shutil.which("gcc")
    if gcc is None:
        return None
    out = subprocess.run([gcc, "-print-file-name=include"], capture_output=True, text=True)
    return out.stdout.strip() or None


def backend_include_dirs():
    """The backend's include path, without the folders clang searches anyway
    (a library's headers in /usr/include), as CMake leaves them out of its
    command lines."""
    text = os.environ.get("MORVEL_COCOA_INCLUDE_DIRS", "")
    if not text:
        sys.exit("cocoa_check: MORVEL_COCOA_INCLUDE_DIRS names no folder (CMake sets it: the backend's include path)")
    implicit = set(linux_include_dirs())
    return [d for d in text.split(os.pathsep) if d and os.path.normpath(d) not in implicit]


def clang_command(source, extra=()):
    if shutil.which(CLANG) is None:
        sys.exit(f"cocoa_check: {CLANG} not found (scripts/install-deps installs clang)")
    if not os.path.isdir(os.path.join(GNUSTEP_HEADERS, "AppKit")):
        sys.exit(f"cocoa_check: no GNUstep headers in {GNUSTEP_HEADERS} "
                 "(scripts/install-deps installs libgnustep-gui-dev)")
    command = [
        CLANG, "-std=c++20", "-x", "objective-c++", "-fsyntax-only",
        "-fobjc-runtime=gnustep-2.0", "-fobjc-arc", "-fblocks",
        "-DGNUSTEP", "-DGNUSTEP_BASE_LIBRARY=1", "-DGNU_GUI_LIBRARY=1", "-DGNU_RUNTIME=1",
        "-I", DECLARATIONS, "-isystem", GNUSTEP_HEADERS,
    ]
    gcc_headers = gcc_objc_headers()
    if gcc_headers:
        command += ["-idirafter", gcc_headers]
    command += ["-include", "morvel_gnustep_prefix.h", "-fno-color-diagnostics"]
    for folder in backend_include_dirs():
        command += ["-I", folder]
    command += WARNINGS + list(extra) + [source]
    return command


def run(command):
    return subprocess.run(command, capture_output=True, text=True)


# ---------------------------------------------------------------- availability

def slices():
    """(architecture, deployment target) of each slice of the program."""
    text = os.environ.get("MORVEL_MACOS_SLICES", "")
    found = [tuple(part.split("=", 1)) for part in text.split(",") if "=" in part]
    if not found:
        sys.exit("cocoa_check: MORVEL_MACOS_SLICES names no slice (x86_64=10.15,arm64=11.0)")
    return found


@functools.cache
def linux_include_dirs():
    """The header search list of clang on Linux, to be kept when clang is told
    to compile for macOS (which would look for an SDK)."""
    result = run([CLANG, "-x", "c++", "-E", "-v", os.devnull, "-o", os.devnull])
    lines = result.stderr.splitlines()
    try:
        first = lines.index("#include <...> search starts here:") + 1
        last = lines.index("End of search list.")
    except ValueError:
        sys.exit("cocoa_check: cannot read clang's header search list")
    return [os.path.normpath(l.strip()) for l in lines[first:last]]


def availability_command(source, deployment_target, extra=()):
    """The type check's command, as for macOS `deployment_target`: our
    declarations carry their macOS versions as availability attributes
    (MORVEL_CHECK_AVAILABILITY), and clang rejects a use of API newer than the
    target outside `@available` or `API_AVAILABLE`, and a use of API
    deprecated at or before the target. The target is x86_64 whatever the
    slice (Debian's headers are x86_64's); what is available depends on the
    version alone. The Linux headers stay: macOS's predefined names that
    they would misread are taken back."""
    command = clang_command(source, list(extra) + [
        "-DMORVEL_CHECK_AVAILABILITY", "-Werror=unguarded-availability", "-Werror=unguarded-availability-new",
        "-Wdeprecated-declarations", "-Wdeprecated-implementations"])
    command.remove("-fobjc-runtime=gnustep-2.0")  # the Apple runtime of the target
    darwin = ["-target", f"x86_64-apple-macos{deployment_target}",
              "-U__APPLE__", "-U__MACH__", "-U__nonnull", "-U__nullable", "-U__null_unspecified",
              "-D_GNU_SOURCE", "-nostdinc", "-nostdinc++"]
    for folder in linux_include_dirs():
        darwin += ["-isystem", folder]
    return command[:1] + darwin + command[1:]


DEPRECATED_USE = re.compile(r"^(.*?):(\d+):(\d+): warning: '([^']+)' is deprecated: morvel-deprecated macOS ([\d.]+)")
AVAILABLE = re.compile(r"\s*@available\s*\(\s*macOS\s+([\d.]+)\s*,\s*\*\s*\)\s*")


def version(text):
    return tuple(int(p) for p in text.split("."))


def blank_comments_and_literals(text):
    """The text with comments and string and character literals blanked,
    every offset and line kept."""
    def blank(m):
        return re.sub(r"[^\n]", " ", m.group(0))
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', blank, text, flags=re.S)


def matching(text):
    """Each bracket's partner, by offset, for () and {}."""
    partner, stack = {}, []
    for i, c in enumerate(text):
        if c in "({":
            stack.append(i)
        elif c in ")}" and stack:
            j = stack.pop()
            partner[i], partner[j] = j, i
    return partner


def else_guards(text, partner, at):
    """The versions X of every `if (@available(macOS X, *)) { ... } else { ... }`
    whose else-branch holds offset `at`."""
    found = []
    for start in sorted((o for o, c in partner.items() if text[o] == "{" and o < at < c), reverse=True):
        before = text[:start].rstrip()
        if not re.search(r"(^|[^\w])else$", before):
            continue
        before = before[:-4].rstrip()
        if not before.endswith("}") or len(before) - 1 not in partner:
            continue
        head = text[:partner[len(before) - 1]].rstrip()
        if not head.endswith(")") or len(head) - 1 not in partner:
            continue
        condition = text[partner[len(head) - 1] + 1:len(head) - 1]
        m = AVAILABLE.fullmatch(condition)
        if m and re.search(r"(^|[^\w])if$", text[:partner[len(head) - 1]].rstrip()):
            found.append(version(m.group(1)))
    return found


def mentions_deprecated(source):
    """Whether the source, or a header of the backend, names any declaration
    of ours that is marked deprecated (else there is nothing to place)."""
    names = set()
    for header in our_headers():
        for _, _, text in declarations(header):
            if "MORVEL_DEPRECATED" in text:
                names.add(name_of(text)[1].split(":")[0])
    backend = os.path.join(SOURCE_ROOT, "shell", "platform", "cocoa")
    paths = [source] + [os.path.join(backend, n) for n in os.listdir(backend) if n.endswith(".hpp")]
    text = stripped_sources(paths)
    return any(re.search(r"\b" + re.escape(n) + r"\b", text) for n in names)


def check_deprecated_uses(source):
    """A use of API that our declarations mark deprecated in macOS V must lie
    in the else-branch of `if (@available(macOS X, *)) {...} else {...}` with
    X <= V: it runs only where the replacement, guarded by that check, cannot.
    (That it is compiled only into slices whose deployment target is below V
    is clang's part, at each slice's target.) Returns errors as clang words
    them."""
    if not mentions_deprecated(source):
        return []
    result = run(clang_command(source, ["-DMORVEL_REPORT_USES", "-Wno-error", "-Wdeprecated-declarations"]))
    if result.returncode != 0:
        return [l for l in result.stderr.splitlines() if ": error: " in l] or [f"{source}: does not compile"]
    errors, texts = [], {}
    for line in result.stderr.splitlines():
        m = DEPRECATED_USE.match(line)
        if not m:
            continue
        path, row, column, name, deprecated = m.groups()
        if path not in texts:
            with open(path) as f:
                raw = f.read()
            text = blank_comments_and_literals(raw)
            texts[path] = (text, matching(text), raw.split("\n"))
        text, partner, lines = texts[path]
        at = sum(len(l) + 1 for l in lines[:int(row) - 1]) + int(column) - 1
        if not any(x <= version(deprecated) for x in else_guards(text, partner, at)):
            errors.append(f"{path}:{row}:{column}: error: '{name}' is deprecated in macOS {deprecated}: use it only "
                          f"in the else-branch of 'if (@available(macOS X, *))' for its replacement, with X at most "
                          f"{deprecated}")
    return errors


def availability_errors(source):
    """The errors of the first slice that rejects the source, else those of
    the placement of deprecated uses."""
    for architecture, target in slices():
        result = run(availability_command(source, target))
        errors = [f"{l} [{architecture} slice, macOS {target}]" for l in result.stderr.splitlines() if ": error: " in l]
        if result.returncode != 0 or errors:
            return errors or [f"{source}: failed for the {architecture} slice:\n{result.stderr}"], result.stderr
    errors = check_deprecated_uses(source)
    return errors, "\n".join(errors)


def availability(files):
    failed = False
    for source in files:
        errors, output = availability_errors(source)
        if errors:
            sys.stdout.write(output + ("\n" if output and not output.endswith("\n") else ""))
            print(f"FAILED: {source}")
            failed = True
        else:
            print(f"ok: {source} (" + ", ".join(f"{a} macOS {t}" for a, t in slices()) + ")")
    return 1 if failed else 0


def typecheck(files):
    failed = False
    for source in files:
        result = run(clang_command(source))
        sys.stdout.write(result.stdout + result.stderr)
        if result.returncode != 0 or result.stderr.strip():
            print(f"FAILED: {source}")
            failed = True
        else:
            print(f"ok: {source}")
    return 1 if failed else 0


# ---------------------------------------------------------------- declarations in use

SINCE = re.compile(r"MORVEL_(SINCE|DEPRECATED)\(")
PREFIX_ONLY = re.compile(r"^\s*MORVEL_SINCE\([^)]*\)\s*$")
ENUM_END = re.compile(r"^\s*}\s*MORVEL_SINCE\([^)]*\)\s*;\s*$")
ENUM_START = re.compile(r"typedef\s+NS_(?:ENUM|OPTIONS)\s*\(\s*\w+\s*,\s*(\w+)\s*\)")


def is_boundary(line):
    s = line.strip()
    return (not s or s.startswith("//") or s.startswith("#") or s.startswith("@")
            or s.endswith(";") or s.endswith("{") or s.endswith(",") or s.endswith("}"))


def declarations(path):
    """(first line, last line, text) of each of our declarations in one header.
    A declaration ends on the line of its MORVEL_SINCE (or MORVEL_DEPRECATED);
    one whose MORVEL_SINCE stands alone on a line (a class or protocol) is that
    line and the next; one after the closing brace of an enumeration is the
    enumeration type."""
    with open(path) as f:
        lines = f.read().split("\n")
    found = []
    for index, line in enumerate(lines):
        if not SINCE.search(line) or line.strip().startswith("//") or line.strip().startswith("#define"):
            continue
        number = index + 1
        if PREFIX_ONLY.match(line):
            found.append((number, number + 1, lines[index + 1].strip()))
            continue
        if ENUM_END.match(line):
            first = index
            while first > 0 and not ENUM_START.search(lines[first]):
                first -= 1
            m = ENUM_START.search(lines[first])
            if m:
                found.append((first + 1, number, "enum " + m.group(1)))
                continue
        # Back to the line after the previous declaration; a comma that ends a
        # line inside parentheses (a block's parameters) is no boundary.
        first = index
        open_parens = lines[index].count(")") - lines[index].count("(")
        while first > 0:
            before = lines[first - 1]
            if is_boundary(before) and not (open_parens > 0 and before.strip().endswith(",")):
                break
            first -= 1
            open_parens += before.count(")") - before.count("(")
        found.append((first + 1, number, " ".join(l.strip() for l in lines[first:index + 1])))
    return found


def our_headers():
    for folder, _, names in os.walk(DECLARATIONS):
        for name in names:
            if name.endswith(".h"):
                yield os.path.join(folder, name)


NOTE = re.compile(r"^(.*?):(\d+):\d+: note: (.* has been explicitly marked deprecated here|method .* declared here)")
IDENT = r"[A-Za-z_][A-Za-z0-9_]*"


def name_of(text):
    """What the backend would write to use a declaration: ("method", selector),
    ("property", name) or ("name", identifier)."""
    text = re.sub(r"MORVEL_(SINCE|DEPRECATED)\([^)]*\)", "", text).strip()
    m = re.match(r"enum (" + IDENT + r")$", text)
    if m:
        return "name", m.group(1)
    if text.startswith(("-", "+")):
        body = re.sub(r"\([^()]*(\([^()]*\)[^()]*)*\)", " ", text[1:])  # drop the types
        pieces = re.findall(IDENT + r"\s*:", body)
        if pieces:
            return "method", "".join(p.replace(" ", "") for p in pieces)
        return "method", re.match(r"\s*(" + IDENT + ")", body).group(1)
    m = re.match(r"@(?:interface|protocol)\s+(" + IDENT + ")", text)
    if m:
        return "name", m.group(1)
    if text.startswith("@property"):
        return "property", re.findall(IDENT, text.split(";")[0])[-1]
    m = re.search(r"\(\s*\^\s*(" + IDENT + r")\s*\)", text)  # a block typedef
    if m:
        return "name", m.group(1)
    m = re.search(r"(" + IDENT + r")\s*\(", text)  # a function
    if m and not text.startswith("typedef"):
        return "name", m.group(1)
    return "name", re.findall(IDENT, re.split(r"[=;,]", text)[0])[-1]


def stripped_sources(files):
    text = ""
    for path in files:
        with open(path) as f:
            source = f.read()
        source = re.sub(r"//[^\n]*|/\*.*?\*/", " ", source, flags=re.S)
        source = re.sub(r'"(\\.|[^"\\])*"', '""', source)
        text += source + "\n"
    return text


def written_in(kind, name, sources):
    """Whether the backend's sources write the name: call, implement or name it."""
    if kind == "method":
        pieces = [p + ":" for p in name.split(":") if p] if ":" in name else [name]
        if re.search(r"@selector\(\s*" + re.escape(name) + r"\s*\)", sources):
            return True
        if ":" not in name:
            return re.search(r"\b" + re.escape(name) + r"\s*[\];{]", sources) is not None
        pattern = r"[^;{}]*?".join(r"\b" + re.escape(p[:-1]) + r"\s*:" for p in pieces)
        return re.search(r"\b" + pattern, sources) is not None
    if kind == "property":
        setter = "set" + name[0].upper() + name[1:]
        return re.search(r"\.\s*" + name + r"\b|\b" + name + r"\s*\]|\b" + setter + r"\s*:",
                         sources) is not None
    return re.search(r"\b" + re.escape(name) + r"\b", sources) is not None


def uses(files):
    """A declaration is used when clang reports a use of it (in the usage build
    every declaration of ours is marked deprecated, so clang names each use
    with a note at its place), or when the sources write it: methods of
    delegate protocols are implemented, not called, and uses inside them are
    not reported."""
    used = set()
    for source in [f for f in files if f.endswith(".mm")]:
        result = run(clang_command(source, ["-DMORVEL_REPORT_USES", "-Wno-error", "-Wdeprecated-declarations",
                                            "-Wdeprecated-implementations"]))
        if result.returncode != 0:
            sys.stdout.write(result.stderr)
            print(f"FAILED: {source} does not compile")
            return 1
        for line in result.stderr.splitlines():
            m = NOTE.match(line)
            if m:
                used.add((os.path.realpath(m.group(1)), int(m.group(2))))
    sources = stripped_sources(files)
    pending = []  # (where, kind, name, text) of declarations not yet seen in use
    in_use = []   # texts of declarations in use
    for header in sorted(our_headers()):
        real = os.path.realpath(header)
        for first, last, text in declarations(header):
            kind, name = name_of(text)
            if any(f == real and first <= n <= last for f, n in used) or written_in(kind, name, sources):
                in_use.append(text)
            else:
                pending.append((f"{os.path.relpath(header, HERE)}:{first}", kind, name, text))
    total = len(pending) + len(in_use)
    # A type that the backend reaches only through a declaration in use (the
    # class of a property it reads) is in use too.
    changed = True
    while changed:
        changed = False
        for entry in list(pending):
            if entry[1] == "name" and any(re.search(r"\b" + re.escape(entry[2]) + r"\b", t) for t in in_use):
                pending.remove(entry)
                in_use.append(entry[3])
                changed = True
    unused = [f"{where}: {name}" for where, _, name, _ in pending]
    if unused:
        print("Declarations that the backend does not use (remove them, or use them):")
        for entry in unused:
            print("  " + entry)
        return 1
    print(f"ok: all {total} declarations are used")
    return 0


# ---------------------------------------------------------------- clang's AST

class Node:
    __slots__ = ("kind", "text", "children", "file", "line")

    def __init__(self, kind, text, file, line):
        self.kind, self.text, self.children, self.file, self.line = kind, text, [], file, line

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def quoted(self):
        """The first quoted text of the node (a name or a type)."""
        m = re.search(r"'([^']*)'", self.text)
        return m.group(1) if m else None

    def address(self):
        m = re.match(r"\s*(0x[0-9a-f]+)", self.text)
        return m.group(1) if m else None


LOCATION = re.compile(r"\bline:(\d+):\d+|\bcol:\d+|([^\s<>,']+?):(\d+):\d+")
# Declarations kept whatever file they are in: what the methods of an
# implementation may be declared by.
INTERFACE_KINDS = {"ObjCInterfaceDecl", "ObjCCategoryDecl", "ObjCProtocolDecl"}


# What else sdk_check.py reads from the headers: functions, constants, types.
HEADER_KINDS = {"FunctionDecl", "VarDecl", "TypedefDecl", "EnumDecl"}


def ast_of(source, command=None, keep_headers=False):
    """The top-level declarations of clang's AST of `source` (as the type
    check compiles it, or as `command` does) that the AST checks read: every
    Objective-C interface, category and protocol (with `keep_headers`, every
    function, constant and type too), and everything declared in the source."""
    main = os.path.realpath(source)
    kept = INTERFACE_KINDS | (HEADER_KINDS if keep_headers else set())
    with tempfile.TemporaryFile(mode="w+") as out:
        result = subprocess.run(command or clang_command(source, ["-Xclang", "-ast-dump"]), stdout=out,
                                stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            sys.stdout.write(result.stderr)
            sys.exit(f"FAILED: {source} does not compile")
        out.seek(0)
        top, stack = [], []
        current_file, current_line, real = None, 0, {}
        for raw in out:
            depth = 0
            while depth < len(raw) and raw[depth] in "|`- ":
                depth += 1
            if depth == 0:
                continue  # the translation unit
            level = depth // 2
            body = raw[depth:].rstrip("\n")
            kind, _, text = body.partition(" ")
            node_file, node_line = None, None
            for m in LOCATION.finditer(text.split("'", 1)[0]):
                if m.group(2):
                    current_file, current_line = m.group(2), int(m.group(3))
                elif m.group(1):
                    current_line = int(m.group(1))
                if node_file is None:
                    node_file, node_line = current_file, current_line
            while stack and stack[-1][0] >= level:
                stack.pop()
            parent = stack[-1][1] if stack else None
            if parent is None:
                if level != 1 and not (level == 2 and top and top[-1].kind == "LinkageSpecDecl"):
                    continue
                if node_file not in real:
                    real[node_file] = os.path.realpath(node_file) if node_file else None
                if kind not in kept and real[node_file] != main and kind != "LinkageSpecDecl":
                    continue
                node = Node(kind, text, node_file, node_line)
                top.append(node)
            else:
                node = Node(kind, text, node_file or parent.file, node_line or parent.line)
                parent.children.append(node)
            stack.append((level, node))
    found = []
    for node in top:
        found.extend(node.children if node.kind == "LinkageSpecDecl" else [node])
    return [n for n in found if n.kind in kept or os.path.realpath(n.file or "") == main]


METHOD = re.compile(r"\s([-+]) (\S+) '")


def method_of(node):
    """("-" or "+", selector) of an ObjCMethodDecl."""
    m = METHOD.search(node.text)
    return (m.group(1), m.group(2)) if m else None


def last_name(node):
    return node.text.split("'", 1)[0].split()[-1] if node.text.split("'", 1)[0].split() else ""


class Declarations:
    """What the interfaces, categories and protocols of a translation unit declare."""

    def __init__(self, nodes):
        self.methods, self.superclass, self.protocols = {}, {}, {}
        self.categories = {}
        self.protocol_methods, self.protocol_parents = {}, {}
        for node in nodes:
            methods = {method_of(c) for c in node.children if c.kind == "ObjCMethodDecl"} - {None}
            adopted = {c.quoted() for c in node.children if c.kind == "ObjCProtocol"}
            if node.kind == "ObjCInterfaceDecl":
                name = last_name(node)
                self.methods.setdefault(name, set()).update(methods)
                self.protocols.setdefault(name, set()).update(adopted)
                for c in node.children:
                    if c.kind == "super":
                        self.superclass[name] = c.quoted()
            elif node.kind == "ObjCCategoryDecl":
                owner = next((c.quoted() for c in node.children if c.kind == "ObjCInterface"), None)
                self.categories.setdefault(owner, []).append((methods, adopted))
            elif node.kind == "ObjCProtocolDecl":
                name = last_name(node)
                self.protocol_methods.setdefault(name, set()).update(methods)
                self.protocol_parents.setdefault(name, set()).update(adopted)

    def lineage(self, name):
        seen = []
        while name and name not in seen:
            seen.append(name)
            name = self.superclass.get(name)
        return seen

    def is_a(self, name, ancestor):
        return ancestor in self.lineage(name)

    def declared(self, name):
        """Every method the class declares: its own and its superclasses', their
        categories', and those of every protocol they adopt; with the protocols."""
        methods, protocols = set(), set()
        for cls in self.lineage(name):
            methods |= self.methods.get(cls, set())
            protocols |= self.protocols.get(cls, set())
            for category_methods, adopted in self.categories.get(cls, []):
                methods |= category_methods
                protocols |= adopted
        pending, seen = list(protocols), set()
        while pending:
            protocol = pending.pop()
            if protocol in seen:
                continue
            seen.add(protocol)
            methods |= self.protocol_methods.get(protocol, set())
            pending.extend(self.protocol_parents.get(protocol, set()))
        return methods, seen


def receiver_of(message):
    """The receiver's expression of an ObjCMessageExpr sent to an instance."""
    if " class='" in message.text or " super " in message.text or not message.children:
        return None
    return message.children[0]


def innermost(node):
    while node.kind in ("ImplicitCastExpr", "ParenExpr", "OpaqueValueExpr", "ExprWithCleanups") and node.children:
        node = node.children[0]
    return node


def is_self(node):
    node = innermost(node) if node is not None else None
    return node is not None and node.kind == "DeclRefExpr" and "ImplicitParam" in node.text and "'self'" in node.text


def receiver_class(node):
    """The class of a receiver expression, from its type ('MorvelWindow *')."""
    if node is None:
        return None
    m = re.search(r"'(?:const )?(\w+) \*", node.text)
    return m.group(1) if m else None


def selector_of_message(message):
    m = re.search(r"selector=(\S+)", message.text)
    return m.group(1) if m else None


def undeclared_methods(source, nodes, declarations):
    """Every method implemented in an @implementation of the source must be
    declared: on the class, a superclass or one of their categories, or in a
    protocol one of them adopts; or be a private helper the source sends to
    self. Anything else is never called by its caller: a misspelled optional
    delegate method compiles anywhere and is simply never called."""
    sent_to_self = set()
    for node in nodes:
        for n in node.walk():
            if n.kind == "ObjCMessageExpr" and is_self(receiver_of(n)):
                sent_to_self.add(selector_of_message(n))
    errors = []
    for node in nodes:
        if node.kind not in ("ObjCImplementationDecl", "ObjCCategoryImplDecl"):
            continue
        name = next((c.quoted() for c in node.children if c.kind == "ObjCInterface"), last_name(node))
        methods, protocols = declared(declarations, name)
        for method in (c for c in node.children if c.kind == "ObjCMethodDecl" and " implicit " not in c.text):
            kind, selector = method_of(method)
            if (kind, selector) in methods or (kind == "-" and selector in sent_to_self):
                continue
            near = difflib.get_close_matches(selector, sorted(s for k, s in methods if k == kind), n=1, cutoff=0.8)
            hint = f"; did you mean '{near[0]}'?" if near else ""
            adopted = ", ".join(sorted(protocols)) or "none"
            errors.append(f"{method.file}:{method.line}: error: '{kind}[{name} {selector}]' is declared nowhere: not "
                          f"on {name}, its superclasses or their categories, nor in a protocol they adopt ({adopted}), "
                          f"and the file never sends it to self, so nothing calls it{hint}")
    return errors


def declared(declarations, name):
    return declarations.declared(name)


# Block parameters that must be called exactly once: those of a method marked
# swift_async (WK_SWIFT_ASYNC, as Apple's headers mark WebKit's decision
# handlers), those marked called_once, and those named as completion handlers
# by the convention clang's -Wcompletion-handler knows.
CONVENTIONAL = re.compile(r"^(with)?[cC]ompletion(Handler|Block)?$|CompletionHandler$")


def called_once_parameters(method):
    parameters = [c for c in method.children if c.kind == "ParmVarDecl"]
    marked = set()
    for c in method.children:
        m = re.search(r"SwiftAsyncAttr .*?(?:NotSwiftPrivate|SwiftPrivate) (\d+)$", c.kind + " " + c.text)
        if m and 0 < int(m.group(1)) <= len(parameters):
            marked.add(int(m.group(1)) - 1)
    found = []
    for index, p in enumerate(parameters):
        words = p.text.split("'", 1)[0].split()
        name = words[-1] if words else ""
        is_block = "(^" in (p.quoted() or "")
        if index in marked or any(c.kind == "CalledOnceAttr" for c in p.children) or \
                (is_block and CONVENTIONAL.search(name)):
            found.append((p.address(), name))
    return found


ESCAPED = 3  # a count past any: the handler went somewhere else (a block, an argument), which calls it


def calls(node, parameter, counts):
    """The counts of calls of `parameter` (a ParmVarDecl's address) after
    `node` runs from each count in `counts` (0, 1, 2 for more than one, or
    ESCAPED), and the counts with which paths return from within it."""
    kind = node.kind
    named = lambda n: n.kind == "DeclRefExpr" and f"ParmVar {parameter} " in n.text
    refers = any(named(n) for n in node.walk())
    if kind == "ReturnStmt":
        after, returned = sequence(node.children, parameter, counts)
        return set(), returned | after
    if kind == "CompoundStmt":
        return sequence(node.children, parameter, counts)
    if kind == "IfStmt":
        # Children: [an initialiser, a condition variable,] the condition, then, [else].
        parts = [c for c in node.children if c.kind not in ("DeclStmt", "VarDecl")]
        before = [c for c in node.children if c.kind in ("DeclStmt", "VarDecl")]
        after, returned = sequence(before + parts[:1], parameter, counts)
        then, r1 = calls(parts[1], parameter, after) if len(parts) > 1 else (after, set())
        otherwise, r2 = calls(parts[2], parameter, after) if len(parts) > 2 else (after, set())
        return then | otherwise, returned | r1 | r2
    if kind in ("ForStmt", "WhileStmt", "DoStmt", "ObjCForCollectionStmt", "CXXForRangeStmt"):
        # The body runs any number of times: none, once, or again.
        once, r1 = calls(node.children[-1], parameter, counts)
        twice, r2 = calls(node.children[-1], parameter, once)
        return counts | once | twice, r1 | r2
    if any(n.kind == "ReturnStmt" for n in node.walk()) and kind.endswith("Stmt"):
        # A statement this does not follow (switch, try, goto) that may return.
        return ({ESCAPED} if refers else counts), (set() if refers else counts)
    if not refers:
        return counts, set()
    if named(node) or kind in ("BlockExpr", "LambdaExpr"):
        return {ESCAPED}, set()  # handed on: whoever takes it calls it
    if kind == "ConditionalOperator" and len(node.children) == 3:
        after, returned = calls(node.children[0], parameter, counts)
        a, r1 = calls(node.children[1], parameter, after)
        b, r2 = calls(node.children[2], parameter, after)
        return a | b, returned | r1 | r2
    if kind == "BinaryOperator" and node.text.endswith(("'&&'", "'||'")):
        after, returned = calls(node.children[0], parameter, counts)
        right, r = calls(node.children[1], parameter, after)
        return after | right, returned | r
    if kind == "CallExpr" and node.children and named(innermost(node.children[0])):
        after, returned = sequence(node.children[1:], parameter, counts)
        return {c if c == ESCAPED else min(c + 1, 2) for c in after}, returned
    return sequence(node.children, parameter, counts)


def sequence(nodes, parameter, counts):
    returned = set()
    for node in nodes:
        counts, r = calls(node, parameter, counts)
        returned |= r
    return counts, returned


def uncalled_handlers(source, nodes):
    """A handler that must be called once is called exactly once on every path
    through the method. Clang's own analysis (-Wcompletion-handler) runs for
    Objective-C only, not Objective-C++, so the check follows the method's
    statements itself: a path that returns without calling the handler, or
    calls it twice, is an error. A handler handed on (to a block, a function)
    counts as called by whoever takes it."""
    errors = []
    for node in nodes:
        if node.kind not in ("ObjCImplementationDecl", "ObjCCategoryImplDecl"):
            continue
        name = next((c.quoted() for c in node.children if c.kind == "ObjCInterface"), last_name(node))
        for method in (c for c in node.children if c.kind == "ObjCMethodDecl"):
            body = next((c for c in method.children if c.kind == "CompoundStmt"), None)
            if body is None:
                continue
            kind, selector = method_of(method)
            for parameter, parameter_name in called_once_parameters(method):
                after, returned = calls(body, parameter, {0})
                ends = after | returned
                where = f"{method.file}:{method.line}: error: '{parameter_name}' of '{kind}[{name} {selector}]'"
                if 0 in ends:
                    errors.append(f"{where} is not called on every path: a path through the method returns "
                                  "without calling it")
                elif 2 in ends:
                    errors.append(f"{where} may be called more than once on a path through the method")
    return errors


# Messages that set a window's frame: AppKit holds none of them to the
# window's minimum and maximum.
WINDOW_SIZE_CHANGES = {"setFrame:display:", "setFrame:display:animate:", "setContentSize:"}
CLAMP_HELPER = "frame_within_limits"


def behaviour_lints(source, nodes, declarations):
    """What a pure function cannot hold: a window's frame is set only in the
    function that holds it to the window's limits (it calls
    appkit::frame_within_limits); the application is never activated with
    -[NSApplication activate], a request that macOS 14 and later may refuse."""
    errors = []
    functions = {"FunctionDecl", "CXXMethodDecl", "ObjCMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl"}

    def visit(node, function):
        if node.kind in functions and any(c.kind == "CompoundStmt" for c in node.children):
            function = node
        if node.kind == "ObjCMessageExpr":
            selector = selector_of_message(node)
            cls = receiver_class(receiver_of(node))
            if selector in WINDOW_SIZE_CHANGES and cls and declarations.is_a(cls, "NSWindow"):
                clamps = function is not None and any(
                    n.kind == "DeclRefExpr" and f"'{CLAMP_HELPER}'" in n.text for n in function.walk())
                if not clamps:
                    errors.append(f"{node.file}:{node.line}: error: '{selector}' sets a window's size outside the "
                                  f"function that holds it to the window's minimum and maximum (appkit::{CLAMP_HELPER}"
                                  "): AppKit enforces neither; use set_frame or set_content_size")
            if selector == "activate" and cls and declarations.is_a(cls, "NSApplication"):
                errors.append(f"{node.file}:{node.line}: error: '[NSApp activate]' is a request that macOS 14 and "
                              "later may refuse, leaving the window behind: activate through "
                              "activate_ignoring_other_apps (activateIgnoringOtherApps: below a macOS 14 target)")
        for child in node.children:
            visit(child, function)

    for node in nodes:
        visit(node, None)
    return errors


def ast_errors(source):
    nodes = ast_of(source)
    declarations = Declarations([n for n in nodes if n.kind in INTERFACE_KINDS])
    mine = [n for n in nodes if n.kind not in INTERFACE_KINDS or os.path.realpath(n.file or "") ==
            os.path.realpath(source)]
    return (undeclared_methods(source, mine, declarations) + uncalled_handlers(source, mine)
            + behaviour_lints(source, mine, declarations))


def ast_check(files):
    failed = False
    for source in files:
        errors = ast_errors(source)
        for error in errors:
            print(error)
        if errors:
            print(f"FAILED: {source}")
            failed = True
        else:
            print(f"ok: {source} (methods declared, handlers called once, behaviour lints)")
    return 1 if failed else 0


# ---------------------------------------------------------------- frameworks

# Folders of our declarations that are parts of the system library (linked
# by every program), not frameworks.
NOT_FRAMEWORKS = {"dispatch", "mach-o", "objc"}
BACKEND_CMAKE = os.path.join(SOURCE_ROOT, "shell", "platform", "cocoa", "CMakeLists.txt")


def frameworks_used():
    """The frameworks whose API the backend calls: AppKit and Foundation (what
    GNUstep declares and appkit_additions.h adds to), and each folder of our
    declarations named after a framework (every declaration is in use: the
    usage check sees to that)."""
    used = {"AppKit", "Foundation"}
    for name in os.listdir(DECLARATIONS):
        if os.path.isdir(os.path.join(DECLARATIONS, name)) and name not in NOT_FRAMEWORKS:
            used.add(name)
    return used


def framework_errors(cmake_file):
    with open(cmake_file) as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    linked = set(re.findall(r"-framework\s+(\w+)", text))
    return [f"{cmake_file}: error: the backend calls {name} but does not link it by name (\"-framework {name}\"): "
            "the program would load it only through another framework, if at all"
            for name in sorted(frameworks_used() - linked)]


def frameworks(cmake_file):
    errors = framework_errors(cmake_file)
    for error in errors:
        print(error)
    if errors:
        print(f"FAILED: {cmake_file}")
        return 1
    print(f"ok: {cmake_file} links " + ", ".join(sorted(frameworks_used())))
    return 0


# ---------------------------------------------------------------- fixtures

EXPECT = re.compile(r"(?://|#)\s*expect:\s*(.+)$", re.M)


def rejects(fixture):
    with open(fixture) as f:
        expected = EXPECT.search(f.read())
    if not expected:
        print(f"FAILED: {fixture} names no expected error (// expect: REGEX)")
        return 1
    with open(fixture) as f:
        check = re.search(r"(?://|#)\s*check:\s*(\S+)", f.read())
    if check and check.group(1) == "availability":
        errors, output = availability_errors(fixture)
        failed = bool(errors)
    elif check and check.group(1) == "frameworks":
        errors = framework_errors(fixture)
        output, failed = "\n".join(errors), bool(errors)
    elif check and check.group(1) == "ast":
        errors = ast_errors(fixture)
        output, failed = "\n".join(errors), bool(errors)
    else:
        result = run(clang_command(fixture))
        output = result.stdout + result.stderr
        errors = [l for l in output.splitlines() if ": error: " in l or ": fatal error: " in l]
        failed = result.returncode != 0
    if not failed:
        print(f"FAILED: the check accepted {fixture}; its planted mistake went unnoticed")
        return 1
    if len(errors) != 1 or not re.search(expected.group(1).strip(), errors[0]):
        sys.stdout.write(output)
        print(f"FAILED: {fixture} should fail with exactly one error matching {expected.group(1).strip()!r}")
        return 1
    print(f"ok: rejected with: {errors[0]}")
    return 0


def refuses_apple():
    with tempfile.NamedTemporaryFile(suffix=".mm", mode="w", delete=False) as f:
        f.write("int main() { return 0; }\n")
    try:
        result = run(clang_command(f.name, ["-D__APPLE__=1"]))
    finally:
        os.unlink(f.name)
    if result.returncode != 0 and "must not be used on macOS" in result.stderr:
        print("ok: our declarations refuse macOS")
        return 0
    sys.stdout.write(result.stderr)
    print("FAILED: our declarations were read for macOS")
    return 1


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    command, args = argv[1], argv[2:]
    if command == "typecheck" and args:
        return typecheck(args)
    if command == "availability" and args:
        return availability(args)
    if command == "uses" and args:
        return uses(args)
    if command == "ast" and args:
        return ast_check(args)
    if command == "frameworks" and len(args) <= 1:
        return frameworks(args[0] if args else BACKEND_CMAKE)
    if command == "rejects" and len(args) == 1:
        return rejects(args[0])
    if command == "refuses-apple":
        return refuses_apple()
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
