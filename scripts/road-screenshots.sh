#!/usr/bin/env bash
# road-screenshots.sh [OUT_DIR]
# A PNG of every page the real installer shows on its road, in Chinese and in English,
# at each display scale: 96, 120, 144 and 192 DPI (100 %, 125 %, 150 %, 200 %). The
# testbed build under its launch name, clicked through by the end-to-end driver
# (tests/e2e/installer_road.py) against the local test service. Roads: install (install
# page, download with its figures and speed, installation), cancel (the exit box) and
# failed (the download-failed page with its cause). English comes from the skin's own
# table with the English column under the code the installer asks for, placed next to
# the program as an override. Above 96 DPI each run has a Wine prefix of its own that
# reports that DPI (tests/at-dpi.sh). Writes OUT_DIR/<page>-<lang>-<dpi>dpi.png (default
# build/road-screenshots) and one contact sheet of them all, OUT_DIR/contact-sheet.png,
# with every picture at its own size, so that sharpness can be judged on it.
#   DPIS="96 144"  LANGS=zh_CN   narrow the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ -n "${VELMAROK_PRIVATE_NS:-}" ] || exec scripts/private-ns "$0" "$@"
build=$root/build/$(scripts/test-arch)-testbed
out=$(realpath -m "${1:-$root/build/road-screenshots}")
dpis=${DPIS:-96 120 144 192}
langs=${LANGS:-zh_CN en_US}
mkdir -p "$out"
scripts/wine-run --prepare
trap 'scripts/wine-run --stop' EXIT
status=0
for dpi in $dpis; do
  run=$out/.dpi$dpi
  rm -rf "$run"
  mkdir -p "$run"
  for lang in $langs; do
    for road in install cancel failed; do
      echo "== $road road, $lang, $dpi DPI"
      cmd=(python3 tests/e2e/installer_road.py "$build" "$road" --scenario gamestep --language "$lang" --shots "$run"
           --narrate)
      if [ "$dpi" = 96 ]; then "${cmd[@]}" || status=1; else tests/at-dpi.sh "$dpi" "${cmd[@]}" || status=1; fi
    done
  done
  for png in "$run"/*.png; do
    [ -e "$png" ] && mv -f "$png" "$out/$(basename "${png%.png}")-${dpi}dpi.png"
  done
  rm -rf "$run"
done
shots=()
for dpi in $dpis; do
  for lang in $langs; do
    for png in "$out"/*-"$lang"-"${dpi}"dpi.png; do [ -e "$png" ] && shots+=("$png"); done
  done
done
/usr/bin/montage -label '%t' "${shots[@]}" -background '#6b7080' -fill white -font DejaVu-Sans -pointsize 14 \
  -tile 6x -geometry '+8+8' "$out/contact-sheet.png"
echo "screenshots: $out (contact sheet: $out/contact-sheet.png)"
exit "$status"
