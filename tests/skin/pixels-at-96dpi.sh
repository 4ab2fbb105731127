#!/usr/bin/env bash
# pixels-at-96dpi.sh SKIN_SHOT.exe [--update]
# At 100 % the skin must look as it did before the toolkit learnt to scale: every page of
# the main window and every dialog, shown by skin_shot from the shipped archive, is
# compared with the picture kept in baseline-96dpi/ (taken from the program before that
# change). A pixel counts as changed when a channel differs by more than 6 %; up to 0.2 %
# of a window's pixels may change (text anti-aliasing and the like). --update writes the
# pictures anew from this build instead.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[ -n "${VELMAROK_PRIVATE_NS:-}" ] || exec "$root/scripts/private-ns" "$0" "$@"
shot=$(realpath "${1:?usage: pixels-at-96dpi.sh SKIN_SHOT.exe [--update]}")
update=${2:-}
baseline=$here/baseline-96dpi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$root/scripts/wine-run" --prepare >/dev/null
# A pointer left over the window by an earlier test would show a button hovered.
park_pointer() { DISPLAY=":${VELMAROK_DISPLAY:-97}" xdotool mousemove 0 0 >/dev/null 2>&1 || true; }

cases=()
for page in 0 1 2 3 4 6 7; do cases+=("mainframe.xml $page mainframe-p$page"); done
for markup in downloaderbox.xml common/xml_messagebox.xml xml_to32player.xml; do
  cases+=("$markup - $(basename "$markup" .xml)")
done

failed=0
for c in "${cases[@]}"; do
  read -r markup page name <<<"$c"
  bmp=$tmp/$name.bmp
  args=("$markup" zh_CN)
  [ "$page" = - ] || args+=("$page")
  park_pointer
  if ! "$root/scripts/wine-run" "$shot" "${args[@]}" --bmp "Z:$(tr / '\\' <<<"$bmp")" >"$tmp/run.log" 2>&1; then
    echo "$name: skin_shot failed"; cat "$tmp/run.log"; failed=1; continue
  fi
  if [ "$update" = --update ]; then
    convert "$bmp" "$baseline/$name.png"
    echo "$name: baseline written"
    continue
  fi
  size=$(identify -format '%w %h' "$baseline/$name.png")
  now=$(identify -format '%w %h' "$bmp")
  if [ "$size" != "$now" ]; then
    echo "$name: size $now, was $size"; failed=1; continue
  fi
  read -r w h <<<"$size"
  changed=$(compare -metric AE -fuzz 6% "$baseline/$name.png" "$bmp" "$tmp/$name-diff.png" 2>&1 >/dev/null || true)
  changed=${changed%%.*}
  allowed=$(( w * h / 500 ))
  if [ "${changed:-999999}" -gt "$allowed" ]; then
    echo "$name: $changed pixels changed (at most $allowed)"; failed=1
  else
    echo "$name: $changed pixels changed"
  fi
done
exit $failed
