#!/usr/bin/env bash
# at-dpi.sh DPI COMMAND [ARGS...]
# Runs COMMAND with Wine reporting DPI to the programs it starts: a prefix of its own
# (a copy of the main one with "LogPixels" set, build/wine-dpiDPI) on a display of its
# own, so that the runs at 96 DPI beside it are untouched. The Wine server and display
# started for it are stopped at the end. Inside the test run's namespace, as every run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${VELMAROK_PRIVATE_NS:-}" ] || exec "$root/scripts/private-ns" "$0" "$@"
dpi=${1:?usage: at-dpi.sh DPI COMMAND [ARGS...]}
shift
# The copy is made from the main prefix: that one first (a test run has made it already).
[ -f "$root/build/wine/prefix64/.velmarok-ready" ] ||
  env -u VELMAROK_WINE_HOME -u VELMAROK_WINE_DPI "$root/scripts/wine-run" --prepare
export VELMAROK_WINE_DPI=$dpi
export VELMAROK_WINE_HOME=$root/build/wine-dpi$dpi
export VELMAROK_DISPLAY=$((100 + dpi / 24))
"$root/scripts/wine-run" --prepare
trap '"$root/scripts/wine-run" --stop' EXIT
"$@"
