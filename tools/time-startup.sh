#!/bin/bash
# Times the whole start of the built app as a user meets it: exec to the window mapped
# and to its content painted, and the CPU the process has used by then, over a few
# starts (median and spread). Each start runs on a private virtual display against a
# private dummy JACK server (the wrapper picks JACK and connects to it), with a fresh
# HOME and `--pose chords-01`, so no walkthrough or saved state is involved.
#
#   tools/time-startup.sh [<app>] [<starts>]
#       <app>: the built standalone, build/'s Release one unless told; 5 starts.
#
# Needs Xvfb, jackd2 and python3-xlib (tools/setup-lib.sh's test packages).
set -eu

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
app=${1:-$here/../build/RuzelTarvolin_artefacts/Release/Standalone/Ruzel Tarvolin}
starts=${2:-5}
[ -x "$app" ] || { echo "no app at $app: build it first" >&2; exit 1; }

work=$(mktemp -d)
pids=()
stop_all() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_all EXIT

export JACK_DEFAULT_SERVER="ruzel-startup-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 44100 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
jack_lsp > /dev/null 2>&1 || { echo "jackd did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }

Xvfb -displayfd 9 -screen 0 1280x900x24 -nolisten tcp 9> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(tr -dc '0-9' < "$work/display")"
[ "$DISPLAY" != ":" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY

echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the starts"
/usr/bin/python3 "$here/startup-timer.py" "$starts" "$app" --pose chords-01
