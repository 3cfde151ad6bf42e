#!/bin/sh
# SPDX-License-Identifier: MIT

# Installs what is missing, builds, and converts the bundled sample picture with every
# export; the files land in build/demo/.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target tesselrun

mkdir -p build/demo
build/tesselrun -i examples/sample.png -c64 -img -o build/demo/sample
echo
echo "Written to build/demo/: sample.prg runs on a C64 or in an emulator (LOAD, then RUN)."
