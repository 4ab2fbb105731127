#!/usr/bin/env bash
# The main window's launch, stall, idle and memory figures (bench/window_bench.py).
#   bench/window_bench.sh TEST_BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?test build dir}" && pwd)
[ -f "$build/bench/window/bench_window_probe.exe" ] && [ -f "$build/bench/window/bench_bare_window.exe" ] ||
  cmake --build "$build" --target bench_window_probe bench_bare_window >/dev/null
exec python3 "$root/bench/window_bench.py" "$build"
