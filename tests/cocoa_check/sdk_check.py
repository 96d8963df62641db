#!/usr/bin/env python3
"""Holds our declarations of Apple API (declarations/) to what an SDK's own
headers say, from clang's AST of the backend compiled against that SDK.

  sdk_check.py check BUILD [FACTS.json]
        on a Mac: compiles each source of the Cocoa backend as BUILD's
        compile_commands.json compiles it, with clang's AST dumped; lists every
        Apple API the backend uses with the SDK's availability and
        deprecation; then compares each of our declarations with the SDK's
        declaration of the same API (introduced, deprecated, the completion
        handler's position of WK_SWIFT_ASYNC) and fails on any difference, or
        on a declaration the SDK does not have. FACTS.json keeps what was read.
  sdk_check.py compare FACTS.json
        compares our declarations with facts read before (or written by hand)
  sdk_check.py selftest
        on Linux: reads the facts from the availability check's compile, where
        our own declarations carry their versions as the SDK's would, and
        expects full agreement (the reading is right)
  sdk_check.py rejects FACTS.json
        the facts (a planted difference) must be rejected with exactly one
        error, the one their "expect" entry names
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cocoa_check as cc  # noqa: E402

BACKEND = os.path.join(cc.SOURCE_ROOT, "shell", "platform", "cocoa")
OWNED = re.compile(r"//\s*([-+])\[(\w+)\s+([\w:]+)\]")
ATTRIBUTE = re.compile(r"^\s*0x[0-9a-f]+ <[^>]*> macos (\S+) (\S+) (\S+)")


def version_text(v):
    return None if v in (None, "0") else v


# ---------------------------------------------------------------- our declarations

def ours():
    """(key, introduced, deprecated, swift_async index, where) of each of our
    declarations. Keys: "-[Owner selector]" for methods and properties (from
    the Apple name each declaration's comment gives), else the identifier."""
    found = []
    for header in sorted(cc.our_headers()):
        with open(header) as f:
            lines = f.read().split("\n")
        for first, last, text in cc.declarations(header):
            kind, name = cc.name_of(text)
            m = re.search(r"MORVEL_(SINCE|DEPRECATED)\(([^)]*)\)", " ".join([text] + lines[first - 1:last]))
            versions = [v.strip() for v in m.group(2).split(",")]
            introduced, deprecated = versions[0], versions[1] if m.group(1) == "DEPRECATED" else None
            swift = re.search(r"WK_SWIFT_ASYNC\((\d+)\)", text)
            found.append((keys_of(lines, first, kind, name, text), introduced, deprecated,
                          int(swift.group(1)) if swift else None, f"{os.path.relpath(header, HERE)}:{first}"))
    return found


def keys_of(lines, first, kind, name, text):
    """The keys the SDK may know one of our declarations by, best first: the
    Apple name its comment gives ("-[NSApplicationDelegate application:openURLs:]",
    where ours sits on NSObject), then the name where ours declares it."""
    above = [lines[i] for i in range(first - 2, max(first - 6, -1), -1) if lines[i].strip().startswith("//")]
    enum = re.search(r"NS_(?:ENUM|OPTIONS)\s*\(\s*\w+\s*,\s*(\w+)", text)
    keys = []
    if kind == "name":
        named = [m.group(1) for l in above for m in [re.match(r"\s*//\s*(\w+)\b", l)] if m]
        keys = ([enum.group(1)] if enum else []) + [name] + named
    joined = " ".join(l.strip().lstrip("/").strip() for l in reversed(above))
    for m in OWNED.finditer(joined.replace("[ ", "[")):
        keys.append(f"{m.group(1)}[{m.group(2)} {m.group(3)}]")
    owner = None
    for line in reversed(lines[:first - 1]):
        if line.strip().startswith("@end"):
            break
        m = re.match(r"\s*@(?:interface|protocol)\s+(\w+)", line)
        if m:
            owner = m.group(1)
            break
    declaration = " ".join(lines[max(first - 2, 0):first])
    sign = "+" if re.search(r"@property\s*\([^)]*\bclass\b", declaration) or text.lstrip().startswith("+") \
        else "-"
    if owner and kind != "name" or (owner and not enum and re.match(r"\s*(@property|[-+])", declaration)):
        keys.append(f"{sign}[{owner} {name}]")
    return keys


# ---------------------------------------------------------------- the SDK's facts

def availability(node):
    for child in node.children:
        if child.kind == "AvailabilityAttr":
            m = ATTRIBUTE.match(child.text)
            if m:
                return version_text(m.group(1)), version_text(m.group(2))
    return None, None


def swift_async(node):
    for child in node.children:
        m = re.search(r"(?:NotSwiftPrivate|SwiftPrivate) (\d+)$", child.text) if child.kind == "SwiftAsyncAttr" \
            else None
        if m:
            return int(m.group(1))
    return None


def facts_of(nodes):
    """What the headers of one translation unit declare: key -> facts."""
    facts = {}

    def put(key, node, header):
        introduced, deprecated = availability(node)
        entry = {"introduced": introduced, "deprecated": deprecated, "swift_async": swift_async(node),
                 "header": header}
        # A redeclaration without a marking does not take the marking away.
        if key not in facts or (introduced and not facts[key]["introduced"]):
            facts[key] = entry

    for node in nodes:
        header = node.file
        if node.kind in cc.INTERFACE_KINDS:
            owner = cc.last_name(node)
            if node.kind == "ObjCCategoryDecl":
                owner = next((c.quoted() for c in node.children if c.kind == "ObjCInterface"), owner)
            put(owner, node, header)
            for child in node.children:
                if child.kind == "ObjCMethodDecl" and " implicit " not in child.text:
                    kind, selector = cc.method_of(child)
                    put(f"{kind}[{owner} {selector}]", child, header)
                elif child.kind == "ObjCPropertyDecl":
                    name = child.text.split("'", 1)[0].split()[-1]
                    sign = "+" if re.search(r"\bclass\b", child.text.rsplit("'", 1)[-1]) else "-"
                    put(f"{sign}[{owner} {name}]", child, header)
                    for getter in child.children:
                        if getter.kind == "getter":
                            put(f"{sign}[{owner} {getter.quoted()}]", child, header)
        elif node.kind in ("FunctionDecl", "VarDecl", "TypedefDecl", "EnumDecl"):
            put(cc.last_name(node), node, header)
        if node.kind in ("EnumDecl", "TypedefDecl"):
            for child in node.walk():
                if child.kind == "EnumConstantDecl":
                    put(child.text.split("'", 1)[0].split()[-1], child, header)
    return facts


def used(nodes, facts):
    """The API the main file's code names, with the facts of each."""
    names = set()
    for node in nodes:
        for n in node.walk():
            if n.kind == "ObjCMessageExpr":
                names.add(cc.selector_of_message(n))
            elif n.kind == "DeclRefExpr":
                m = re.search(r"(?:Function|Var|EnumConstant) 0x[0-9a-f]+ '(\w+)'", n.text)
                if m:
                    names.add(m.group(1))
            elif n.kind == "ObjCPropertyRefExpr":
                m = re.search(r'Property="(\w+)"', n.text)
                if m:
                    names.add(m.group(1))
    listed = {}
    ours_root = os.path.realpath(cc.SOURCE_ROOT) + os.sep  # our headers are reached through layer roots
    for key, entry in facts.items():
        short = key.split(" ", 1)[1][:-1] if key.startswith(("-[", "+[")) else key
        if short in names and entry["header"] and not os.path.realpath(entry["header"]).startswith(ours_root):
            listed[key] = entry
    return listed


def read_facts(commands):
    """The facts of every translation unit of the backend, and what it uses."""
    facts, uses = {}, {}
    for source, command in commands:
        nodes = cc.ast_of(source, command=command, keep_headers=True)
        mine = [n for n in nodes if os.path.realpath(n.file or "") == os.path.realpath(source)]
        unit = facts_of([n for n in nodes if n not in mine])
        for key, entry in unit.items():
            facts.setdefault(key, entry)
        uses.update(used(mine, unit))
    return facts, uses


def mac_commands(build):
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    commands = []
    for entry in entries:
        if not entry["file"].endswith(".mm") or os.path.dirname(os.path.realpath(entry["file"])) != \
                os.path.realpath(BACKEND):
            continue
        words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        kept, skip = [], False
        for word in words:
            if skip:
                skip = False
            elif word in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
            elif word not in ("-c", "-MD", "-MMD") and not word.startswith("-Werror"):
                kept.append(word)
        commands.append((entry["file"], kept + ["-fsyntax-only", "-Xclang", "-ast-dump"]))
    if not commands:
        sys.exit(f"sdk_check: {build}/compile_commands.json compiles no source of {BACKEND}")
    return commands


# ---------------------------------------------------------------- comparing

def differences(facts):
    errors = []
    for keys, introduced, deprecated, swift, where in ours():
        key = next((k for k in keys if k in facts), keys[0])
        sdk = facts.get(key)
        if sdk is None:
            errors.append(f"{where}: {key}: the SDK declares no such API")
            continue
        said = f"(the SDK: introduced {sdk['introduced'] or 'unmarked'}, deprecated {sdk['deprecated'] or 'never'})"
        if sdk["introduced"] is None:
            if cc.version(introduced) > (10, 15):
                errors.append(f"{where}: {key}: ours says macOS {introduced}, the SDK marks no version {said}")
        elif cc.version(sdk["introduced"]) != cc.version(introduced):
            errors.append(f"{where}: {key}: ours says introduced in macOS {introduced} {said}")
        if (sdk["deprecated"] or None) != deprecated and \
                not (sdk["deprecated"] and deprecated and cc.version(sdk["deprecated"]) == cc.version(deprecated)):
            errors.append(f"{where}: {key}: ours says deprecated {deprecated or 'never'} {said}")
        if sdk.get("swift_async") != swift and key.startswith("-["):
            errors.append(f"{where}: {key}: ours marks the completion at {swift}, the SDK's header at "
                          f"{sdk.get('swift_async')} (WK_SWIFT_ASYNC)")
    return errors


def report(errors, what):
    for error in errors:
        print(f"error: {error}")
    print(f"FAILED: {what}" if errors else f"ok: {what}")
    return 1 if errors else 0


def main(argv):
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else (None, [])
    if command == "check" and len(args) in (1, 2):
        facts, uses = read_facts(mac_commands(args[0]))
        print("Apple API the backend uses (introduced, deprecated, header):")
        for key in sorted(uses):
            entry = uses[key]
            print(f"  {key}: {entry['introduced'] or '-'}, {entry['deprecated'] or '-'}, "
                  f"{os.path.basename(entry['header'] or '?')}")
        if len(args) == 2:
            with open(args[1], "w") as f:
                json.dump(facts, f, indent=1, sort_keys=True)
        return report(differences(facts), "our declarations say what the SDK says")
    if command == "facts-selftest" and len(args) == 1:  # the comparison alone, on facts read before
        with open(args[0]) as f:
            return report(differences(json.load(f)), "the facts agree with our declarations")
    if command == "compare" and len(args) == 1:
        with open(args[0]) as f:
            return report(differences(json.load(f)), f"our declarations agree with {args[0]}")
    if command == "selftest" and not args:
        target = cc.slices()[0][1]
        commands = [(s, cc.availability_command(s, target, ["-Xclang", "-ast-dump"]))
                    for s in sorted(os.path.join(BACKEND, n) for n in os.listdir(BACKEND) if n.endswith(".mm"))]
        facts, uses = read_facts(commands)
        print(f"read {len(facts)} declarations; the backend uses {len(uses)} of them")
        if os.environ.get("MORVEL_SDK_FACTS_OUT"):
            with open(os.environ["MORVEL_SDK_FACTS_OUT"], "w") as f:
                json.dump(facts, f)
        return report(differences(facts), "the facts read from our own declarations agree with them")
    if command == "rejects" and len(args) == 1:
        with open(args[0]) as f:
            planted = json.load(f)
        expected = planted.pop("expect")
        facts = {keys[0]: {"introduced": i, "deprecated": d, "swift_async": s, "header": "sdk"}
                 for keys, i, d, s, _ in ours()}
        facts.update(planted)
        errors = differences(facts)
        for error in errors:
            print(f"error: {error}")
        if len(errors) != 1 or not re.search(expected, errors[0]):
            print(f"FAILED: {args[0]} should be rejected with exactly one error matching {expected!r}")
            return 1
        print(f"ok: rejected with: {errors[0]}")
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
