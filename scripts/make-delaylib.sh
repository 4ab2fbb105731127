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

# GNU ld for i386 drops the code section of an import-library member whose jump-thunk
# symbol (_Name@N) nobody references, to shed thunks that dllimport callers skip. In a
# delay-import member that section also holds the first-call stub which the member's
# address slot points at, so every function called through __imp__Name@N (all the
# Windows headers' dllimport declarations) kept a slot of 0. With the thunk symbols made
# local the linker has nothing to judge the section by and keeps it; a call through a
# plain, non-dllimport declaration then fails to link instead of failing at run time.
if [ "$triplet" = i686-w64-mingw32 ]; then
  thunks=$out.thunks
  "$triplet-nm" "$out" 2>/dev/null \
    | awk '$2=="T" && $3 !~ /^(___tailMerge_|__DELAY_IMPORT_DESCRIPTOR_)/ {print $3}' | sort -u > "$thunks"
  "$triplet-objcopy" --localize-symbols="$thunks" "$out" "$out.tmp"
  mv -f "$out.tmp" "$out"
fi
