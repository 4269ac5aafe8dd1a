#!/usr/bin/env bash
# End to end, the files read at start and the ways the app ends, each start with a fresh
# home under a virtual display and a dummy JACK server:
#  - a first start (no files) is silent; closing it leaves a healthy settings file and
#    preference file, the seeds of the cases below;
#  - the settings file, the preference file or both damaged (deeply nested, a processing
#    instruction followed by text, cut in half, a value nested deep): the window still
#    shows within seconds, the damaged bytes are kept unchanged in "<name>.damaged" beside
#    the file, and one alert says so;
#  - a settings file whose state the instrument refuses (not its own, or not of the
#    framework's base-64 form): the file stays, a byte-identical copy is kept beside it,
#    one alert names the copy, and the file's window position is still read;
#  - a healthy start shows no alert and moves nothing aside; a roll, then three seconds
#    later SIGTERM, SIGKILL, SIGINT or SIGHUP: the settings file holds the new progression,
#    and the three that can be caught end the app with exit status 0 and its window
#    position saved.
#
# Usage: damaged-files-and-signals.sh <app executable> <output folder>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_begin "$1" "$2"
shots="$out/e2e-damaged"
mkdir -p "$shots"
rm -f "$shots"/*.png
failed=0

fail() { echo "FAIL: $*"; failed=1; }

alert_title="Settings Not Read"
settings_file=".config/Ruzel Tarvolin.settings"

# alerts: how many alert windows show now.
alerts() { { xdotool search --name "^$alert_title\$" 2>/dev/null || true; } | wc -l; }

# damaged_copies <home>: every moved-aside file under it.
damaged_copies() { find "$1" -name '*.damaged' | sort; }

# stop_app: the app is not needed any more; no clean end to wait for.
stop_app() {
    kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
}

e2e_start_jack "$work"
e2e_start_display "$work"

#--- First start: no files, no alert; its files are the healthy seeds --------------------
seed="$work/seed"
mkdir -p "$seed"
e2e_start_app "$app" "$seed" "$work/seed.log" || exit 1
echo "first start: window after ${window_seconds} s"
[ "$(alerts)" -eq 0 ] || fail "a first start with no files shows the alert"
# Nine Returns close the walkthrough, which then writes the preference file.
for _ in $(seq 9); do e2e_key Return; done
prefs_path=""
for _ in $(seq 25); do
    prefs_path=$(find "$seed" -name 'Ruzel.settings' | head -n 1)
    [ -n "$prefs_path" ] && grep -q 'name="tourSeen_chords" val="1"' "$prefs_path" && break
    sleep 0.2
done
[ -n "$prefs_path" ] || { echo "FAIL: the first start wrote no preference file"; exit 1; }
prefs_file=${prefs_path#"$seed/"}
e2e_close_window || exit 1
[ -f "$seed/$settings_file" ] || { echo "FAIL: closing the first start wrote no settings file"; exit 1; }
[ -z "$(damaged_copies "$seed")" ] || fail "a first start moved files aside: $(damaged_copies "$seed")"
check series "$seed/$settings_file" > "$work/seed-series" || exit 1
echo "healthy files: $settings_file ($(stat -c %s "$seed/$settings_file") bytes), $prefs_file ($(stat -c %s "$seed/$prefs_file") bytes)"

# fresh_home <name>: a new home holding copies of the healthy files; sets home.
fresh_home() {
    home="$work/$1"
    rm -rf "$home"
    mkdir -p "$home/$(dirname "$settings_file")" "$home/$(dirname "$prefs_file")"
    cp "$seed/$settings_file" "$home/$settings_file"
    cp "$seed/$prefs_file" "$home/$prefs_file"
}

# damage <form> <file>: replaces a file with damaged bytes of that form.
damage() {
    case $1 in
        deep) /usr/bin/python3 -c 'import sys; n = 100000; sys.stdout.write("<PROPERTIES>" + "<a>" * n + "</a>" * n + "</PROPERTIES>\n")' > "$2.new" ;;
        pi) printf '<PROPERTIES><?x?>!' > "$2.new" ;;
        cut) head -c $(($(stat -c %s "$2") / 2)) "$2" > "$2.new" ;;
        value) /usr/bin/python3 -c 'import sys; sys.stdout.write("<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + "&lt;a>" * 160000 + "\"/></PROPERTIES>\n")' > "$2.new" ;;
    esac
    mv "$2.new" "$2"
}

#--- Damaged files -----------------------------------------------------------------------
# <which file> <form>: one start each; "both" damages the two files at once.
cases=(
    "settings deep"
    "settings pi"
    "settings cut"
    "prefs deep"
    "prefs pi"
    "prefs cut"
    "settings value"
    "prefs value"
    "both pi"
)
for entry in "${cases[@]}"; do
    read -r which form <<< "$entry"
    name="$which-$form"
    fresh_home "$name"
    damaged=()
    [ "$which" != prefs ] && damaged+=("$settings_file")
    [ "$which" != settings ] && damaged+=("$prefs_file")
    for f in "${damaged[@]}"; do
        damage "$form" "$home/$f"
        cp "$home/$f" "$work/$name-$(basename "$f").bytes"
    done

    if ! e2e_start_app "$app" "$home" "$work/$name.log"; then
        fail "$name: no window"
        stop_app
        continue
    fi
    echo "$name: window after ${window_seconds} s"
    if ! alert=$(e2e_wait_window "$alert_title"); then
        fail "$name: no \"$alert_title\" alert"
    else
        sleep 0.5  # its first paint
        count=$(alerts)
        [ "$count" -eq 1 ] || fail "$name: $count alerts instead of one"
        e2e_shot "$shots/$name.png"
        # It names the copy of each damaged file, and no other (read as words: the last
        # word of each copy's name).
        named=() unnamed=()
        for f in "$settings_file" "$prefs_file"; do
            word="${f##* }"
            word="${word##*/}.damaged"
            if [[ " ${damaged[*]} " == *" $f "* ]]; then named+=("$word"); else unnamed+=("$word"); fi
        done
        info=$(xwininfo -id "$alert")
        check has-file-names "$shots/$name.png" \
            "$(awk '/Absolute upper-left X/ {print $NF}' <<< "$info")" "$(awk '/Absolute upper-left Y/ {print $NF}' <<< "$info")" \
            "$(awk '/Width:/ {print $NF}' <<< "$info")" "$(awk '/Height:/ {print $NF}' <<< "$info")" \
            "$(IFS=,; echo "${named[*]}")" "$(IFS=,; echo "${unnamed[*]:-}")" > "$work/$name-alert.txt" \
            || fail "$name: the alert does not name the copies as expected: $(cat "$work/$name-alert.txt")"
    fi
    for f in "${damaged[@]}"; do
        if ! cmp -s "$work/$name-$(basename "$f").bytes" "$home/$f.damaged"; then
            fail "$name: $f.damaged is missing or not the damaged bytes"
        fi
        if [ -f "$home/$f" ] && cmp -s "$work/$name-$(basename "$f").bytes" "$home/$f"; then
            fail "$name: $f still holds the damaged bytes"
        fi
    done
    # Only what was damaged is moved aside.
    expected=$(for f in "${damaged[@]}"; do echo "$home/$f.damaged"; done | sort)
    [ "$(damaged_copies "$home")" = "$expected" ] || fail "$name: moved aside: $(damaged_copies "$home" | tr '\n' ' ')"
    kill -0 "$app_pid" 2>/dev/null || fail "$name: the app ended by itself after its window showed"
    if [ "$which" != both ]; then
        stop_app
        continue
    fi
    # Once, a clean end with the alert still up: the copies stay as they were and the
    # settings file written in their place is a healthy one.
    kill -TERM "$app_pid"
    e2e_wait_exit "$app_pid" 10 || { fail "$name: still running 10 s after SIGTERM"; stop_app; continue; }
    [ "$exit_status" -eq 0 ] || fail "$name: exit status $exit_status after SIGTERM, not 0"
    for f in "${damaged[@]}"; do
        cmp -s "$work/$name-$(basename "$f").bytes" "$home/$f.damaged" || fail "$name: $f.damaged changed by the end"
    done
    check series "$home/$settings_file" > /dev/null || fail "$name: no healthy settings file after the end"
