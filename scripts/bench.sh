#!/usr/bin/env bash
# bench.sh: builds and runs every benchmark program under Wine; each prints its figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
testdir=$(scripts/build.sh | tail -n1)
for exe in "$testdir"/bench/*.exe; do
  echo "== $(basename "$exe")"
  scripts/wine-run "$exe"
done
for script in bench/*.sh; do
  [ -x "$script" ] || continue
  echo "== $(basename "$script")"
  "$script" "$testdir"
done
