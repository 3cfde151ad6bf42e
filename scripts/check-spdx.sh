#!/bin/sh
# SPDX-License-Identifier: MIT

# Fails, naming them, when tracked source files do not start with the project's licence line
# "SPDX-License-Identifier: MIT": on the first line, or on the second after a "#!" line.
# Source files are C++, CMake, shell, Python, 64tass and troff files, sanitizer suppressions,
# the bash completion, and the files without an extension that start with "#!".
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

# The files lacking the line, each after the comment that starts the line in its language, a
# tab between; and the number of source files checked, last. One awk reads the first two
# lines of every source file.
find_missing() {
    awk -v licence_line="$LICENCE_LINE" '
    function comment_of(name,   first) {
        if (name ~ /\.(cpp|h|c)$/) return "//"
        if (name ~ /\.s$/) return ";"
        if (name ~ /\.1(\.in)?$/) return ".\\\""
        if (name ~ /(^|\/)CMakeLists\.txt$/ || name ~ /\.(cmake|sh|py|supp|bash)$/) return "#"
        if (name ~ /\.[^\/]*$/) return ""
        # A name without an extension: a script when it starts with "#!".
        first = ""
        getline first <name
        close(name)
        return first ~ /^#!/ ? "#" : ""
    }
    {
        comment = comment_of($0)
        if (comment == "") next
        first = ""
        second = ""
        if ((getline first <$0) < 0) next # not in the working tree
        getline second <$0
        close($0)
        checked++
        if (index(first ~ /^#!/ ? second : first, licence_line) == 0) print comment "\t" $0
    }
    END { print checked + 0 }
    '
}

# The line first (after a "#!" line), then a blank line before what the file had; in troff,
# where a blank line is printed, a comment line instead.
add_line() { # comment, file
    tmp="$2.spdx-tmp"
    after=""
    [ "$1" = '.\"' ] && after='.\"'
    {
        [ "$(head -c 2 "$2")" = "#!" ] && sed -n 1p "$2"
        printf '%s %s\n%s\n' "$1" "$LICENCE_LINE" "$after"
        if [ "$(head -c 2 "$2")" = "#!" ]; then sed 1d "$2"; else cat "$2"; fi
    } >"$tmp"
    chmod --reference="$2" "$tmp"
    mv "$tmp" "$2"
}

result=$(list_files | find_missing)
checked=$(echo "$result" | tail -n 1)
missing=$(echo "$result" | sed '$d')
if $fix && [ -n "$missing" ]; then
    echo "$missing" | while IFS="$(printf '\t')" read -r comment file; do
        add_line "$comment" "$file"
        echo "spdx: added the licence line to $file"
    done
    missing=""
fi

if [ -n "$missing" ]; then
    echo "spdx: these source files lack \"$LICENCE_LINE\" on their first line (the second after #!):" >&2
    echo "$missing" | cut -f 2 | sed 's/^/  /' >&2
    echo "spdx: scripts/check-spdx.sh --fix adds it." >&2
    exit 1
fi
echo "spdx: all $checked source files carry \"$LICENCE_LINE\""
