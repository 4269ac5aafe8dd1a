#!/usr/bin/env bash
# Runs a fuzz target from its seeds, with its dictionary:
#   run-fuzz.sh FUZZER WORKDIR [libFuzzer options...]
# RuzelStateFuzz starts from the seed states (seeds/, state.dict), RuzelUpdateFuzz from
# the update documents (update-seeds/, update.dict). New inputs go to WORKDIR/corpus
# (emptied first, so every run starts alike); a failing input is written to WORKDIR as
# crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail
fuzzer="$1"
workdir="$2"
shift 2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

case "$(basename "$fuzzer")" in
    RuzelUpdateFuzz) seeds="$here/update-seeds"; dict="$here/update.dict" ;;
    *)               seeds="$here/seeds";        dict="$here/state.dict" ;;
esac

rm -rf "$workdir/corpus"
mkdir -p "$workdir/corpus"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
exec "$fuzzer" -dict="$dict" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$workdir/" -print_final_stats=1 "$@" "$workdir/corpus" "$seeds"
