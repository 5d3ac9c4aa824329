#!/usr/bin/env bash
# Regenerates the icon files from the vector drawing below (ImageMagick). The PNGs are committed;
# run this only when the artwork changes.
set -euo pipefail
cd "$(dirname "$0")"
# A rounded teal square with a white "K" whose lower leg ends in a small speech tail.
draw() {  # draw <size> <out>
  local s=$1 out=$2
  convert -size 512x512 xc:none \
    -fill '#0f766e' -draw 'roundrectangle 16,16 496,496 96,96' \
    -fill white -draw 'polygon 150,110 222,110 222,232 330,110 420,110 290,250 430,402 336,402 222,276 222,402 150,402' \
    -fill '#fbbf24' -draw 'circle 392,150 392,112' \
    -resize "${s}x${s}" -depth 8 -define png:color-type=6 "$out"
}
draw 32 32x32.png
draw 64 32x32@2x.png
draw 128 128x128.png
draw 256 128x128@2x.png
draw 256 256x256.png
convert 256x256.png 128x128.png 32x32.png icon.ico
convert 256x256.png icon.icns 2>/dev/null || cp 256x256.png icon.icns
