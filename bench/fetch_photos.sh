#!/bin/sh
# Prepares the photographs for tessel_quality: installs Debian's mate-backgrounds (real
# photographs under GPL-2+, see /usr/share/doc/mate-backgrounds/copyright), scales each
# nature photograph to fill 320x200 (centred crop), and makes one 3840x2160 picture for the
# timing. Needs ImageMagick.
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
ls "$out"
