#!/bin/sh
# Draws the program's icon (a level trace over water on a blue tile) with
# ImageMagick and writes it in the sizes the window system asks for.
set -e
cd "$(dirname "$0")/icons"
convert -size 256x256 xc:none \
  -fill '#17467a' -stroke '#0d2c4f' -strokewidth 6 -draw 'roundrectangle 8,8 247,247 40,40' \
  -fill '#2a6db3' -stroke none \
  -draw 'polygon 11,172 40,156 80,164 120,144 160,154 200,134 244,144 244,207 207,244 48,244 11,207' \
  -stroke '#ffffff' -strokewidth 8 -fill none \
  -draw 'stroke-linecap round line 44,52 44,212' -draw 'stroke-linecap round line 44,212 216,212' \
  -stroke '#7ee0ff' -strokewidth 14 -fill none \
  -draw "stroke-linejoin round stroke-linecap round path 'M 56,150 L 88,108 L 118,124 L 148,76 L 178,98 L 210,58'" \
  -strip -depth 8 torvik-zurozi-256.png
for s in 16 24 32 48 64 128; do
  convert torvik-zurozi-256.png -resize ${s}x${s} -strip -depth 8 torvik-zurozi-$s.png
done