done

#--- A state the instrument refuses ------------------------------------------------------
# A window position off the centre tells whether the file's other settings were read.
state_x=60
state_y=50
# <name> <filterState>: not the instrument's own state, and a negative size, on which the
# framework's reader throws.
for entry in "state-foreign 12.ABCDEFGHIJKLMNOPQ" "state-negative-size -1.A"; do
    read -r name state <<< "$entry"
    fresh_home "$name"
    sed -i -e "s|name=\"filterState\" val=\"[^\"]*\"|name=\"filterState\" val=\"$state\"|" \
        -e "s|name=\"windowX\" val=\"[^\"]*\"|name=\"windowX\" val=\"$state_x\"|" \
        -e "s|name=\"windowY\" val=\"[^\"]*\"|name=\"windowY\" val=\"$state_y\"|" "$home/$settings_file"
    grep -q "val=\"$state\"" "$home/$settings_file" || { fail "$name: the seed has no state to replace"; continue; }
    cp "$home/$settings_file" "$work/$name.bytes"

    e2e_start_app "$app" "$home" "$work/$name.log" || { fail "$name: no window"; stop_app; continue; }
    echo "$name: window after ${window_seconds} s"
    if ! alert=$(e2e_wait_window "$alert_title"); then
        fail "$name: no \"$alert_title\" alert"
    else
        sleep 0.5  # its first paint
        [ "$(alerts)" -eq 1 ] || fail "$name: $(alerts) alerts instead of one"
        e2e_shot "$shots/$name.png"
        info=$(xwininfo -id "$alert")
        check has-file-names "$shots/$name.png" \
            "$(awk '/Absolute upper-left X/ {print $NF}' <<< "$info")" "$(awk '/Absolute upper-left Y/ {print $NF}' <<< "$info")" \
            "$(awk '/Width:/ {print $NF}' <<< "$info")" "$(awk '/Height:/ {print $NF}' <<< "$info")" \
            "Tarvolin.settings.damaged" "Ruzel.settings.damaged" > "$work/$name-alert.txt" \
            || fail "$name: the alert does not name the copy: $(cat "$work/$name-alert.txt")"
    fi
    cmp -s "$work/$name.bytes" "$home/$settings_file.damaged" || fail "$name: the copy is missing or not the file's bytes"
    [ "$(damaged_copies "$home")" = "$home/$settings_file.damaged" ] || fail "$name: copies: $(damaged_copies "$home" | tr '\n' ' ')"
    e2e_window_geometry
    [ "$win_x,$win_y" = "$state_x,$state_y" ] || fail "$name: the window is at $win_x,$win_y, not the file's $state_x,$state_y"

    kill -TERM "$app_pid"
    e2e_wait_exit "$app_pid" 10 || { fail "$name: still running 10 s after SIGTERM"; stop_app; continue; }
    [ "$exit_status" -eq 0 ] || fail "$name: exit status $exit_status after SIGTERM, not 0"
    cmp -s "$work/$name.bytes" "$home/$settings_file.damaged" || fail "$name: the copy changed by the end"
    check series "$home/$settings_file" > /dev/null || fail "$name: no healthy state saved in place of the refused one"
