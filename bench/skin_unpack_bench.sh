#!/usr/bin/env bash
# skin_unpack_bench.sh BUILD_DIR
# Unpacking the skin archive in the installer (UnpackSevenZip) against the same LZMA
# SDK's own extraction in the same process under the same Wine (SzArEx_Extract over every
# file), rounds alternating which runs first: both medians and the median per-round ratio.
# No process start-up on either side, so nothing flatters or burdens ours.
# Archives: a generated skin-sized one (about 1.5 MB unpacked) and the real skin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
exe=$build/bench/helpers/bench_skin_unpack.exe
archives=("Z:$build/bench/skin-like.7z")
[ -f "$build/generated/skin.7z" ] && archives+=("Z:$build/generated/skin.7z")

"$root/scripts/wine-run" "$exe" "${archives[@]}" | tr -d '\r' | awk '
  /^Z:/ { name = $1; sub(/:$/, "", name); n = split(name, p, "/"); name = p[n]; print; next }
  /^ours_ms=/ || /^library_ms=/ { next }
  /^ratio=/ { sub(/^ratio=/, ""); printf "%s: ratio UnpackSevenZip / the library in process = %.2f\n", name, $0; next }
  { print }'
