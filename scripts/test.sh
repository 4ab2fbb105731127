#!/usr/bin/env bash
# test.sh: builds everything and runs every test program under Wine (CTest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/build.sh
testdir=build/$(scripts/test-arch)-testbed
arch=$(scripts/test-arch)
echo "testing the $arch build in $testdir"
bits=64; [ "$arch" = i686 ] && bits=32
scripts/wine-run --prepare "$bits"
# Leave no Wine server or display behind: CI waits for everything that holds its output.
trap 'scripts/wine-run --stop' EXIT
status=0
ctest --test-dir "$testdir" --output-on-failure -j2 || status=$?
exit $status
