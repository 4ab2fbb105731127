#!/usr/bin/env bash
# bench.sh: builds and runs every benchmark program under Wine, in a private namespace
# like the tests (scripts/private-ns); each prints its figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ -z "${VELMAROK_PRIVATE_NS:-}" ]; then
  # qemu-user arrives with the host packages: ask which build to test only after them.
  scripts/install-host-packages.sh
  export VELMAROK_TEST_ARCH=${VELMAROK_TEST_ARCH:-$(scripts/test-arch)}
  scripts/build.sh
  exec scripts/private-ns "$0" "$@"
fi
testdir=build/$(scripts/test-arch)-testbed
scripts/wine-run --prepare
trap 'scripts/wine-run --stop' EXIT
for exe in "$testdir"/bench/*.exe; do
  echo "== $(basename "$exe")"
  scripts/wine-run "$exe"
done
for script in bench/*.sh; do
  [ -x "$script" ] || continue
  echo "== $(basename "$script")"
  "$script" "$testdir"
done
