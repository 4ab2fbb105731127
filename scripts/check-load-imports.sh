#!/usr/bin/env bash
# check-load-imports.sh TRIPLET EXE "allowed dll names"
# Lists the exe's load-time imports and fails when one is not in the allowed set.
set -euo pipefail
triplet=$1; exe=$2; allowed=" $(echo "$3" | tr 'A-Z' 'a-z') "
imports=$("$triplet-objdump" -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
bad=0
for dll in $imports; do
  base=${dll%.dll}
  case "$allowed" in *" $base "*) ;; *) echo "load-time import outside the system's known DLLs: $dll" >&2; bad=1;; esac
done
echo "load-time imports of $(basename "$exe"): $(echo $imports)"
exit $bad
