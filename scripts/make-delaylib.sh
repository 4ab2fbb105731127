#!/usr/bin/env bash
# make-delaylib.sh TRIPLET DLLNAME OUT.a
# Makes a delay-import library for a system DLL from the toolchain's own import library,
# so that the DLL is loaded on first use (after the exe has restricted the DLL search to
# the system folder) instead of at process start.
set -euo pipefail
triplet=$1; dll=$2; out=$3
imp=/usr/$triplet/lib/lib$dll.a
[ -f "$imp" ] || { echo "make-delaylib: no import library $imp" >&2; exit 1; }
def=$out.def
{
  echo "LIBRARY $dll.dll"
  echo "EXPORTS"
  if [ "$triplet" = i686-w64-mingw32 ]; then
    "$triplet-nm" "$imp" | awk '$2=="I" && $3 ~ /^__imp__/ {print substr($3, 8)}'
  else
    "$triplet-nm" "$imp" | awk '$2=="I" && $3 ~ /^__imp_/ {print substr($3, 7)}'
  fi | sort -u
} > "$def"
"$triplet-dlltool" -k -d "$def" -y "$out" -D "$dll.dll"
