#!/bin/sh
# SPDX-License-Identifier: MIT

# Writes the Debian changelog of CHANGELOG.md: each release heading "## VERSION - YYYY-MM-DD"
# becomes an entry of PACKAGE signed by MAINTAINER, each "- " item a "  * " line and each line
# indented under it a continuation. Fails on a malformed line or one past 80 columns.
# Usage: scripts/debian-changelog.sh CHANGELOG.md PACKAGE "NAME <EMAIL>" OUTPUT
set -eu
if [ $# -ne 4 ]; then
    echo "usage: $0 CHANGELOG.md PACKAGE 'NAME <EMAIL>' OUTPUT" >&2
    exit 2
fi
trap 'rm -f "$4.tmp"' EXIT

awk -v package="$2" -v maintainer="$3" -v source="$1" '
function fail(why) {
    printf "%s:%d: %s\n", source, NR, why > "/dev/stderr"
    failed = 1
    exit 1
}
# "Fri, 18 Dec 2026 00:00:00 +0000" for "2026-12-18"; the weekday by Sakamoto'"'"'s method.
function rfc2822(ymd,   y, m, d, yy, t, days, months) {
    y = substr(ymd, 1, 4) + 0; m = substr(ymd, 6, 2) + 0; d = substr(ymd, 9, 2) + 0
    if (m < 1 || m > 12 || d < 1 || d > 31) fail("no such date: " ymd)
    split("0 3 2 5 0 3 5 1 4 6 2 4", t, " ")
    split("Sun Mon Tue Wed Thu Fri Sat", days, " ")
    split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", months, " ")
    yy = m < 3 ? y - 1 : y
    return sprintf("%s, %02d %s %04d 00:00:00 +0000", \
                   days[(yy + int(yy / 4) - int(yy / 100) + int(yy / 400) + t[m] + d) % 7 + 1], \
                   d, months[m], y)
}
function sign_off() {
    if (version != "") printf "\n -- %s  %s\n", maintainer, date
}
function put(line) {
    if (length(line) > 80) fail("longer than 80 columns in the Debian changelog")
    print line
}
/^## / {
    if ($0 !~ /^## [0-9][0-9A-Za-z.+~]* - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/)
        fail("a release heading is \"## VERSION - YYYY-MM-DD\"")
    sign_off()
    if (version != "") print ""
    version = $2
    date = rfc2822($4)
    printf "%s (%s) unstable; urgency=medium\n\n", package, version
    next
}
version == "" || /^$/ { next }
/^- / { put("  * " substr($0, 3)); next }
/^  [^ ]/ { put("    " substr($0, 3)); next }
{ fail("an item starts with \"- \" and goes on indented by two spaces") }
END {
    if (failed) exit 1
    if (version == "") fail("no release heading")
    sign_off()
}
' "$1" >"$4.tmp"
mv "$4.tmp" "$4"
