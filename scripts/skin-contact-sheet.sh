#!/usr/bin/env bash
# skin-contact-sheet.sh STAGE_DIR OUT.png
# One sheet of every rendered skin image (small ones enlarged 2x, each labelled with
# its path) on a neutral grey, for eyeballing the artwork after a change.
set -euo pipefail
stage=$1; out=$(realpath -m "$2")
mkdir -p "$(dirname "$out")"
cd "$stage"
mapfile -t files < <(find . -name '*.png' | sed 's|^\./||' | sort)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for f in "${files[@]}"; do
  w=$(identify -format %w "$f")
  if [ "$w" -le 200 ]; then scale=200%; else scale=100%; fi
  convert "$f" -filter point -resize "$scale" "$tmp/$(echo "$f" | tr / _)"
done
montage -label '%t' "$tmp"/*.png -background '#6b7080' -fill white -font DejaVu-Sans -pointsize 11 \
  -tile 8x -geometry '180x120>+6+6' "$out"
echo "contact sheet: $out (${#files[@]} images)"
