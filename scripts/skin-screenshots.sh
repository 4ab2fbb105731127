#!/usr/bin/env bash
# skin-screenshots.sh BUILD_DIR [OUT_DIR]
# Screenshots of every window of the shipped skin and of every page of the main window's
# "maintab", in Chinese and in English, taken from the Xvfb screen under Wine with the
# skin_shot program of BUILD_DIR (build it first: cmake --build BUILD_DIR --target skin_shot).
# Writes OUT_DIR/<name>-<lang>[-pN].png (OUT_DIR defaults to build/screenshots) and one
# labelled contact sheet OUT_DIR/contact-sheet.png.
#
# Without a compositing manager on Xvfb, Wine shows the soft shadow of a per-pixel layered
# window as its colour without the alpha, so the shadow margin reads as a dark frame here.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# Wine and the display run in a namespace of their own, as in the tests.
[ -n "${VELMAROK_PRIVATE_NS:-}" ] || exec "$root/scripts/private-ns" "$0" "$@"
build=$(realpath "${1:?usage: skin-screenshots.sh BUILD_DIR [OUT_DIR]}")
out=$(realpath -m "${2:-$root/build/screenshots}")
shot=$build/tests/skin/skin_shot.exe
[ -f "$shot" ] || { echo "no $shot: build the skin_shot target first" >&2; exit 1; }
export VELMAROK_DISPLAY=${VELMAROK_DISPLAY:-97}
display=:$VELMAROK_DISPLAY
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A private copy, so that a rebuild of the build dir during the run does not pull the
# program from under it.
cp "$shot" "$tmp/skin_shot.exe"
shot=$tmp/skin_shot.exe

"$root/scripts/wine-run" --prepare >/dev/null
trap 'rm -rf "$tmp"; "$root/scripts/wine-run" --stop' EXIT

# capture MARKUP LANG PNG [PAGE]
capture() {
  local markup=$1 lang=$2 png=$3 page=${4:-}
  local log=$tmp/run.log
  : >"$log"
  # Held long enough for the grab below; the program leaves by itself afterwards.
  "$root/scripts/wine-run" "$shot" "$markup" "$lang" ${page:+"$page"} --hold 2500 >"$log" 2>&1 &
  local pid=$!
  local ready=""
  for _ in $(seq 1 200); do
    ready=$(grep -m1 '^ready ' "$log" || true)
    [ -n "$ready" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    wait "$pid" || true
    echo "FAILED: $markup $lang $page" >&2; cat "$log" >&2
    return 1
  fi
  local l t r b
  read -r _ l t r b <<<"$(tr -d '\r' <<<"$ready")"
  DISPLAY=$display /usr/bin/import -window root -crop "$((r - l))x$((b - t))+$l+$t" +repage "$png"
  local status=0
  wait "$pid" || status=$?
  grep -v '^ready ' "$log" | sed 's/^/  /' >&2 || true
  if [ "$status" -ne 0 ]; then echo "$(basename "$png") (skin_shot exit $status)"; else basename "$png"; fi
}

made=()
for lang in zh_CN en_US; do
  for layout in mainframe mainframe_xp; do
    for page in 0 1 2 3 4 5 6 7; do
      png=$out/$layout-$lang-p$page.png
      capture "$layout.xml" "$lang" "$png" "$page" && made+=("$png")
    done
  done
  for markup in downloaderbox.xml common/xml_messagebox.xml common/xml_messagebox_noicon.xml xml_to32player.xml; do
    name=$(basename "$markup" .xml)
    png=$out/$name-$lang.png
    capture "$markup" "$lang" "$png" && made+=("$png")
  done
done

/usr/bin/montage -label '%t' "${made[@]}" -background '#6b7080' -fill white -font DejaVu-Sans -pointsize 12 \
  -tile 4x -geometry '480x300>+8+8' "$out/contact-sheet.png"
echo "screenshots: $out (${#made[@]} windows), contact sheet: $out/contact-sheet.png"
