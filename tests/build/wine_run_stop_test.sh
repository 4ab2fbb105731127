#!/usr/bin/env bash
# wine_run_stop_test.sh DISPLAY_NUMBER
# `wine-run --stop` ends the display it started, found by its recorded process id, and
# nothing else: not a process whose command line looks like that display's, and not
# the process that a stale record of the Wine server happens to name.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export VELMAROK_DISPLAY=$1
work=$(mktemp -d)
export VELMAROK_WINE_HOME=$work
(exec -a "Xvfb :${VELMAROK_DISPLAY}0 -screen 0 8x8x8" sleep 300) &
lookalike=$!
(exec sleep 300) &
stranger=$!
trap 'kill "$lookalike" "$stranger" 2>/dev/null || true; rm -rf "$work"' EXIT

"$root/scripts/wine-run" --display
read -r display _ < "$work/xvfb-$VELMAROK_DISPLAY.pid"
echo "$stranger 1 $(readlink /proc/self/ns/pid)" > "$work/wineserver.pid"   # not its start time
"$root/scripts/wine-run" --stop

passed=0 failed=0
check() {   # label, then a command that must succeed
  local label=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $label"; fi
}
gone() { ! kill -0 "$1" 2>/dev/null || [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" = Z ]; }
check "the recorded display has ended" gone "$display"
check "a look-alike command line is left alone" kill -0 "$lookalike"
check "the process a stale record names is left alone" kill -0 "$stranger"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
