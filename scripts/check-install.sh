#!/bin/sh
# SPDX-License-Identifier: MIT

# Installs a finished build into a temporary prefix and checks what a user gets: the
# installed command line converts the sample, its manual page and bash completion cover every
# option, the desktop entry is valid, the installed launcher finds the installed window
# module, and the Debian package holds all of it with its dependencies declared, without
# maintainer scripts, and passes lintian without errors or warnings.
# Usage: scripts/check-install.sh [build directory, default build]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "install check failed: $*" >&2
    exit 1
}

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
program="$prefix/bin/tesselrun"
[ -x "$program" ] || fail "no $program"

# The command line, run from a folder of its own; the files must be those of the build tree.
mkdir "$tmp/work" "$tmp/expected"
convert_sample() {
    "$1" -i "$root/examples/sample.png" -s mc -d floyd -nchars 64 -img -c64 -o sample >/dev/null ||
        fail "$1 could not convert the sample"
}
(cd "$tmp/work" && convert_sample "$program")
(cd "$tmp/expected" && convert_sample "$build/tesselrun")
for file in sample_charset.bin sample_charmap.bin sample_d800.bin sample_output.png \
    sample_sheet.png sample.prg; do
    [ -s "$tmp/work/$file" ] || fail "the installed tesselrun did not write $file"
    cmp -s "$tmp/work/$file" "$tmp/expected/$file" || fail "$file differs from the build's"
done
echo "install check: the installed tesselrun converts the sample"

# The manual page, the bash completion, the copyright file and the changelog, where man and
# bash-completion look for them; the page and the completion name every option of -h.
man_page="$prefix/share/man/man1/tesselrun.1.gz"
completion="$prefix/share/bash-completion/completions/tesselrun"
for file in "$man_page" "$completion" "$prefix/share/doc/karvo-mosaikon/copyright" \
    "$prefix/share/doc/karvo-mosaikon/changelog.gz"; do
    [ -s "$file" ] || fail "no $file"
done
scripts/check-docs.sh "$program" "$man_page" "$completion" >/dev/null ||
    fail "the installed manual page or completion does not match the installed tesselrun"
MANPATH="$prefix/share/man" man -w tesselrun >/dev/null 2>&1 ||
    fail "man does not find tesselrun's page under $prefix/share/man"
echo "install check: the installed manual page and bash completion cover every option"

# The rest only where the build has the window.
if [ ! -e "$build/libtessel_gui.so" ]; then
    echo "install check: no window module in $build, desktop checks skipped"
    exit 0
fi

desktop="$prefix/share/applications/karvo-mosaikon.desktop"
icon="$prefix/share/icons/hicolor/128x128/apps/karvo-mosaikon.png"
[ -n "$(find "$prefix" -path '*/karvo-mosaikon/libtessel_gui.so')" ] || fail "no installed module"
cmp -s "$icon" assets/icon.png || fail "no icon at $icon"
# The PNG header's width and height, as four big-endian bytes each.
[ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ')" = " 0 0 0 128 0 0 0 128" ] ||
    fail "the icon is not 128×128"
desktop-file-validate "$desktop" || fail "$desktop is not a valid desktop entry"
echo "install check: the desktop entry and the icon are in place"

# Started through a symbolic link from another folder, the launcher still finds the module
# relative to its real location: on the offscreen platform the window opens and keeps running
# until stopped, whereas a launcher without its module ends at once saying Qt is missing.
mkdir "$tmp/elsewhere"
ln -s "$program" "$tmp/elsewhere/tesselrun"
status=0
(cd "$tmp/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
    timeout 3 ./tesselrun >"$tmp/window.log" 2>&1) || status=$?
[ "$status" -eq 124 ] || fail "the installed window did not start (exit $status): $(cat "$tmp/window.log")"
echo "install check: the installed launcher opens the installed window"

# The Debian package: the same files under /usr, the libraries and the window's run-time
# packages among its dependencies.
(cd "$build" && cpack -G DEB -B "$tmp/package" >"$tmp/cpack.log" 2>&1) ||
    fail "cpack -G DEB failed: $(cat "$tmp/cpack.log")"
deb=$(find "$tmp/package" -maxdepth 1 -name 'karvo-mosaikon_*.deb')
[ -n "$deb" ] || fail "cpack made no .deb"
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/tesselrun /karvo-mosaikon/libtessel_gui.so \
    ./usr/share/applications/karvo-mosaikon.desktop \
    ./usr/share/icons/hicolor/128x128/apps/karvo-mosaikon.png \
    ./usr/share/man/man1/tesselrun.1.gz ./usr/share/bash-completion/completions/tesselrun \
    ./usr/share/doc/karvo-mosaikon/copyright ./usr/share/doc/karvo-mosaikon/changelog.gz; do
    echo "$contents" | grep -qF -- "$path" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libspng0 libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins \
    fonts-dejavu-core fonts-noto-color-emoji; do
    echo "$depends" | grep -qF -- "$package" || fail "the package does not depend on $package"
done
# The package names the address the About dialog shows.
home_page=$(sed -n 's/.*HOME_PAGE = "\([^"]*\)".*/\1/p' include/tessel/version.h)
[ -n "$home_page" ] && [ "$(dpkg-deb -f "$deb" Homepage)" = "$home_page" ] ||
    fail "the package's homepage is not $home_page"
echo "install check: $(basename "$deb") holds the installed files and declares its dependencies"

# The window module is a private library, not on the library path: the package has no
# maintainer scripts calling ldconfig (CPack writes them for libraries it takes for public).
dpkg-deb -e "$deb" "$tmp/control"
for script in preinst postinst prerm postrm; do
    [ ! -e "$tmp/control/$script" ] || fail "the package has a $script: $(cat "$tmp/control/$script")"
done

# Debian's own checker: no error and no warning (its pedantic and informational notes are
# shown, not fatal).
lintian --fail-on error,warning --display-info --pedantic "$deb" >"$tmp/lintian.log" 2>&1 ||
    fail "lintian rejects $(basename "$deb"):
$(cat "$tmp/lintian.log")"
grep -E '^[A-Z]: ' "$tmp/lintian.log" | sed 's/^/install check: lintian: /' || true
echo "install check: lintian accepts $(basename "$deb") (no errors, no warnings)"
