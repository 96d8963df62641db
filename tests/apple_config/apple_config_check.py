#!/usr/bin/env python3
"""Checks on Linux what the macOS build would make, from the project configured
as for macOS (darwin.toolchain.cmake: nothing is compiled; codesign, strip and
install_name_tool are stubs that change or sign the program as the real ones
do, stubs/).

  apple_config_check.py configure SOURCE BUILD ARCHITECTURES [CMAKE_SETTING...]
        configures the project for macOS into BUILD ("arm64", "x86_64" or
        "x86_64,arm64"; for "arm64" nothing is asked, on an Intel Mac, and
        the build must make arm64 by default), then
        stands in for the build: a stub program in the bundle, signed by the
        build's own signing step
  apple_config_check.py plist BUILD     the Info.plist's minimum system version is what
                                        every slice of the program needs
  apple_config_check.py link BUILD      the program links no library but the system's
  apple_config_check.py package BUILD WORK [PROJECT_CONFIG]
        the build signs last; CPack (as a .tar.gz, with the project's CPack
        settings, PROJECT_CONFIG read after them) packages a stripped program
        whose signature still holds, with the hardened runtime and our
        entitlements; every signing clears extended attributes first; with a
        notary profile the package is notarised, then stapled
  apple_config_check.py rejects FIXTURE [BUILD [WORK]]
        the fixture's planted mistake is rejected with exactly one error, the
        one its "expect: REGEX" line names ("check:" names the check)

The environment gives MORVEL_BOOST_DIR and MORVEL_STB_INCLUDE_DIR (from the
Linux build) to `configure`, and MORVEL_CMAKE and MORVEL_CPACK name the tools
(default: cmake and cpack on the PATH).
"""
import hashlib
import json
import os
import plistlib
import re
import shlex
import shutil
import subprocess
import sys
import tarfile

HERE = os.path.dirname(os.path.abspath(__file__))
STUBS = os.path.join(HERE, "stubs")
CMAKE = os.environ.get("MORVEL_CMAKE", "cmake")
CPACK = os.environ.get("MORVEL_CPACK", "cpack")
PROGRAM = "src/Morvel.app/Contents/MacOS/Morvel"
TRAILER = b"\n#stub-signature "

# What an arm64 slice needs whatever lower deployment target is asked for: the
# first macOS on Apple silicon.
ARM64_MINIMUM = (11, 0)

# Libraries of macOS itself that a program may name with -l.
SYSTEM_LIBRARIES = {"c", "c++", "m", "dl", "pthread", "objc", "System", "resolv", "z", "iconv", "sqlite3", "xml2"}


def version(text):
    return tuple(int(p) for p in text.strip().split("."))


def text_of(v):
    return ".".join(str(p) for p in v)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def stub_environment():
    env = dict(os.environ)
    env["PATH"] = STUBS + os.pathsep + env.get("PATH", "")
    return env


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            m = re.match(re.escape(name) + r":[A-Z]+=(.*)$", line.rstrip("\n"))
            if m:
                return m.group(1)
    return None


# ---------------------------------------------------------------- build.ninja

def ninja_edge(build, output):
    """The variables of the build statement whose first output is `output`."""
    with open(os.path.join(build, "build.ninja")) as f:
        lines = f.read().split("\n")
    for index, line in enumerate(lines):
        if line.startswith("build ") and line[len("build "):].split(":")[0].split(" ")[0] == output:
            variables = {}
            for entry in lines[index + 1:]:
                m = re.match(r"^  (\w+) = (.*)$", entry)
                if not m:
                    break
                variables[m.group(1)] = re.sub(r"\$(.)", r"\1", m.group(2))  # $ , $: and $$
            return variables
    return None


# ---------------------------------------------------------------- the stub signature

def signature_of(data):
    """The program without its stub signature, the signature (or None), and
    whether it still holds: nothing changed or added since it was made."""
    at = data.rfind(TRAILER)
    if at < 0:
        return data, None, False
    end = data.find(b"\n", at + len(TRAILER))
    end = len(data) if end < 0 else end + 1
    try:
        signature = json.loads(data[at + len(TRAILER):end])
    except ValueError:
        return data, None, False
    body = data[:at] + data[end:]
    return body, signature, end == len(data) and signature.get("digest") == hashlib.sha256(body).hexdigest()


# ---------------------------------------------------------------- configure

