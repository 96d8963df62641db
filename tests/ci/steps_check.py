#!/usr/bin/env python3
"""Every step of a workflow after its checkout runs a script of the project
(.ci/run or scripts/...) or a pinned action (uses: name@version), so that a
person runs the same steps by hand; steps before the checkout may only
prepare it. Prints each problem; prints nothing when there is none. Reads the
workflow's text (the validator has checked its form)."""
import re
import sys

PROJECT_SCRIPT = re.compile(r"^(\.ci/run|scripts/[\w.-]+)(\s|$)")


def main(path):
    problems = []
    job = None
    checked_out = {}
    with open(path) as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        m = re.match(r"^  ([\w-]+):\s*$", line)  # a job, under jobs:
        if m:
            job = m.group(1)
            checked_out[job] = False
        m = re.match(r"^\s+(?:- )?uses:\s*(\S+)", line)
        if m:
            if "@" not in m.group(1):
                problems.append(f"{path}:{number}: the action {m.group(1)} is not pinned to a version")
            if m.group(1).startswith("actions/checkout@"):
                checked_out[job] = True
        m = re.match(r"^\s+(?:- )?run:\s*(.*)$", line)
        if m and job is not None and checked_out.get(job):
            command = m.group(1).strip()
            if command in ("|", ">") or not PROJECT_SCRIPT.match(command):
                problems.append(f"{path}:{number}: the step runs {command!r}, not a script of the project "
                                "(put it in scripts/ so that a person runs the same by hand)")
    for problem in problems:
        print(problem)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
