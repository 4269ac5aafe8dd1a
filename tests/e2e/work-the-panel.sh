#!/usr/bin/env bash
# End to end, as a user works the panel: the app with "--pose chords-01" under a virtual
# display and a dummy JACK server, driven by real key presses and clicks. It rolls (r),
# stops and starts (space), picks two chords, pins one and rolls, hides the names (e),
# tries to shrink the window below its minimum and quits through the close button; the
# recording, the screenshots and the saved state are then checked.
#
# Usage: work-the-panel.sh <app executable> <output folder>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_begin "$1" "$2" panel

run() {
    e2e_start_jack "$work" || return 1
    e2e_start_display "$work" || return 1

    capture_start=$(date +%s.%N)
    e2e_start_capture "$out/e2e-panel-recording.wav" 120

    rm -rf "$work/home" && mkdir -p "$work/home"
    e2e_start_app "$app" "$work/home" "$work/app.log" --pose chords-01 || return 1
    e2e_window_geometry
    echo "window ${win_w}x${win_h} at ${win_x},${win_y}"

    # Chords of four seconds (60 bpm, one bar each). A roll in the middle of a chord.
    sleep 3
    e2e_shot "$shots/01-playing.png"
    mark roll
    e2e_key r
    e2e_shot "$shots/02-rolled.png"
    # The cards show the new chords (waiting for the chord change) at once.
    check changed "$shots/01-playing.png" "$shots/02-rolled.png" "$win_x" "$win_y" 18 64 964 232 1.0 \
        || { echo "FAIL: the cards did not change after the roll"; failed=1; }

    # Stop, listen to the quiet, start again.
    sleep 6
    mark stop
    e2e_key space
    sleep 4
    mark start
    e2e_key space
    sleep 3
    mark stop-again
    e2e_key space
    sleep 0.5
    e2e_shot "$shots/03-stopped.png"

    # Two chords: a click on "2" of the length selector.
    e2e_click 228 376
    e2e_shot "$shots/04-two-chords.png"

    # Pin the first card (its corner dot) and roll: the pinned chord stays, the other
    # changes (a new chord can come up the same by chance, so roll up to three times).
    e2e_click 477 81
    e2e_shot "$shots/05-pinned.png"
    local rolled=no
    for attempt in 1 2 3; do
        e2e_key r
        e2e_shot "$shots/06-pinned-rolled.png"
        if check pinned-roll "$shots/05-pinned.png" "$shots/06-pinned-rolled.png" "$win_x" "$win_y"; then
            rolled=yes
            break
        fi
    done
    [ "$rolled" = yes ] || { echo "FAIL: a roll did not keep the pinned chord and change the other"; failed=1; }

    # The ear workout hides the names.
    e2e_key e
    e2e_shot "$shots/07-ear-workout.png"
    check names-hidden "$shots/06-pinned-rolled.png" "$shots/07-ear-workout.png" "$win_x" "$win_y" || failed=1

    # The window cannot be made smaller than 1000 x 520.
    xdotool windowsize "$window" 800 400
    sleep 1
    e2e_window_geometry
    e2e_shot "$shots/08-smallest.png"
    echo "after shrinking: window ${win_w}x${win_h}"
    if [ "$((win_w - 2 * e2e_frame_border))" -ne 1000 ] \
        || [ "$((win_h - 2 * e2e_frame_border - e2e_title_height))" -ne 520 ]; then
        echo "FAIL: the panel is not 1000 x 520 after shrinking the window below its minimum"
        failed=1
    fi

    e2e_close_window || return 1
    e2e_stop_capture

    check state "$work/home/.config/Ruzel Tarvolin.settings" earMode=1 seriesLength=2 pinned=first || failed=1
    check recording "$out/e2e-panel-recording.wav" "$events" || heard=no
    e2e_stop_all
}

failed=0
heard=yes
run || failed=1
# A dropped audio period on a busy machine shifts the recording; only then is a
# second run fair.
if [ "$failed" = 0 ] && [ "$heard" = no ] && grep -qi xrun "$work/jackd.log"; then
    echo "the audio server reported dropouts; once more"
    : > "$events"
    heard=yes
    run || failed=1
fi
[ "$failed" = 0 ] && [ "$heard" = yes ]
