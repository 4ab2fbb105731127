#!/usr/bin/env bash
# power-cut-matrix.sh: ends the shipped installer from outside (its process killed, as a
# power cut would) at every stage of its road and starts it again under the same launch
# name; prints one line per stage. The download stages also run in make test
# (e2e_road_powercut_*). Builds nothing: run make test (or make build) first.
#   scripts/power-cut-matrix.sh [STAGE ...]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build/$(scripts/test-arch)-testbed
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(config webclient libcurl verify installer settings gamestep)
failed=0
for stage in "${stages[@]}"; do
  scenario=default
  [ "$stage" = gamestep ] && scenario=gamestep
  log=$build/e2e/powercut-$stage.out
  mkdir -p "$build/e2e"
  if scripts/private-ns bash -c "scripts/wine-run --prepare >/dev/null && python3 tests/e2e/installer_road.py $build powercut --stage $stage --scenario $scenario --narrate --work $build/e2e/powercut-$stage; code=\$?; scripts/wine-run --stop >/dev/null 2>&1; exit \$code" >"$log" 2>&1; then
    echo "$stage: passed  $(grep -E 'bytes over both runs|power cut:' "$log" | sed 's/^ *//' | paste -sd';' -)"
  else
    failed=1
    echo "$stage: FAILED  $(grep -m1 FAILED "$log")  (see $log)"
  fi
done
exit $failed
