#!/usr/bin/env bash
# The CI's own files, checked on Linux:
#   ci_check.sh workflows TOOLS SOURCE   every workflow under .github/workflows is valid
#                                        (the workflow schema, through the pinned validator in
#                                        TOOLS), and each of its steps runs a script of the
#                                        project (after the checkout)
#   ci_check.sh rejects TOOLS FIXTURE    the fixture's planted mistake is rejected, with the
#                                        text its "# expect:" line names
#   ci_check.sh scripts SOURCE           bash -n and shellcheck on every script the CI runs
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

validator() {
  local tools="$1"
  local bin="$tools/node_modules/.bin/action-validator"
  [ -x "$bin" ] || { echo "ci_check: no workflow validator in $tools: run scripts/install-ci-tools $tools" >&2; exit 1; }
  echo "$bin"
}

# Prints every problem of one workflow file.
problems() {
  local bin="$1" file="$2" out
  if ! out="$("$bin" "$file" 2>&1)"; then
    printf '%s: not a valid workflow:\n%s\n' "$file" "$out"
  fi
  python3 "$here/steps_check.py" "$file"
}

case "${1:-}" in
  workflows)
    bin="$(validator "$2")"
    found=0
    failed=0
    for file in "$3"/.github/workflows/*.yml; do
      found=1
      out="$(problems "$bin" "$file")"
      if [ -n "$out" ]; then echo "$out"; failed=1; else echo "ok: $file"; fi
    done
    [ "$found" -eq 1 ] || { echo "FAILED: no workflow in $3/.github/workflows"; exit 1; }
    exit "$failed"
    ;;
  rejects)
    bin="$(validator "$2")"
    expected="$(sed -n 's/^# expect: //p' "$3")"
    out="$(problems "$bin" "$3")"
    if [ -z "$out" ]; then echo "FAILED: the check accepted $3; its planted mistake went unnoticed"; exit 1; fi
    if ! grep -Eq -- "$expected" <<<"$out"; then
      echo "$out"
      echo "FAILED: $3 should be rejected with: $expected"
      exit 1
    fi
    echo "ok: rejected: $(grep -E -- "$expected" <<<"$out" | head -n1)"
    ;;
  scripts)
    cd "$2"
    scripts=(.ci/run scripts/test scripts/install-deps scripts/install-ci-tools scripts/build scripts/check-format
             scripts/package scripts/mac-ci tests/ci/ci_check.sh)
    for script in "${scripts[@]}"; do bash -n "$script"; done
    shellcheck "${scripts[@]}"
    echo "ok: bash -n and shellcheck: ${scripts[*]}"
    ;;
  *)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 2
    ;;
esac
