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
# Nor may includes run in a circle between modules, inside a level or not. A module is X.h
# with its X.cpp (a public header include/tessel/X.h goes with src/engine/X.cpp); a file
# without its pair is a module of its own. A circle is reported with the include of each step.
# A quoted include names a file of the including file's own folder, or a path under include/
# or src/; system headers (<...>) and Qt's generated .moc files are not looked at.
# Usage: scripts/check-layers.sh [source tree, default: this script's tree]
set -eu
cd "${1:-$(dirname "$0")/..}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# One line per include between two modules: "FROM TO FILE TARGET".
: >"$scratch/steps"

# The module a file belongs to, in $module: its folder (the engine's for a public header) and
# its name without the extension.
module_of() {
    case "$1" in
        include/tessel/*) module="src/engine/${1##*/}" ;;
        *) module="$1" ;;
    esac
    module="${module%.*}"
}

# The file an include names, in $resolved; empty for a file outside the tree.
resolve() {
    resolved=""
    case "$2" in
        */*)
            for root in include src; do
                if [ -f "$root/$2" ]; then
                    resolved="$root/$2"
                    return
                fi
            done
            ;;
        *) [ -f "${1%/*}/$2" ] && resolved="${1%/*}/$2" ;;
    esac
}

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
        resolve "$file" "$target"
        if [ -n "$resolved" ]; then
            module_of "$file"
            from=$module
            module_of "$resolved"
            [ "$from" = "$module" ] || echo "$from $module $file $target" >>"$scratch/steps"
        fi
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

# tsort names the modules of each circle it finds, in the order the includes run.
sorted=yes
cut -d' ' -f1,2 "$scratch/steps" | LC_ALL=C tsort >/dev/null 2>"$scratch/loops" || sorted=no
circle=""
circles=0
report_circle() {
    [ -n "$circle" ] || return 0
    set -- $circle $circle
    count=$(($# / 2))
    echo "layer check: include circle between $count modules:" >&2
    while [ "$count" -gt 0 ]; do
        awk -v from="$1" -v to="$2" '$1 == from && $2 == to {
            printf "layer check:   %s includes \"%s\"\n", $3, $4; exit }' "$scratch/steps" >&2
        shift
        count=$((count - 1))
    done
    circles=$((circles + 1))
    circle=""
}
while IFS= read -r line; do
    case "$line" in
        *"input contains a loop:") report_circle ;;
        "tsort: "*) circle="$circle ${line#tsort: }" ;;
    esac
done <"$scratch/loops"
report_circle
if [ "$sorted" = no ] && [ "$circles" -eq 0 ]; then
    echo "layer check: tsort failed:" "$(cat "$scratch/loops")" >&2
    exit 1
fi

if [ "$failures" -gt 0 ] || [ "$circles" -gt 0 ]; then
    echo "layer check: $failures include(s) run upward or across, $circles circle(s)" >&2
    exit 1
fi
echo "layer check: every include runs downward, and none in a circle"
