#!/usr/bin/env bash
# road-screenshots.sh [OUT_DIR]
# A PNG of every page the real installer shows on its road, in Chinese and in English:
# the testbed build under its launch name, clicked through by the end-to-end driver
# (tests/e2e/installer_road.py) against the local test service. Roads: install (install
# page, download with its figures and speed, installation), cancel (the exit box) and
# failed (the download-failed page with its cause). English comes from the skin's own
# table with the English column under the code the installer asks for, placed next to
# the program as an override. Writes OUT_DIR/<page>-<lang>.png (default
# build/road-screenshots) and OUT_DIR/contact-sheet.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ -n "${VELMAROK_PRIVATE_NS:-}" ] || exec scripts/private-ns "$0" "$@"
build=$root/build/$(scripts/test-arch)-testbed
out=$(realpath -m "${1:-$root/build/road-screenshots}")
mkdir -p "$out"
scripts/wine-run --prepare
trap 'scripts/wine-run --stop' EXIT
status=0
for lang in zh_CN en_US; do
  for road in install cancel failed; do
    echo "== $road road, $lang"
    python3 tests/e2e/installer_road.py "$build" "$road" --scenario gamestep --language "$lang" --shots "$out" --narrate || status=1
  done
done
shots=("$out"/*-zh_CN.png "$out"/*-en_US.png)
/usr/bin/montage -label '%t' "${shots[@]}" -background '#6b7080' -fill white -font DejaVu-Sans -pointsize 12 \
  -tile 4x -geometry '480x300>+8+8' "$out/contact-sheet.png"
echo "screenshots: $out (contact sheet: $out/contact-sheet.png)"
exit "$status"