done

#--- Healthy starts ended by a signal after a roll ---------------------------------------
# The framework's window is at the screen's centre; moved here, a saved position is told
# apart from the one the healthy file already holds.
moved_x=40
moved_y=30
for signal in TERM KILL INT HUP; do
    name="signal-$signal"
    fresh_home "$name"
    e2e_start_app "$app" "$home" "$work/$name.log" || { fail "$name: no window"; stop_app; continue; }
    echo "$name: window after ${window_seconds} s"
    sleep 1  # past the first periodic save: the file holds what the panel shows
    before=$(check series "$home/$settings_file") || { fail "$name: no saved state before the roll"; stop_app; continue; }
    [ "$before" = "$(cat "$work/seed-series")" ] || fail "$name: the healthy file's progression was not loaded ($before)"

    xdotool windowmove "$window" "$moved_x" "$moved_y"
    sleep 0.3
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    e2e_shot "$shots/$name-before-roll.png"
    xdotool key r
    sleep 3
    e2e_window_geometry
    e2e_shot "$shots/$name-rolled.png"
    check changed "$shots/$name-before-roll.png" "$shots/$name-rolled.png" "$win_x" "$win_y" 18 64 964 232 1.0 > /dev/null \
        || fail "$name: the cards did not change after the roll"
    [ "$(alerts)" -eq 0 ] || fail "$name: a healthy start shows the alert"

    kill -"$signal" "$app_pid"
    if ! e2e_wait_exit "$app_pid" 10; then
        fail "$name: still running 10 s after the signal"
        stop_app
        continue
    fi
    after=$(check series "$home/$settings_file") || { fail "$name: no saved state after the signal"; continue; }
    echo "$name: exit status $exit_status; progression before the roll $before, saved after the signal $after"
    [ "$after" != "$before" ] || fail "$name: the settings file does not hold the progression after the roll"
    if [ "$signal" != KILL ]; then
        [ "$exit_status" -eq 0 ] || fail "$name: exit status $exit_status, not 0"
        saved_x=$(grep -o 'name="windowX" val="[^"]*"' "$home/$settings_file" | grep -o '[0-9-]*"$' | tr -d '"' || true)
        saved_y=$(grep -o 'name="windowY" val="[^"]*"' "$home/$settings_file" | grep -o '[0-9-]*"$' | tr -d '"' || true)
        [ "$saved_x,$saved_y" = "$moved_x,$moved_y" ] \
            || fail "$name: window position saved as '$saved_x,$saved_y', not $moved_x,$moved_y"
    fi
    [ -z "$(damaged_copies "$home")" ] || fail "$name: a healthy start moved files aside: $(damaged_copies "$home" | tr '\n' ' ')"
done

[ "$failed" = 0 ]
