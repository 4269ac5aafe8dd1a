#!/usr/bin/env bash
# End to end, as a new user meets the app and its menus, with real key presses and
# clicks under a virtual display and a dummy JACK server:
#  - a first start shows the walkthrough; nine Returns close it, the preference file
#    remembers it and a second start shows none;
#  - with "--pose chords-01" playing: the monitor lights the keys of the chord being
#    heard and the ear workout veils it; a roll and a click on the newest history entry
#    bring the earlier chords back; the OUT list offers the built-in sounds (no MIDI
#    here) and "Organ" changes the sound and the saved output; the menu opens the about
#    dialog, and the update check ends in its alert without opening any page.
#
# Usage: first-run-and-menus.sh <app executable> <output folder>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_begin "$1" "$2" menus
e2e_without_proxy

# Any page the app tried to open would be recorded here instead of opening a browser.
mkdir -p "$work/bin"
for name in xdg-open x-www-browser firefox mozilla konqueror opera chrome chromium chromium-browser google-chrome; do
    printf '#!/bin/sh\necho "$0 $*" >> "%s"\n' "$work/browser.log" > "$work/bin/$name"
    chmod +x "$work/bin/$name"
done
export PATH="$work/bin:$PATH"

e2e_start_jack "$work"
e2e_start_display "$work"

# Screen coordinates of a point of the panel.
screen_x() { echo $((win_x + e2e_frame_border + $1)); }
screen_y() { echo $((win_y + e2e_frame_border + e2e_title_height + $1)); }

#--- First start: the walkthrough --------------------------------------------------------
home="$work/first-home"
mkdir -p "$home"
e2e_start_app "$app" "$home" "$work/first.log"
e2e_window_geometry
sleep 0.5
e2e_shot "$shots/01-walkthrough.png"
for _ in $(seq 9); do e2e_key Return; done
# The last step writes the preference file as it closes; a loaded machine may take a moment.
remembered() {
    local prefs
    prefs=$(find "$home" -name 'Ruzel.settings' | head -n 1)
    [ -n "$prefs" ] && grep -q 'name="tourSeen_chords" val="1"' "$prefs"
}
for _ in $(seq 25); do remembered && break; sleep 0.2; done
sleep 0.5
e2e_shot "$shots/02-after-walkthrough.png"
check dimmed "$shots/01-walkthrough.png" "$shots/02-after-walkthrough.png" "$win_x" "$win_y" \
    || fail "the first start showed no walkthrough, or nine Returns did not close it"
remembered || fail "the preference file does not remember the walkthrough"
e2e_close_window || fail "the first start did not quit"

e2e_start_app "$app" "$home" "$work/second.log"
e2e_window_geometry
sleep 0.5
e2e_shot "$shots/03-second-start.png"
check dimmed "$shots/01-walkthrough.png" "$shots/03-second-start.png" "$win_x" "$win_y" \
    || fail "the second start is not the plain panel"
# Its brightness is the panel's own, no walkthrough over it.
if check dimmed "$shots/03-second-start.png" "$shots/02-after-walkthrough.png" "$win_x" "$win_y" > /dev/null; then
    fail "the second start showed the walkthrough again"
fi
e2e_close_window || fail "the second start did not quit"

#--- Playing: monitor, history, OUT, menu ------------------------------------------------
# menu_item <word> <screenshot name> <window title> <what> [<seconds>]: opens the "..."
# menu, clicks the item that reads <word>, waits for the window it opens (10 s unless told)
# and closes it with Escape.
menu_item() {
    local opened
    if ! e2e_menu_choose "$1" "$shots/$2-menu.png"; then
        fail "no $1 item in the menu"
        return
    fi
    if ! opened=$(e2e_wait_window "$3" "${5:-10}"); then
        fail "no window titled $3"
        return
    fi
    sleep 0.5
    e2e_shot "$shots/$2.png"
    xdotool windowfocus --sync "$opened" 2>/dev/null || true
    e2e_key Escape
    e2e_window_gone "$opened" || fail "Escape did not close the $4"
}

# The playing part: its checks set failed, and heard=no when the recording's check fails.
play() {
    capture_start=$(date +%s.%N)
    e2e_start_capture "$out/e2e-menus-recording.wav" 120
    home="$work/pose-home"
    rm -rf "$home" && mkdir -p "$home"
    e2e_start_app "$app" "$home" "$work/pose.log" --pose chords-01
    e2e_window_geometry

    # The keys of the chord being heard light up; the ear workout veils them. (A loaded machine
    # may take a moment to start the sound.)
    for _ in 1 2 3 4; do
        mark monitor
        e2e_shot "$shots/04-monitor.png"
        lit=$(check monitor "$shots/04-monitor.png" "$win_x" "$win_y" none | sed 's/^lit keys //' || true)
        [ -z "$lit" ] || break
        sleep 0.5
    done
    echo "monitor-lit $lit" >> "$events"
    e2e_key e
    e2e_shot "$shots/05-monitor-veiled.png"
    check monitor "$shots/05-monitor-veiled.png" "$win_x" "$win_y" none || fail "the ear workout does not veil the monitor"
    e2e_key e

    # A roll, then the newest history entry (the chords it replaced), at the strip's right end;
    # in the middle of a chord, so the change that takes them is not in doubt.
    sleep 1.5
    e2e_key r
    mark pick
    e2e_click 955 685
    sleep 5
    e2e_shot "$shots/06-history-picked.png"

    # The OUT list: the built-in sounds under their headings, no MIDI devices on this machine.
    e2e_click 862 376
    sleep 0.8
    e2e_shot "$shots/07-out-list.png"
    list_x=$(screen_x 730); list_y=$(screen_y 380)
    check has-words "$shots/07-out-list.png" "$list_x" "$list_y" 300 $((900 - list_y)) SYNTH,INSTRUMENT,Organ,Piano MIDI \
        || fail "the OUT list does not show the sounds as it should"
    if organ=$(check find-word "$shots/07-out-list.png" Organ "$list_x" "$list_y" 300 $((900 - list_y))); then
        mark organ
        e2e_click_screen $organ
    else
        fail "no Organ in the OUT list"
        e2e_key Escape
    fi
    sleep 4.5

    # The about dialog; then the update check: the update host cannot be reached here, so it
    # ends in its alert, which is closed without opening the download page. A resolver that
    # is slow to say so holds the alert back as long as the check's 20 s limit.
    menu_item About 08-about "About Ruzel Tarvolin" "about dialog"
    menu_item Check 09-update-alert "Check for Updates" "update alert" 30
    sleep 0.5
    [ ! -s "$work/browser.log" ] || { fail "a page was opened:"; cat "$work/browser.log"; }

    xdotool windowfocus --sync "$window" 2>/dev/null || true
    e2e_close_window || fail "the app did not quit"
    e2e_stop_capture

    check state "$home/.config/Ruzel Tarvolin.settings" output=synth:organ || failed=1
    check menus-recording "$out/e2e-menus-recording.wav" "$events" || heard=no
}

heard=yes
play
# A dropped audio period on a busy machine shifts the recording against the marks; only
# then is a second run fair.
if [ "$heard" = no ] && grep -qi xrun "$work/jackd.log"; then
    echo "the audio server reported dropouts; once more"
    e2e_stop_all
    e2e_start_jack "$work"
    e2e_start_display "$work"
    : > "$events"
    heard=yes
    play
fi
[ "$heard" = yes ] || failed=1
exit "$failed"