def configure_command(source, build, architectures):
    """The configuration as for macOS. "arm64" asks for nothing, on an Intel
    Mac: the program must be arm64 by default, whatever the processor."""
    compilers = {name: shutil.which(name) for name in ("clang", "clang++")}
    if None in compilers.values():
        sys.exit("apple_config_check: clang and clang++ are needed (scripts/install-deps installs clang)")
    default = architectures == "arm64"
    command = [
        CMAKE, "-S", source, "-B", build, "-G", "Ninja", "--fresh",
        f"-DCMAKE_TOOLCHAIN_FILE={os.path.join(HERE, 'darwin.toolchain.cmake')}",
        f"-DMORVEL_APPLE_ARCHITECTURE={'x86_64' if default else architectures.split(';')[-1]}",
        f"-DMORVEL_APPLE_CC={compilers['clang']}", f"-DMORVEL_APPLE_CXX={compilers['clang++']}",
        "-DCMAKE_BUILD_TYPE=Release", "-DMORVEL_BUILD_TESTS=OFF", "-DMORVEL_BUILD_BENCH=OFF",
    ]
    if not default:
        command.append(f"-DCMAKE_OSX_ARCHITECTURES={architectures}")
    for variable in ("MORVEL_BOOST_DIR", "MORVEL_STB_INCLUDE_DIR"):
        if os.environ.get(variable):
            name = "Boost_DIR" if variable == "MORVEL_BOOST_DIR" else variable
            command.append(f"-D{name}={os.environ[variable]}")
    return command


def configure(source, build, architectures, *settings):
    architectures = architectures.replace(",", ";")
    result = run(configure_command(source, build, architectures) + list(settings))
    if result.returncode != 0:
        sys.stdout.write(result.stdout + result.stderr)
        print(f"FAILED: the project does not configure for macOS ({architectures})")
        return 1
    made = cache_value(build, "CMAKE_OSX_ARCHITECTURES") or ""
    if made != architectures:
        asked = architectures if architectures != "arm64" else "nothing"
        made = made or "the processor's architecture"
        print(f"FAILED: asked for {asked}, the build makes {made}, not {architectures}")
        return 1
    with open(os.path.join(build, "apple-config.json"), "w") as f:
        json.dump({"architectures": made.split(";")}, f)

    # The build's products, as far as packaging sees them: the program (a stub
    # holding the packaging marker), the Info.plist, then the build's signing.
    marker = None
    with open(os.path.join(build, "CPackConfig.cmake")) as f:
        m = re.search(r'set\(CPACK_MORVEL_MARKER "([^"]*)"\)', f.read())
        marker = m.group(1) if m else ""
    bundle = os.path.join(build, "src", "Morvel.app")
    shutil.rmtree(bundle, ignore_errors=True)
    os.makedirs(os.path.join(bundle, "Contents", "MacOS"))
    with open(os.path.join(build, PROGRAM), "wb") as f:
        f.write(b"stub program for " + architectures.encode() + b"\0" + marker.encode() + b"\0")
    shutil.copy(os.path.join(build, "macos", "Info.plist"), os.path.join(bundle, "Contents", "Info.plist"))
    # Finder information, as a copy made in the Finder leaves it: codesign
    # refuses to sign over it, so the build must clear it first.
    try:
        os.setxattr(os.path.join(build, PROGRAM), "user.com.apple.FinderInfo", bytes(32))
    except OSError:
        print("note: this file system keeps no extended attributes; the build's clearing of them goes unseen")
    edge = ninja_edge(build, PROGRAM)
    if edge is None or "POST_BUILD" not in edge:
        print(f"FAILED: build.ninja has no link step with a post-build step for {PROGRAM}")
        return 1
    result = run(["sh", "-c", edge["POST_BUILD"]], cwd=build, env=stub_environment())
    if result.returncode != 0:
        sys.stdout.write(result.stdout + result.stderr)
        print("FAILED: the build's post-build step failed")
        return 1
    print(f"ok: configured for macOS ({architectures}) in {build}")
    return 0


# ---------------------------------------------------------------- the checks (each returns its errors)

def check_plist(plist_path, architectures, deployment_target):
    """The bundle may not declare a system older than the one its program
    needs: the lowest of what each slice needs (the deployment target; 11.0
    for arm64), which is where the oldest Mac that can run one of the slices
    starts."""
    with open(plist_path, "rb") as f:
        declared_text = plistlib.load(f).get("LSMinimumSystemVersion")
    if not declared_text:
        return [f"{plist_path}: no LSMinimumSystemVersion"]
    declared = version(declared_text)
    needs = {a: max(version(deployment_target), ARM64_MINIMUM if a.startswith("arm64") else (0,))
             for a in architectures}
    lowest = min(needs.values())
    if declared < lowest:
        slices = ", ".join(f"{a} {text_of(v)}" for a, v in needs.items())
        return [f"{plist_path}: LSMinimumSystemVersion {declared_text} is older than the {text_of(lowest)} "
                f"the program needs (deployment target {deployment_target}; {slices})"]
    return []


