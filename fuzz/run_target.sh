#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one libFuzzer target for a while over a scratch copy of its seeds, so that the inputs
# it finds never land in the source tree. Exits non-zero on any fault the target or libFuzzer
# reports (a crash, a sanitizer report, a hang, too much memory); the input that caused it is
# kept in SCRATCH/artifacts/.
# Usage: fuzz/run_target.sh TARGET SEEDS DICTIONARY|- SCRATCH SECONDS
set -eu
[ $# -eq 5 ] || { echo "usage: $0 TARGET SEEDS DICTIONARY|- SCRATCH SECONDS" >&2; exit 2; }
target=$1 seeds=$2 dictionary=$3 scratch=$4 seconds=$5

rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/artifacts"
cp "$seeds"/* "$scratch/corpus/"

set -- -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$scratch/artifacts/"
[ "$dictionary" = - ] || set -- "$@" -dict="$dictionary"
# By default ASan keeps 256 MB of freed memory; after a few pictures near the pixel limit the
# RSS limit would trip on memory that is already freed.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=32" \
    exec "$target" "$@" "$scratch/corpus"
