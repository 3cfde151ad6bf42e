#!/bin/sh
# SPDX-License-Identifier: MIT

# Installs the Debian / Ubuntu packages needed to build and test the project, only those
# that are missing. As root it installs them; otherwise it prints the apt line to run.
set -eu

# qt6-base-dev: the desktop window (Qt 6 Widgets, with Qt Test for its tests). The two font
# packages draw every symbol of the window's status line (DejaVu: ✔ ✘ ↺ ℹ ⚠; Noto Color
# Emoji: ⏳ 🔍 💡), which would otherwise show as empty boxes on a fresh system.
# dpkg-dev and desktop-file-utils: the Debian package's library dependencies (dpkg-shlibdeps)
# and the check of the desktop entry. libstb-dev: stb_image_resize, the scaling step's kernels.
PACKAGES="g++ cmake make pkg-config libspng-dev zlib1g-dev libstb-dev libgtest-dev libbenchmark-dev
qt6-base-dev fonts-dejavu-core fonts-noto-color-emoji dpkg-dev desktop-file-utils"
# xvfb and libxcb1-dev: the closing test runs the real program on an X server of its own and
# closes it as a window manager does.
PACKAGES="$PACKAGES xvfb libxcb1-dev"
# The assemblers and compilers that the source-export tests feed the exported files to.
PACKAGES="$PACKAGES gcc acme 64tass cc65"
# clang and its runtimes (libFuzzer, the sanitizers' libraries): the fuzz targets.
PACKAGES="$PACKAGES clang libclang-rt-dev"
# nlohmann-json3-dev: the tests read the Petmate workspaces back with it (the program writes
# them without it).
PACKAGES="$PACKAGES nlohmann-json3-dev"
# lintian checks the Debian package; man-db (man, with groff) renders the manual page.
PACKAGES="$PACKAGES lintian man-db"

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

if [ -z "$missing" ]; then
    echo "All build dependencies are installed."
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages:$missing"
    echo "Install them with:"
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends$missing"
    exit 1
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086 # the package list is meant to split into words
apt-get install -y -q --no-install-recommends $missing
