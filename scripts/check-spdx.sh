#!/bin/sh
# SPDX-License-Identifier: MIT

# Fails, naming them, when tracked source files do not start with the project's licence line
# "SPDX-License-Identifier: MIT": on the first line, or on the second after a "#!" line.
# Source files are C++, CMake, shell, Python, 64tass and troff files, sanitizer suppressions,
# the bash completion, and every other file that starts with "#!".
# Usage: scripts/check-spdx.sh [--fix] [source directory, default this script's project]
# --fix adds the line, in the comment style of each file's language, to the files lacking it.
set -eu
fix=false
if [ "${1:-}" = "--fix" ]; then
    fix=true
    shift
fi
cd "${1:-$(dirname "$0")/..}"

LICENCE_LINE="SPDX-License-Identifier: MIT"

# The project's files: those git tracks, or outside a checkout every file but the builds'.
list_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files
    else
        find . -type f ! -path './.git/*' ! -path './build*' | sed 's|^\./||'
    fi
}

# The comment that starts the licence line in a file's language; nothing for other files.
comment_of() {
    case "$1" in
    *.cpp | *.h | *.c) echo "//" ;;
    *.s) echo ";" ;;
    *.1 | *.1.in) echo '.\"' ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py | *.supp | *.bash) echo "#" ;;
    *) [ "$(head -c 2 "$1")" = "#!" ] && echo "#" || true ;;
    esac
}

has_line() {
    line=1
    [ "$(head -c 2 "$1")" = "#!" ] && line=2
    sed -n "${line}p" "$1" | grep -qF "$LICENCE_LINE"
}

# The line first (after a "#!" line), then a blank line before what the file had.
add_line() {
    tmp="$1.spdx-tmp"
    if [ "$(head -c 2 "$1")" = "#!" ]; then
        { sed -n 1p "$1" && printf '%s %s\n\n' "$2" "$LICENCE_LINE" && sed 1d "$1"; } >"$tmp"
    else
        { printf '%s %s\n\n' "$2" "$LICENCE_LINE" && cat "$1"; } >"$tmp"
    fi
    chmod --reference="$1" "$tmp"
    mv "$tmp" "$1"
}

checked=0
missing=""
while IFS= read -r file; do
    [ -f "$file" ] || continue
    comment=$(comment_of "$file")
    [ -n "$comment" ] || continue
    checked=$((checked + 1))
    has_line "$file" && continue
    if $fix; then
        add_line "$file" "$comment"
        echo "spdx: added the licence line to $file"
    else
        missing="$missing  $file
"
    fi
done <<EOF
$(list_files)
EOF

if [ -n "$missing" ]; then
    echo "spdx: these source files lack \"$LICENCE_LINE\" on their first line (the second after #!):" >&2
    printf '%s' "$missing" >&2
    echo "spdx: scripts/check-spdx.sh --fix adds it." >&2
    exit 1
fi
echo "spdx: all $checked source files carry \"$LICENCE_LINE\""
