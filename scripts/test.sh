#!/usr/bin/env bash
# test.sh: builds everything, then runs every test program under Wine (CTest) inside a
# private namespace (scripts/private-ns): the test service's ports, the display and the
# Wine server belong to this run alone and end with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ -z "${VELMAROK_PRIVATE_NS:-}" ]; then
  # qemu-user arrives with the host packages: ask which build to test only after them.
  scripts/install-host-packages.sh
  export VELMAROK_TEST_ARCH=${VELMAROK_TEST_ARCH:-$(scripts/test-arch)}
  scripts/build.sh
  # The parsers' fuzz targets replay their kept inputs natively, outside Wine; a failure
  # fails the suite once the Wine tests have run too.
  fuzz_status=0
  scripts/fuzz.sh --check || fuzz_status=$?
  export VELMAROK_FUZZ_CHECK_STATUS=$fuzz_status
  exec scripts/private-ns "$0" "$@"
fi
arch=$(scripts/test-arch)
testdir=build/$arch-testbed
echo "testing the $arch build in $testdir"
scripts/wine-run --prepare
trap 'scripts/wine-run --stop' EXIT
start=$(date +%s)
status=0
ctest --test-dir "$testdir" --output-on-failure -j2 "$@" || status=$?
echo "suite wall time on $arch: $(( $(date +%s) - start )) s"
if [ "${VELMAROK_FUZZ_CHECK_STATUS:-0}" -ne 0 ]; then
  echo "fuzz corpus check failed (scripts/fuzz.sh --check, before the Wine tests)"
  status=1
fi
exit $status
