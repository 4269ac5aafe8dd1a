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
cleanup() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A private JACK server and display, so parallel runs and a desktop session are left alone.
export JACK_DEFAULT_SERVER="ruzel-e2e-$$"
export JACK_NO_AUDIO_RESERVATION=1
display=":$((50 + $$ % 400))"

jackd --no-realtime -d dummy -r 44100 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
jack_lsp > /dev/null 2>&1 || { echo "jackd did not start"; cat "$work/jackd.log"; exit 1; }

Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo -display "$display" > /dev/null 2>&1 && break; sleep 0.1; done

# The recorder follows whatever gets connected to the system outputs, so it is
# started first and hears the app's very first chord.
recording="$out/e2e-recording.wav"
rm -f "$recording"
jack_capture --daemon -d 12 -f wav -b 16 "$recording" &
capture_pid=$!
pids+=($capture_pid)
sleep 0.5

mkdir -p "$work/home"
HOME="$work/home" DISPLAY="$display" "$app" --pose chords-01 > "$work/app.log" 2>&1 &
pids+=($!)

sleep 6
DISPLAY="$display" import -window root "$out/e2e-screenshot.png" || echo "no screenshot taken"

wait "$capture_pid" || true
/usr/bin/python3 "$here/analyse_recording.py" "$recording"
