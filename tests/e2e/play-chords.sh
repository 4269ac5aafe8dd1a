#!/usr/bin/env bash
# End to end, as a user hears it: starts a dummy JACK server and a virtual display,
# launches the app with a fresh home and "--pose chords-01", records what it plays,
# takes a screenshot, stops everything it started and checks the recording.
#
# Usage: play-chords.sh <app executable> <output folder>
set -euo pipefail

app=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"

work=$(mktemp -d)
pids=()
stop_all() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

# A private JACK server and display, so parallel runs and a desktop session are left alone.
export JACK_DEFAULT_SERVER="ruzel-e2e-$$"
export JACK_NO_AUDIO_RESERVATION=1

# One listening run; its analysis decides the exit status.
listen() {
    jackd --no-realtime -d dummy -r 44100 -p 512 > "$work/jackd.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
    jack_lsp > /dev/null 2>&1 || { echo "jackd did not start"; cat "$work/jackd.log"; return 1; }

    # Xvfb picks a free display itself and tells us which.
    rm -f "$work/display"
    Xvfb -displayfd 9 -screen 0 1280x900x24 -nolisten tcp 9> "$work/display" 2> "$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    local display=":$(tr -dc '0-9' < "$work/display")"
    [ "$display" != ":" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; return 1; }

    # The recorder follows whatever gets connected to the system outputs, so it is
    # started first and hears the app's very first chord.
    local recording="$out/e2e-recording.wav"
    rm -f "$recording"
    jack_capture --daemon -d 12 -f wav -b 16 "$recording" &
    local capture_pid=$!
    pids+=($capture_pid)
    sleep 0.5

    rm -rf "$work/home" && mkdir -p "$work/home"
    HOME="$work/home" DISPLAY="$display" "$app" --pose chords-01 > "$work/app.log" 2>&1 &
    pids+=($!)

    sleep 6
    DISPLAY="$display" import -window root "$out/e2e-screenshot.png" || echo "no screenshot taken"

    wait "$capture_pid" || true
    local status=0
    /usr/bin/python3 "$here/analyse_recording.py" "$recording" || status=$?
    stop_all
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
