#!/usr/bin/env bash
# bench.sh: builds and runs every benchmark program under Wine; each prints its figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/build.sh
testdir=build/$(scripts/test-arch)-testbed
for exe in "$testdir"/bench/*.exe; do
  echo "== $(basename "$exe")"
  scripts/wine-run "$exe"
done
for script in bench/*.sh; do
  [ -x "$script" ] || continue
  echo "== $(basename "$script")"
  "$script" "$testdir"
done
