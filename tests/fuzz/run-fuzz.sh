#!/usr/bin/env bash
# Runs the saved-state fuzz target from the seed states.
#   run-fuzz.sh FUZZER WORKDIR [libFuzzer options...]
# New inputs go to WORKDIR/corpus (emptied first, so every run starts alike); a
# failing input is written to WORKDIR as crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail
fuzzer="$1"
workdir="$2"
shift 2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

rm -rf "$workdir/corpus"
mkdir -p "$workdir/corpus"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
exec "$fuzzer" -dict="$here/state.dict" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$workdir/" -print_final_stats=1 "$@" "$workdir/corpus" "$here/seeds"
