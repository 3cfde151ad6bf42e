#!/bin/sh
# SPDX-License-Identifier: MIT

# Fails when an include runs upward between the program's levels. From the bottom:
#   include/tessel/      the engine's public headers: only each other
#   src/engine/          the engine: the public headers and its own folder
#   src/cli/, src/gui/   the front ends: the public headers and their own folder
#   src/launcher/        the program: the public headers, the command line and the window
#                        module's entry point (gui/gui_module.h)
# Inside the engine, converter.h is the top: only the Converter's own sources (converter*.cpp)
# include it.
# A quoted include names a file of the including file's own folder, or a path under include/
# or src/; system headers (<...>) and Qt's generated .moc files are not looked at.
# Usage: scripts/check-layers.sh [source tree, default: this script's tree]
set -eu
cd "${1:-$(dirname "$0")/..}"

# The folder-qualified includes a file's level may use.
allowed_prefixes() {
    case "$1" in
        include/tessel/*) echo "tessel/" ;;
        src/engine/*) echo "tessel/ engine/" ;;
        src/cli/*) echo "tessel/ cli/" ;;
        src/gui/*) echo "tessel/ gui/" ;;
        src/launcher/*) echo "tessel/ launcher/ cli/ gui/gui_module.h" ;;
    esac
}

failures=0
for file in $(find include/tessel src -type f \( -name '*.h' -o -name '*.cpp' \) | sort); do
    folder=$(dirname "$file")
    allowed=$(allowed_prefixes "$file")
    for target in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        case "$target" in *.moc) continue ;; esac
        case "$target" in */*) ;; *) [ -f "$folder/$target" ] && continue ;; esac
        ok=no
        for prefix in $allowed; do
            case "$target" in "$prefix"*) ok=yes ;; esac
        done
        if [ "$ok" = no ]; then
            echo "layer check: $file includes \"$target\", outside what its level may reach" >&2
            failures=$((failures + 1))
        fi
        case "$file:$target" in
            src/engine/converter*.cpp:*) ;;
            include/tessel/*:tessel/converter.h | src/engine/*:tessel/converter.h)
                echo "layer check: $file includes \"$target\", the engine's top" >&2
                failures=$((failures + 1))
                ;;
        esac
    done
done

if [ "$failures" -gt 0 ]; then
    echo "layer check: $failures include(s) run upward or across" >&2
    exit 1
fi
echo "layer check: every include runs downward"
