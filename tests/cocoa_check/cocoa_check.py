#!/usr/bin/env python3
"""Type-checks the Cocoa backend on Linux, against GNUstep's headers and our own
declarations of what GNUstep lacks (declarations/). Nothing is linked or run:
clang checks syntax, types, selectors and protocol method signatures.

  cocoa_check.py typecheck FILE.mm      the file must compile without a warning
  cocoa_check.py uses FILE...           every declaration of ours must be used by these
                                        sources (.mm files are compiled, headers read)
  cocoa_check.py rejects FIXTURE.mm     the fixture must fail with exactly one error,
                                        the one its "// expect: REGEX" line names
  cocoa_check.py refuses-apple          our declarations refuse to be read for macOS
"""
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
]


def gcc_objc_headers():
    """GCC's Objective-C runtime headers, read after ours (Debian has no libobjc2)."""
    gcc = shutil.which("gcc")
    if gcc is None:
        return None
    out = subprocess.run([gcc, "-print-file-name=include"], capture_output=True, text=True)
    return out.stdout.strip() or None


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
    command += ["-include", "morvel_gnustep_prefix.h", "-I", SOURCE_ROOT, "-fno-color-diagnostics"]
    command += WARNINGS + list(extra) + [source]
    return command


def run(command):
    return subprocess.run(command, capture_output=True, text=True)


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

SINCE = re.compile(r"MORVEL_SINCE\(")
PREFIX_ONLY = re.compile(r"^\s*MORVEL_SINCE\([^)]*\)\s*$")


def is_boundary(line):
    s = line.strip()
    return (not s or s.startswith("//") or s.startswith("#") or s.startswith("@")
            or s.endswith(";") or s.endswith("{") or s.endswith(",") or s.endswith("}"))


def declarations(path):
    """(first line, last line, text) of each of our declarations in one header.
    A declaration ends on the line of its MORVEL_SINCE; one whose MORVEL_SINCE
    stands alone on a line (a class or protocol) is that line and the next."""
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
        first = index
        while first > 0 and not is_boundary(lines[first - 1]):
            first -= 1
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
    text = re.sub(r"MORVEL_SINCE\([^)]*\)", "", text).strip()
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


# ---------------------------------------------------------------- fixtures

EXPECT = re.compile(r"//\s*expect:\s*(.+)$", re.M)


def rejects(fixture):
    with open(fixture) as f:
        expected = EXPECT.search(f.read())
    if not expected:
        print(f"FAILED: {fixture} names no expected error (// expect: REGEX)")
        return 1
    result = run(clang_command(fixture))
    output = result.stdout + result.stderr
    errors = [l for l in output.splitlines() if ": error: " in l]
    if result.returncode == 0:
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
    if command == "uses" and args:
        return uses(args)
    if command == "rejects" and len(args) == 1:
        return rejects(args[0])
    if command == "refuses-apple":
        return refuses_apple()
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