def is_system_library(path):
    return (re.match(r"^/(usr/lib|System/Library)/", path) is not None
            and re.search(r"\.(dylib|tbd)$", path) is not None)


def check_link(variables, where):
    """Only the system's libraries and frameworks are linked dynamically:
    anything else is an archive."""
    errors = []
    tokens = shlex.split(variables.get("LINK_LIBRARIES", "")) + shlex.split(variables.get("LINK_FLAGS", ""))
    index = 0
    while index < len(tokens):
        token = tokens[index]
        index += 1
        if token == "-framework":
            index += 1  # by name, from the SDK's frameworks: the system's
        elif token.startswith(("-L", "-F")) or "-rpath" in token:
            errors.append(f"{where}: the program searches for libraries outside the system: {token}")
        elif token.startswith("-l"):
            if token[2:] not in SYSTEM_LIBRARIES:
                errors.append(f"{where}: the program links {token}, which macOS does not have")
        elif token.startswith("-"):
            continue
        elif token.endswith(".a"):
            continue
        elif re.search(r"\.(dylib|tbd|so)(\.[0-9.]+)?$", token) and not is_system_library(token):
            errors.append(f"{where}: the program loads {token}, a library that is not the system's "
                          "(link it statically)")
    return errors


def signings(lines):
    """(index, path) of each signing in the stub tools' log, and whether the
    call before it cleared that path's extended attributes."""
    found = []
    for index, line in enumerate(lines):
        if line.startswith("codesign ") and "--sign" in line.split():
            path = line.split()[-1]
            found.append((index, path, index > 0 and lines[index - 1] == f"xattr -cr {path}"))
    return found


def check_notarised(lines, profile, package):
    """With a notary profile: the package (CPack hands over its own copy,
    named as the package) is submitted after the last signing, then its
    ticket stapled and the staple checked, in that order."""
    expected = [f"xcrun notarytool submit {package} --keychain-profile {profile} --wait",
                f"xcrun stapler staple {package}", f"xcrun stapler validate {package}"]
    last_signing = max([i for i, _, _ in signings(lines)], default=-1)
    after = [re.sub(r" /\S*/" + re.escape(package) + r"\b", " " + package, l)
             for l in lines[last_signing + 1:] if l.startswith("xcrun ")]
    if after == expected:
        return []
    if expected[0] not in after:
        return [f"{package}: not submitted for notarisation after its last signing"]
    return [f"{package}: notarised, but its ticket is not stapled and checked after it "
            f"(the tools did: {'; '.join(after)})"]


