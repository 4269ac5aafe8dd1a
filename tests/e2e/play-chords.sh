#!/usr/bin/env bash
# End to end, as a user hears it: starts a dummy JACK server and a virtual display,
# launches the app with a fresh home and "--pose chords-01", records what it plays,
# takes a screenshot, stops everything it started and checks the recording.
#
# Usage: play-chords.sh <app executable> <output folder>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_begin "$@"

# One listening run; its analysis decides the exit status.
listen() {
    e2e_start_jack "$work" || return 1
    e2e_start_display "$work" || return 1

    local recording="$out/e2e-recording.wav"
    e2e_start_capture "$recording"

    rm -rf "$work/home" && mkdir -p "$work/home"
    HOME="$work/home" "$app" --pose chords-01 > "$work/app.log" 2>&1 &
    pids+=($!)

    sleep 6
    e2e_shot "$out/e2e-screenshot.png" || echo "no screenshot taken"

    wait "$capture_pid" || true
    local status=0
    /usr/bin/python3 "$here/analyse_recording.py" "$recording" || status=$?
    e2e_stop_all
    return "$status"
}

if listen; then
    exit 0
fi
# A dropped audio period on a busy machine shifts the recording; only then is a
# second run fair.
if grep -qi xrun "$work/jackd.log"; then
    echo "the audio server reported dropouts; listening once more"
    listen
else
    exit 1
fi
