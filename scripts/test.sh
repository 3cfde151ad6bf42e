#!/bin/sh
# SPDX-License-Identifier: MIT

# Installs what is missing, builds, and runs every test: once in a release build, whose
# installed form and Debian package are checked too; once under AddressSanitizer and
# UndefinedBehaviorSanitizer; the engine's, command line's and launcher's tests once more under
# ThreadSanitizer (without the window, whose toolkit is not built for it); and every fuzz
# target, built with clang, for a while over its seeds. Each stage says how long it took.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

release() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
}

install_check() {
    scripts/check-install.sh build
}

address_sanitizer() {
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTESSEL_SANITIZE=ON \
        -DTESSEL_BUILD_BENCH=OFF
    cmake --build build-sanitize -j "$jobs"
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
}

# Optimised, so that the tests run at a bearable speed under the race detector.
thread_sanitizer() {
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSEL_SANITIZE=thread \
        -DTESSEL_BUILD_BENCH=OFF -DTESSEL_BUILD_GUI=OFF
    cmake --build build-tsan -j "$jobs"
    TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}second_deadlock_stack=1" \
        ctest --test-dir build-tsan --output-on-failure -j "$jobs"
}

# The fuzz targets are the list in fuzz/CMakeLists.txt; ctest runs each (fuzz/README.md).
fuzz() {
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTESSEL_FUZZ=ON -DTESSEL_BUILD_TESTS=OFF -DTESSEL_BUILD_BENCH=OFF -DTESSEL_BUILD_GUI=OFF
    cmake --build build-fuzz -j "$jobs" --target fuzz_targets
    ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
}

times=""
stage() {
    start=$(date +%s)
    "$1"
    times="$times
  $1: $(($(date +%s) - start)) s"
}

begin=$(date +%s)
for name in release install_check address_sanitizer thread_sanitizer fuzz; do
    stage "$name"
done
echo "Every stage passed, in $(($(date +%s) - begin)) s:$times"