def check_package(build, work, project_config=None):
    errors = []
    edge = ninja_edge(build, PROGRAM) or {}
    steps = [s.strip() for s in edge.get("POST_BUILD", "").split("&&")]
    if not steps[-1].startswith("codesign ") or not steps[-1].endswith("Morvel.app"):
        errors.append(f"build.ninja: the build's last step on the program is not its signing: {steps[-1]!r}")
    elif len(steps) < 2 or steps[-2] != "xattr -cr " + steps[-1].split()[-1]:
        errors.append("build.ninja: the build signs without clearing the bundle's extended attributes first")
    with open(os.path.join(build, PROGRAM), "rb") as f:
        _, _, valid = signature_of(f.read())
    if not valid:
        errors.append(f"{PROGRAM}: the build's bundle is not validly signed")

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    command = [CPACK, "-G", "TGZ", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", work]
    if project_config:
        command += ["-D", f"CPACK_PROJECT_CONFIG_FILE={os.path.abspath(project_config)}"]
    log = os.path.join(work, "tools.log")
    result = run(command, env=dict(stub_environment(), MORVEL_STUB_LOG=log))
    if result.returncode != 0:
        sys.stdout.write(result.stdout + result.stderr)
        return errors + ["cpack failed"]
    archives = [n for n in os.listdir(work) if n.endswith(".tar.gz")]
    if len(archives) != 1:
        return errors + [f"{work}: cpack made {archives} rather than one archive"]
    lines = open(log).read().splitlines() if os.path.exists(log) else []
    for _, path, cleared in signings(lines):
        if not cleared:
            errors.append(f"{os.path.relpath(path, work)}: signed without clearing its extended attributes first")
    profile = cache_value(build, "MORVEL_NOTARY_PROFILE")
    if profile:
        errors += check_notarised(lines, profile, archives[0])
    with tarfile.open(os.path.join(work, archives[0])) as archive:
        members = [m for m in archive.getmembers() if m.name.endswith("Morvel.app/Contents/MacOS/Morvel")]
        if len(members) != 1:
            return errors + [f"{archives[0]}: holds {len(members)} copies of the program"]
        data = archive.extractfile(members[0]).read()
    body, signature, valid = signature_of(data)
    where = f"{archives[0]}: {members[0].name}"
    if signature is None:
        errors.append(f"{where}: the packaged program is not signed")
    elif not valid:
        errors.append(f"{where}: the packaged program changed after it was last signed (its signature no "
                      "longer holds)")
    else:
        entitlements = re.search(r"--entitlements (\S+)", steps[-1])
        if signature.get("options") != "runtime":
            errors.append(f"{where}: signed without the hardened runtime")
        if not entitlements or signature.get("entitlements") != entitlements.group(1):
            errors.append(f"{where}: signed without the entitlements the build signs with")
        if signature.get("identity") != "-" and not signature.get("timestamp"):
            errors.append(f"{where}: signed by an identity without a secure timestamp")
    if b"\n#stripped\n" not in body:
        errors.append(f"{where}: the packaged program is not stripped")
    return errors


def report(errors, what):
    for error in errors:
        print(f"error: {error}")
    if errors:
        print(f"FAILED: {what}")
        return 1
    print(f"ok: {what}")
    return 0


def build_settings(build):
    with open(os.path.join(build, "apple-config.json")) as f:
        architectures = json.load(f)["architectures"]
    return architectures, cache_value(build, "CMAKE_OSX_DEPLOYMENT_TARGET")


def configure_errors(build, architectures, archive_architectures):
    """The errors that stop the configuration for these architectures when
    the static archives hold only `archive_architectures` (the stub lipo
    reports them)."""
    environment = dict(os.environ, MORVEL_STUB_ARCHIVE_ARCHITECTURES=archive_architectures)
    result = run(configure_command(os.path.normpath(os.path.join(HERE, "..", "..")), build, architectures),
                 env=environment)
    if result.returncode == 0:
        return []
    text = re.sub(r"\s+", " ", result.stdout + result.stderr)
    return re.findall(r"CMake Error at [^:]+:\d+ \(message\): (.*?) Call Stack", text) or [text.strip()]


# ---------------------------------------------------------------- fixtures

def fixture_field(text, name):
    m = re.search(r"(?:#|<!--)\s*" + name + r":\s*(.+?)\s*(?:-->)?$", text, re.M)
    return m.group(1) if m else None


def rejects(fixture, build=None, work=None):
    with open(fixture) as f:
        text = f.read()
    check, expected = fixture_field(text, "check"), fixture_field(text, "expect")
    if not check or not expected:
        print(f"FAILED: {fixture} names no check or no expected error (check: ..., expect: REGEX)")
        return 1
    if check == "plist":
        errors = check_plist(fixture, fixture_field(text, "architectures").split(";"),
                             fixture_field(text, "deployment target"))
    elif check == "link":
        with open(fixture) as f:
            variables = dict(re.findall(r"^  (\w+) = (.*)$", f.read(), re.M))
        errors = check_link(variables, fixture)
    elif check == "package" and build and work:
        errors = check_package(build, work, fixture)
    elif check == "configure" and build:
        errors = configure_errors(build, fixture_field(text, "architectures"),
                                  fixture_field(text, "archive architectures"))
    else:
        print(f"FAILED: {fixture}: unknown check {check!r} (or no build for it)")
        return 1
    for error in errors:
        print(f"error: {error}")
    if not errors:
        print(f"FAILED: the check accepted {fixture}; its planted mistake went unnoticed")
        return 1
    if len(errors) != 1 or not re.search(expected, errors[0]):
        print(f"FAILED: {fixture} should fail with exactly one error matching {expected!r}")
        return 1
    print(f"ok: rejected with: {errors[0]}")
    return 0


def main(argv):
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else (None, [])
    if command == "configure" and len(args) >= 3:
        return configure(*args)
    if command == "plist" and len(args) == 1:
        architectures, target = build_settings(args[0])
        return report(check_plist(os.path.join(args[0], "macos", "Info.plist"), architectures, target),
                      f"the Info.plist's minimum system version ({';'.join(architectures)}, target {target})")
    if command == "link" and len(args) == 1:
        return report(check_link(ninja_edge(args[0], PROGRAM) or {}, "build.ninja"),
                      "the program links only the system's libraries")
    if command == "package" and len(args) in (2, 3):
        return report(check_package(*args), "the packaged program is stripped, then signed")
    if command == "rejects" and len(args) in (1, 2, 3):
        return rejects(*args)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
