#!/bin/sh
# SPDX-License-Identifier: MIT

# Prepares the photographs for tessel_quality and tessel_scaling: installs Debian's
# mate-backgrounds (real photographs under GPL-2+, see
# /usr/share/doc/mate-backgrounds/copyright), scales each nature photograph to fill 320x200
# (centred crop), and makes one 3840x2160 picture for the timing. For tessel_scaling it
# keeps the photographs in their own sizes and proportions in scaling/, with a few cut or
# shrunk to other proportions (taller, square, panorama, small), and makes one 4000x3000
# photo. Needs ImageMagick.
#
#   bench/fetch_photos.sh [OUT_DIR]     default: build/photos
set -eu
cd "$(dirname "$0")/.."
out=${1:-build/photos}
src=/usr/share/backgrounds/mate/nature

if [ ! -d "$src" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        apt-get install -y --no-install-recommends mate-backgrounds
    else
        sudo apt-get install -y --no-install-recommends mate-backgrounds
    fi
fi
command -v convert >/dev/null || { echo "ImageMagick's convert is needed" >&2; exit 1; }

mkdir -p "$out/large"
for photo in "$src"/*.jpg; do
    name=$(basename "$photo" .jpg)
    convert "$photo" -resize '320x200^' -gravity center -extent 320x200 -strip \
        "PNG24:$out/$name.png"
done
convert "$src/LadyBird.jpg" -resize '3840x2160^' -gravity center -extent 3840x2160 -strip \
    "PNG24:$out/large/large.png"

mkdir -p "$out/scaling"
for photo in "$src"/*.jpg; do
    convert "$photo" -strip "PNG24:$out/scaling/$(basename "$photo" .jpg).png"
done
convert "$src/LadyBird.jpg" -gravity center -crop 1000x1600+0+0 +repage -strip \
    "PNG24:$out/scaling/LadyBird-tall.png"
convert "$src/Aqua.jpg" -gravity center -crop 1600x1600+0+0 +repage -strip \
    "PNG24:$out/scaling/Aqua-square.png"
convert "$src/Dune.jpg" -gravity center -crop 1680x560+0+0 +repage -strip \
    "PNG24:$out/scaling/Dune-panorama.png"
convert "$src/Garden.jpg" -resize 200x125 -strip "PNG24:$out/scaling/Garden-small.png"
convert "$src/YellowFlower.jpg" -gravity center -crop 1200x1600+0+0 +repage -resize 120x160 \
    -strip "PNG24:$out/scaling/YellowFlower-small-tall.png"
convert "$src/Wood.jpg" -resize '4000x3000^' -gravity center -extent 4000x3000 -strip \
    "PNG24:$out/large/photo4000.png"
ls "$out"
