#!/bin/sh
# SPDX-License-Identifier: MIT

# Checks that the manual page and the bash completion keep up with the program they describe:
# "tesselrun --version" and "-version" print the version the page shows; the page renders
# without a warning and names every option of "tesselrun -h"; the completion, sourced into
# bash and asked as bash asks it, offers exactly those options, after -d the methods that
# the program names when it refuses one, after -i the PNG pictures and folders, after
# -palette the palette files, and after -charset-in every file. Reports every difference
# before failing.
# Usage: scripts/check-docs.sh TESSELRUN MANUAL_PAGE BASH_COMPLETION
set -eu
if [ $# -ne 3 ]; then
    echo "usage: $0 TESSELRUN MANUAL_PAGE BASH_COMPLETION" >&2
    exit 2
fi
program=$1
page=$2
completion=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C.UTF-8

failures=0
fail() {
    echo "docs check failed: $*" >&2
    failures=$((failures + 1))
}

# Every option word the help text names, also inside the descriptions (-bg2, -bg3).
"$program" -h | grep -oE '(^|[[:space:](])--?[a-z0-9][a-z0-9-]*' | sed 's/^[[:space:](]*//' |
    sort -u >"$tmp/options"
[ "$(wc -l <"$tmp/options")" -ge 10 ] || fail "tesselrun -h names only: $(cat "$tmp/options")"

# ---- The version ----
version_line=$("$program" --version) || fail "tesselrun --version failed"
[ "$("$program" -version)" = "$version_line" ] || fail "tesselrun -version differs from --version"
version=${version_line#tesselrun }
case $version_line in
"tesselrun "[0-9]*) ;;
*) fail "tesselrun --version printed \"$version_line\", not \"tesselrun VERSION\"" ;;
esac

# ---- The manual page ----
MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >/dev/null 2>"$tmp/warnings" ||
    fail "man could not render $page"
[ ! -s "$tmp/warnings" ] || fail "$page renders with warnings: $(cat "$tmp/warnings")"
# Wide, so that no option is broken across lines.
MANWIDTH=1000 man -E UTF-8 -l "$page" >"$tmp/page" 2>/dev/null
missing=""
while IFS= read -r option; do
    grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|$)" "$tmp/page" ||
        missing="$missing $option"
done <"$tmp/options"
[ -z "$missing" ] || fail "the manual page does not name these options of tesselrun -h:$missing"
grep -qF "KARVO - Mosaikon $version " "$tmp/page" ||
    fail "the manual page does not show the version $version"

# ---- The completion ----
# What the completion offers for a command line whose last word is being typed, one a line,
# sorted: the function that "complete -p tesselrun" names, called as bash calls it.
offers() {
    bash --norc --noprofile -c '
        source "$1" || exit 3
        shift
        registered=$(complete -p tesselrun) || exit 4
        function=${registered#*-F }
        function=${function%% *}
        COMP_WORDS=(tesselrun "$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        COMPREPLY=()
        "$function" tesselrun "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"
    ' completion "$completion" "$@" >"$tmp/raw" || return 1
    sort -u "$tmp/raw"
}

# The words the completion lacks and those it offers too many, as a failure.
compare() { # what is typed, expected words, offered words
    lacks=$(comm -23 "$2" "$3" | tr '\n' ' ')
    extra=$(comm -13 "$2" "$3" | tr '\n' ' ')
    [ -z "$lacks" ] || fail "after \"$1 \" the completion does not offer: $lacks"
    [ -z "$extra" ] || fail "after \"$1 \" the completion offers too: $extra"
}

offers "" >"$tmp/offered" || fail "$completion does not register a completion for tesselrun"
compare "tesselrun" "$tmp/options" "$tmp/offered"

"$program" -i "$root/examples/sample.png" -d '?' | sed -n 's/^Error: -d must be one of: //p' |
    tr ',' '\n' | tr -d ' ' | sort -u >"$tmp/methods"
[ -s "$tmp/methods" ] || fail "tesselrun names no dithering methods when it refuses one"
offers -d "" >"$tmp/offered"
compare "tesselrun -d" "$tmp/methods" "$tmp/offered"

# In a folder with a picture, a palette file, a text and a folder.
mkdir -p "$tmp/pictures/sub"
: >"$tmp/pictures/pic.png"
: >"$tmp/pictures/mine.vpl"
: >"$tmp/pictures/notes.md"
printf '%s\n' pic.png sub >"$tmp/expected"
(cd "$tmp/pictures" && offers -i "") >"$tmp/offered"
compare "tesselrun -i" "$tmp/expected" "$tmp/offered"
echo mine.vpl >"$tmp/expected"
(cd "$tmp/pictures" && offers -palette mi) >"$tmp/offered"
compare "tesselrun -palette mi" "$tmp/expected" "$tmp/offered"
# A font has no one extension: every file, and the folders.
printf '%s\n' mine.vpl notes.md pic.png sub >"$tmp/expected"
(cd "$tmp/pictures" && offers -charset-in "") >"$tmp/offered"
compare "tesselrun -charset-in" "$tmp/expected" "$tmp/offered"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "docs check: $(wc -l <"$tmp/options") options of tesselrun -h in the manual page and the completion; $version_line"
