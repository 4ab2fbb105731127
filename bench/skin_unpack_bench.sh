#!/usr/bin/env bash
# skin_unpack_bench.sh BUILD_DIR
# Unpacking the skin archive in the installer (UnpackSevenZip, under Wine) against the
# Debian 7zz tool extracting the same archive natively: both medians and the ratio.
# Archives: a generated skin-sized one (about 1.5 MB unpacked) and the real skin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
exe=$build/bench/helpers/bench_skin_unpack.exe
runs=15
archives=("$build/bench/skin-like.7z")
[ -f "$build/generated/skin.7z" ] && archives+=("$build/generated/skin.7z")

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for archive in "${archives[@]}"; do
  out=$("$root/scripts/wine-run" "$exe" "Z:$archive" | tr -d '\r')
  echo "$out" | grep -v '^ours_ms='
  ours=$(echo "$out" | sed -n 's/^ours_ms=//p')
  tmp=$(mktemp -d)
  times=()
  for ((i = 0; i <= runs; i++)); do
    rm -rf "$tmp/x"
    start=$(date +%s%N)
    7zz x -y -bd -bso0 -bsp0 -o"$tmp/x" "$archive"
    end=$(date +%s%N)
    [ "$i" -gt 0 ] && times+=("$(( (end - start) / 1000 ))")
  done
  tests=()
  for ((i = 0; i <= runs; i++)); do
    start=$(date +%s%N)
    7zz t -bd -bso0 -bsp0 "$archive"
    end=$(date +%s%N)
    [ "$i" -gt 0 ] && tests+=("$(( (end - start) / 1000 ))")
  done
  rm -rf "$tmp"
  x=$(printf '%s\n' "${times[@]}" | median)
  t=$(printf '%s\n' "${tests[@]}" | median)
  awk -v ours="$ours" -v x="$x" -v t="$t" -v name="$(basename "$archive")" 'BEGIN {
    printf "%s: UnpackSevenZip %.2f ms; 7zz x (extract to disk, process included) %.2f ms; 7zz t (decode only, process included) %.2f ms\n", name, ours, x / 1000, t / 1000
    printf "%s: ratio UnpackSevenZip / 7zz x = %.2f, / 7zz t = %.2f\n", name, ours / (x / 1000), ours / (t / 1000)
  }'
done
