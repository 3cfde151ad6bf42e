#!/bin/sh
# SPDX-License-Identifier: MIT

# Makes the frames of tessel_bench_several: 100 pictures of 320x200, a slow pan across one of
# Debian's mate-backgrounds photographs (GPL-2+), as an animation would move across a scene.
# Needs ImageMagick.
#
#   bench/make_pan.sh [OUT_DIR] [FRAMES]     default: build/pan 100
set -eu
cd "$(dirname "$0")/.."
out=${1:-build/pan}
frames=${2:-100}
photo=/usr/share/backgrounds/mate/nature/LadyBird.jpg

if [ ! -f "$photo" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        apt-get install -y --no-install-recommends mate-backgrounds
    else
        sudo apt-get install -y --no-install-recommends mate-backgrounds
    fi
fi
command -v convert >/dev/null || { echo "ImageMagick's convert is needed" >&2; exit 1; }

mkdir -p "$out"
# 416x260: the pan moves 96 pixels right and 60 down over the frames.
convert "$photo" -resize 'x260' -strip "$out/scene.png"
i=0
while [ "$i" -lt "$frames" ]; do
    x=$((i * 96 / frames))
    y=$((i * 60 / frames))
    convert "$out/scene.png" -crop "320x200+$x+$y" +repage -strip \
        "PNG24:$out/frame_$(printf %03d "$i").png"
    i=$((i + 1))
done
rm "$out/scene.png"
echo "$frames frames in $out"
