#!/bin/sh
# SPDX-License-Identifier: MIT

# The window's resident memory over 200 open-and-convert cycles, with the accessibility bridge
# on and off: tessel_bench_window_memory twice on an X display of its own (Xvfb) with a
# private session bus and accessibility bus, as a desktop with a screen reader has them.
# Installs xvfb, dbus and at-spi2-core when they are missing.
#
#   bench/window_memory.sh [BUILD_DIR] [CYCLES]      default: build 200
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
cycles=${2:-200}
bench="$build/bench/tessel_bench_window_memory"
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }

missing=""
for package in xvfb dbus at-spi2-core; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $package"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        # shellcheck disable=SC2086 # the package list is meant to split into words
        apt-get install -y --no-install-recommends $missing
    else
        # shellcheck disable=SC2086
        sudo apt-get install -y --no-install-recommends $missing
    fi
fi

run=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$run"
}
trap cleanup EXIT INT TERM

# Everything the session keeps stays in $run.
export XDG_RUNTIME_DIR="$run/runtime" XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$run/cache"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
export GSETTINGS_BACKEND=memory

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$run/display" 2>/dev/null &
pids="$pids $!"
for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$run/display")
export DISPLAY

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
export DBUS_SESSION_BUS_ADDRESS
pids="$pids $(echo "$bus" | sed -n 2p)"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids="$pids $!"
for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.1
done

export QT_QPA_PLATFORM=xcb
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$bench" "$cycles"
echo
env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON "$bench" "$cycles"
