#!/usr/bin/env bash
# pack-skin.sh SEVENZIP SOURCE_DIR OUT.7z LABEL [LIST]
# Packs a folder into a solid 7z archive (LZMA2), paths relative to the folder, and
# prints the packed and unpacked sizes. With LIST (one relative path per line) only
# those files are packed; without it, the whole folder except hidden files and the
# "_src" drawing sources.
set -euo pipefail
sevenzip=$1; src=$2; out=$3; label=${4:-$(basename "$out")}; list=${5:-}
tmp=$out.tmp.7z
rm -f "$tmp"
mkdir -p "$(dirname "$out")"
opts=(a -t7z -m0=lzma2 -mx=9 -ms=on -mtm=off -mtc=off -mta=off -bd -bso0 -bsp0)
if [ -n "$list" ]; then
  if [ -s "$list" ]; then
    (cd "$src" && "$sevenzip" "${opts[@]}" "$tmp" "@$list")
  else
    (cd "$(mktemp -d)" && "$sevenzip" "${opts[@]}" "$tmp" .)  # nothing staged yet: an empty archive
  fi
  unpacked=$(cd "$src" && tr '\n' '\0' < "$list" | xargs -0 -r cat | wc -c)
else
  (cd "$src" && "$sevenzip" "${opts[@]}" -xr'!.*' -xr'!_src' "$tmp" .)
  unpacked=$(cd "$src" && find . -mindepth 1 \( -name '.*' -o -name _src \) -prune -o -type f -print0 | xargs -0 -r cat | wc -c)
fi
mv -f "$tmp" "$out"
packed=$(wc -c < "$out")
echo "$label: packed $packed bytes, unpacked $unpacked bytes"
