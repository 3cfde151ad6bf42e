#!/bin/sh
# SPDX-License-Identifier: MIT
# scripts/check-layers.sh on small source trees made here: a clean tree passes, and a circle
# of includes between modules (across folders or inside one) or an upward include fails with
# the message naming each include.
set -eu
checker="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# file PATH [INCLUDE...]: a source file of the tree that includes each INCLUDE ("..." form).
file() {
    path="$tree/$1"
    shift
    mkdir -p "${path%/*}"
    : >"$path"
    for target in "$@"; do
        echo "#include \"$target\"" >>"$path"
    done
}

# expect NAME STATUS [LINE...]: the checker's status on the tree, and lines its output holds.
expect() {
    name=$1 status=$2
    shift 2
    got=0
    sh "$checker" "$tree" >"$scratch/out" 2>&1 || got=$?
    if [ "$got" -ne "$status" ]; then
        echo "FAIL $name: exit status $got, expected $status" >&2
        cat "$scratch/out" >&2
        failed=$((failed + 1))
        return
    fi
    for line in "$@"; do
        if ! grep -qxF "$line" "$scratch/out"; then
            echo "FAIL $name: no line '$line' in:" >&2
            cat "$scratch/out" >&2
            failed=$((failed + 1))
            return
        fi
    done
    echo "ok $name"
}

new_tree() {
    tree="$scratch/$1"
    mkdir -p "$tree/include/tessel" "$tree/src"
}

new_tree clean
file include/tessel/palette.h
file src/engine/palette.cpp tessel/palette.h nearest.h
file src/engine/nearest.h
file src/engine/nearest.cpp nearest.h
file src/gui/window.cpp window.h tessel/palette.h
file src/gui/window.h
expect "a clean tree" 0 "layer check: every include runs downward, and none in a circle"

# A public header and its source in the engine's folder are one module.
new_tree two_files
file include/tessel/palette.h
file src/engine/palette.cpp tessel/palette.h nearest.h
file src/engine/nearest.h tessel/palette.h
expect "a circle of two modules across folders" 1 \
    "layer check: include circle between 2 modules:" \
    'layer check:   src/engine/palette.cpp includes "nearest.h"' \
    'layer check:   src/engine/nearest.h includes "tessel/palette.h"' \
    "layer check: 0 include(s) run upward or across, 1 circle(s)"

new_tree three_modules
file src/gui/a.h
file src/gui/a.cpp a.h b.h
file src/gui/b.h
file src/gui/b.cpp b.h c.h
file src/gui/c.h
file src/gui/c.cpp c.h a.h
expect "a circle of three modules in one folder" 1 \
    "layer check: include circle between 3 modules:" \
    'layer check:   src/gui/a.cpp includes "b.h"' \
    'layer check:   src/gui/b.cpp includes "c.h"' \
    'layer check:   src/gui/c.cpp includes "a.h"'

new_tree upward
file src/gui/window.h
file src/engine/picture.cpp gui/window.h
expect "an include running upward" 1 \
    'layer check: src/engine/picture.cpp includes "gui/window.h", outside what its level may reach' \
    "layer check: 1 include(s) run upward or across, 0 circle(s)"

if [ "$failed" -gt 0 ]; then
    echo "$failed case(s) failed" >&2
    exit 1
fi
