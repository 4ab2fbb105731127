#!/usr/bin/env bash
# fuzz.sh: builds the parsers' fuzz targets natively (clang-14, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer; tests/fuzz, into build/fuzz) and runs them.
#
#   scripts/fuzz.sh            every target for FUZZ_RUNS executions (default 1000000) or
#                              FUZZ_BUDGET seconds (default 600), whichever comes first;
#                              prints each target's figures and then one table
#   scripts/fuzz.sh --check    every target over its corpus in the repository and a few
#                              thousand mutations: the regression step of `make test`
#   scripts/fuzz.sh TARGET...  only these targets (either mode)
#
# New inputs a campaign finds go to build/fuzz/corpus; findings (crash-, leak-, oom-,
# timeout- files) to build/fuzz/findings/TARGET. Exits non-zero when any target found
# something. Runs natively, outside Wine and the private namespace.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

mode=campaign
if [ "${1:-}" = --check ]; then mode=check; shift; fi
runs=${FUZZ_RUNS:-1000000}
budget=${FUZZ_BUDGET:-600}

scripts/install-host-packages.sh
sdk=$(scripts/build-deps.sh --source 7zip)/C
build=build/fuzz
if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= \
    -DLZMA_SDK_C="$sdk" >/dev/null
fi
# Quiet when it builds; a failed build shows what failed.
if ! cmake --build "$build" --target fuzz_all -- -j"${FUZZ_BUILD_JOBS:-2}" >"$build/build.log" 2>&1; then
  grep -E -B2 -A3 'error|FAILED' "$build/build.log" | head -n 60 >&2
  echo "fuzz: the targets did not build (whole output in $build/build.log)" >&2
  exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

# One line of figures from a libFuzzer log: executions, exec/s, edges, outcome.
figures() {  # log exit-code
  local log=$1 code=$2 execs speed edges outcome
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  edges=$({ grep -oE '^#[0-9]+[[:space:]].*cov: [0-9]+' "$log" || true; } | tail -n1 | sed 's/.*cov: //')
  if grep -q 'ERROR: LeakSanitizer' "$log"; then outcome="LEAK"
  elif grep -q 'ERROR: AddressSanitizer' "$log"; then outcome="ASAN: $(grep -m1 -oE 'AddressSanitizer: [a-z-]+' "$log" | cut -d' ' -f2)"
  elif grep -q 'runtime error:' "$log"; then outcome="UBSAN: $(grep -m1 'runtime error:' "$log" | sed 's/.*runtime error: //' | cut -c1-40)"
  elif grep -q 'invariant broken' "$log"; then outcome="INVARIANT: $(grep -m1 -o 'invariant broken at [^ ]*' "$log" | cut -d' ' -f4)"
  elif grep -q 'ERROR: libFuzzer: out-of-memory' "$log"; then outcome="OOM"
  elif grep -q 'ERROR: libFuzzer: timeout' "$log"; then outcome="TIMEOUT"
  elif grep -q 'ERROR: libFuzzer: deadly signal' "$log"; then outcome="CRASH"
  elif [ "$code" -ne 0 ]; then outcome="FAILED (exit $code)"
  else outcome="clean"
  fi
  printf '%s|%s|%s|%s\n' "${execs:-0}" "${speed:-0}" "${edges:-0}" "$outcome"
}

status=0
table=()
for t in "${targets[@]}"; do
  exe=$build/fuzz_$t
  seeds=tests/fuzz/corpus/$t
  [ -x "$exe" ] && [ -d "$seeds" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  dict=()
  [ -f "tests/fuzz/dict/$t.dict" ] && dict=(-dict="tests/fuzz/dict/$t.dict")
  findings=$build/findings/$t
  mkdir -p "$findings" "$build/logs"
  log=$build/logs/$t.log
  start=$(date +%s)
  code=0
  if [ "$mode" = check ]; then
    # The kept inputs first (every earlier finding among them), then a short mutation run.
    "$exe" -runs=0 -timeout=10 -artifact_prefix="$findings/" "$seeds" >"$log" 2>&1 || code=$?
    if [ "$code" -eq 0 ]; then
      # New inputs go to a scratch folder: the repository's corpus changes only by hand.
      scratch=$build/check-corpus/$t
      rm -rf "$scratch"; mkdir -p "$scratch"
      "$exe" -runs=2000 -max_total_time=10 -seed=1 -timeout=10 -print_final_stats=1 "${dict[@]}" \
        -artifact_prefix="$findings/" "$scratch" "$seeds" >>"$log" 2>&1 || code=$?
    fi
  else
    work=$build/corpus/$t
    mkdir -p "$work"
    echo "== fuzz_$t: up to $runs executions or $budget s"
    "$exe" -runs="$runs" -max_total_time="$budget" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "${dict[@]}" -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1 || code=$?
  fi
  IFS='|' read -r execs speed edges outcome < <(figures "$log" "$code")
  seconds=$(( $(date +%s) - start ))
  [ "$outcome" = clean ] || status=1
  if [ "$mode" = campaign ]; then
    printf '   executions %s, %s exec/s, %s edges, %s s: %s\n' "$execs" "$speed" "$edges" "$seconds" "$outcome"
    [ "$outcome" = clean ] || { grep -m3 -E 'ERROR|runtime error|invariant broken|Test unit written' "$log" | sed 's/^/   /'; }
  fi
  table+=("$(printf '%-15s %12s %9s %7s %6s  %s' "$t" "$execs" "$speed" "$edges" "$seconds" "$outcome")")
done

echo
printf '%-15s %12s %9s %7s %6s  %s\n' target executions exec/s edges secs "crashes/leaks/sanitizer reports"
printf '%s\n' "${table[@]}"
if [ "$status" -ne 0 ]; then
  echo "fuzz: findings above; logs in $build/logs, inputs in $build/findings" >&2
fi
exit $status
