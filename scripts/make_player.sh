#!/bin/sh
# SPDX-License-Identifier: MIT

# Assembles the multi-picture player (assets/player/multi_player.s) into the bytes the
# program embeds, assets/player/multi_player.prg. Needs 64tass (Debian package 64tass);
# the build itself does not. A test assembles it again and compares.
set -eu
cd "$(dirname "$0")/../assets/player"
64tass -q -Wall -o multi_player.prg multi_player.s
echo "multi_player.prg $(wc -c < multi_player.prg) bytes"
