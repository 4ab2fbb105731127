#!/usr/bin/env bash
# bench.sh: builds and runs every benchmark program under Wine, in a private namespace
# like the tests (scripts/private-ns); each prints its figures.
#
# The tested build (scripts/test-arch: i686, the shipped one, where 32-bit Wine runs) runs
# every benchmark. When that build is i686, the main window's figures (window_bench.sh)
# are then measured again on the x86_64 testbed build: 64-bit Wine runs it without the
# emulation that 32-bit code may need here, so its figures are the ones to judge speed
# goals by. Only bench.sh builds that second tree; the tests never use it. The paint
# and download benchmarks run there too for the same reason.
#
# The run starts with the shipped program's size and its largest parts and ends with one
# table (bench/closing_table.py): each figure, its goal, met or not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
native_targets=(downloader standin_installer bench_window_probe bench_bare_window bench_ui_paint net_download_bench)
if [ -z "${VELMAROK_PRIVATE_NS:-}" ]; then
  # qemu-user arrives with the host packages: ask which build to test only after them.
  scripts/install-host-packages.sh
  export VELMAROK_TEST_ARCH=${VELMAROK_TEST_ARCH:-$(scripts/test-arch)}
  scripts/build.sh
  if [ "$VELMAROK_TEST_ARCH" = i686 ]; then
    scripts/build-deps.sh x86_64
    if [ ! -f build/x86_64-testbed/build.ninja ]; then
      cmake -S . -B build/x86_64-testbed -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64.cmake \
        -DVELMAROK_VARIANT=testbed -DVELMAROK_BUILD_TESTS=ON >/dev/null
    fi
    cmake --build build/x86_64-testbed --target "${native_targets[@]}"
  fi
  exec scripts/private-ns "$0" "$@"
fi
arch=$(scripts/test-arch)
testdir=build/$arch-testbed
scripts/wine-run --prepare
trap 'scripts/wine-run --stop' EXIT

run_all() {
  echo "== size of the shipped program"
  python3 bench/size_report.py build/i686-production/app/downloader.exe build/i686-production/app/downloader.map \
    build/i686-production/generated/skin.7z
  for exe in "$testdir"/bench/*.exe; do
    echo "== $(basename "$exe")"
    scripts/wine-run "$exe"
  done
  if [ "$arch" = i686 ] && [ -f build/x86_64-testbed/bench/bench_ui_paint.exe ]; then
    echo "== bench_ui_paint.exe (x86_64 build)"
    scripts/wine-run build/x86_64-testbed/bench/bench_ui_paint.exe
  fi
  for script in bench/*.sh; do
    [ -x "$script" ] || continue
    echo "== $(basename "$script")"
    "$script" "$testdir"
  done
  if [ "$arch" = i686 ] && [ -f build/x86_64-testbed/build.ninja ]; then
    echo "== window_bench.sh (x86_64 build)"
    bench/window_bench.sh build/x86_64-testbed
    echo "== net_download.sh (x86_64 build)"
    bench/net_download.sh build/x86_64-testbed
  fi
}

output=$(mktemp)
set +e
run_all 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
set -e
python3 bench/closing_table.py "$output"
rm -f "$output"
exit "$status"
