#!/usr/bin/env bash
# End to end, the files read at start and the ways the app ends, each start with a fresh
# home under a virtual display and a dummy JACK server:
#  - a first start (no files) is silent; closing it leaves a healthy settings file (given
#    a device setup, as the audio settings would leave it) and preference file, the seeds
#    of the cases below;
#  - the settings file, the preference file or both damaged (deeply nested, a processing
#    instruction followed by text, cut in half, or an otherwise healthy file with a value
#    holding deeply nested markup): the window still shows within seconds, the damaged
#    bytes are kept unchanged in "<name>.damaged" beside the file, one alert says so, and
#    the app runs on (the walkthrough skipped, a healthy preference file takes the
#    damaged one's place);
#  - a healthy settings file whose saved state the instrument refuses (not its form; a
#    size of -1): one alert, a copy "<name>.damaged" beside the file, which stays; after
#    rolls and SIGTERM it holds a new state and still the device setup and window position;
#  - a healthy start shows no alert and moves nothing aside; a roll, then three seconds
#    later SIGKILL: the settings file holds the new progression (the periodic save's) and
#    the device setup; a roll, its periodic save, then a second roll and 0.15 s later
#    SIGTERM, SIGINT or SIGHUP: the file holds the second roll's progression, which only
#    the save at the signal can have written, and the device setup, and the app ends with
#    exit status 0 and its window position saved; a value holding a control character,
#    written as the framework writes one, is no damage and is kept. A signal case whose
#    file was last written too late to rule out a periodic save runs again, up to three
#    times, and fails if it never tells.
#
# Usage: damaged-files-and-signals.sh <app executable> <output folder>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_begin "$1" "$2" damaged

alert_title="Settings Not Read"
settings_file=".config/Ruzel Tarvolin.settings"

# alerts: how many alert windows show now.
alerts() { e2e_shown_windows "$alert_title" | wc -l; }

# damaged_copies <home>: every moved-aside file under it.
damaged_copies() { find "$1" -name '*.damaged' | sort; }

# stop_app: the app is not needed any more; no clean end to wait for.
stop_app() {
    kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
}

# still_running <name> <when>: fails the case, with the exit status, when the app has ended.
still_running() {
    kill -0 "$app_pid" 2>/dev/null && return 0
    e2e_wait_exit "$app_pid" 1 || true
    fail "$1: the app ended by itself $2 (exit status $exit_status)"
    return 1
}

# close_alert <id>: Return on the alert, its OK button; fails when it stays.
close_alert() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    e2e_key Return
    e2e_window_gone "$1"
}

# set_value <file>: the file with the VALUE element read from stdin in place of the one of
# the same name (or added last); its other bytes unchanged.
set_value() {
    /usr/bin/python3 -c '
import re, sys
path, element = sys.argv[1], sys.stdin.read().strip()
name = re.match(r"<VALUE name=\"([^\"]*)\"", element).group(1)
with open(path, encoding="utf-8") as f:
    text = f.read()
text = re.sub(r"[ \t]*<VALUE name=\"%s\"(?: val=\"[^\"]*\"/>|>.*?</VALUE>)\n" % re.escape(name), "", text, flags=re.S)
with open(path, "w", encoding="utf-8") as f:
    f.write(text.replace("</PROPERTIES>", "  " + element + "\n</PROPERTIES>"))
' "$1"
}

# nested_value <name>: a value holding 160,000 unclosed elements, as the framework escapes
# them (about 960 kB, under the guard's size limit): the framework reads a value that
# looks like XML as XML, one level deeper per element.
nested_value() {
    /usr/bin/python3 -c 'import sys; sys.stdout.write("<VALUE name=\"%s\" val=\"%s\"/>" % (sys.argv[1], "&lt;a>" * 160000))' "$1"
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
# A first start on a dummy server leaves the device setup empty; choosing the device in
# the audio settings writes this, in the framework's form (the default buffer size is
# left out), which it then writes back unchanged.
echo '<VALUE name="audioSetup"><DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="" audioDeviceRate="44100.0"/></VALUE>' \
    | set_value "$seed/$settings_file"
check series "$seed/$settings_file" > "$work/seed-series" || exit 1
seed_device_setup=$(check value "$seed/$settings_file" audioSetup) || exit 1
echo "healthy files: $settings_file ($(stat -c %s "$seed/$settings_file") bytes), $prefs_file ($(stat -c %s "$seed/$prefs_file") bytes)"

# fresh_home <name>: a new home holding copies of the healthy files; sets home.
fresh_home() {
    home="$work/$1"
    rm -rf "$home"
    mkdir -p "$home/$(dirname "$settings_file")" "$home/$(dirname "$prefs_file")"
    cp "$seed/$settings_file" "$home/$settings_file"
    cp "$seed/$prefs_file" "$home/$prefs_file"
}

# The framework's window is at the screen's centre; moved here, a saved position is told
# apart from the one the healthy file already holds.
moved_x=40
moved_y=30
# Where a damaged settings file that is kept puts the window.
file_x=60
file_y=50

# damage <form> <file>: gives a file damaged bytes of that form.
damage() {
    case $1 in
        deep) /usr/bin/python3 -c 'import sys; n = 100000; sys.stdout.write("<PROPERTIES>" + "<a>" * n + "</a>" * n + "</PROPERTIES>\n")' > "$2.new" ;;
        pi) printf '<PROPERTIES><?x?>!' > "$2.new" ;;
        cut) head -c $(($(stat -c %s "$2") / 2)) "$2" > "$2.new" ;;
        # The settings file keeps its other values; the preference file holds no walkthrough
        # flag, so the walkthrough shows and skipping it writes the file.
        nested)
            if [ "$(basename "$2")" = "$(basename "$settings_file")" ]; then
                cp "$2" "$2.new"
                nested_value audioSetup | set_value "$2.new"
            else
                printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n</PROPERTIES>\n' > "$2.new"
                nested_value tourSeen_tips | set_value "$2.new"
            fi
            ;;
        # Well-formed base 64 that is no state of the instrument's; and a size the
        # framework's reader would try to allocate as (size_t) -1 bytes. The window
        # position, off the centre, tells that the file's other values were read.
        refused|negative)
            local state="12.ABCDEFGHIJKLMNOPQ"
            [ "$1" = refused ] || state="-1.A"
            cp "$2" "$2.new"
            echo "<VALUE name=\"filterState\" val=\"$state\"/>" | set_value "$2.new"
            echo "<VALUE name=\"windowX\" val=\"$file_x\"/>" | set_value "$2.new"
            echo "<VALUE name=\"windowY\" val=\"$file_y\"/>" | set_value "$2.new"
            ;;
    esac
    mv "$2.new" "$2"
}

# roll_and_end <name> <signal> [<progression the file holds at start>]: moves the window,
# rolls and sends the signal. The settings file must then hold a new progression and still
# the seed's device setup; a signal that can be caught must end the app with exit status 0
# and the new window position saved. Only the periodic save outlives SIGKILL, so that roll
# has three seconds; for the others the roll's periodic save comes first, then a second
# roll and 0.15 s later the signal, before the next periodic save may write, so that only
# the save at the signal can keep the second roll. Where the file was written too late to
# tell that apart (a machine that stalled), untold says so and the case must run again;
# otherwise untold is empty.
roll_and_end() {
    local name=$1 signal=$2 expected=${3:-} before="" rolled="" rolled_at="" sent_at="" sent="" after
    untold=""
    # Past the first periodic save the file holds what the panel shows, also after a start
    # whose saved state was refused.
    sleep 1
    for _ in $(seq 20); do
        before=$(check series "$home/$settings_file" 2> /dev/null) && break
        before=""
        sleep 0.25
    done
    if [ -n "$expected" ] && [ "$before" != "$expected" ]; then
        fail "$name: the healthy file's progression was not loaded (${before:-no saved state})"
    fi
    [ "$(alerts)" -eq 0 ] || fail "$name: a \"$alert_title\" alert shows"

    xdotool windowmove "$window" "$moved_x" "$moved_y"
    sleep 0.3
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    if [ "$signal" = KILL ]; then
        e2e_shot "$shots/$name-before-roll.png"
        xdotool key r
        sleep 3
        e2e_window_geometry
        e2e_shot "$shots/$name-rolled.png"
        check changed "$shots/$name-before-roll.png" "$shots/$name-rolled.png" "$win_x" "$win_y" 18 64 964 232 1.0 > /dev/null \
            || fail "$name: the cards did not change after the roll"
    else
        if ! e2e_roll_saved "$home/$settings_file"; then
            fail "$name: the roll was not saved within 5 s"
            stop_app
            return
        fi
        cp "$home/$settings_file" "$work/$name-rolled.settings"
        xdotool key r
        rolled_at=$(date +%s.%N)
        sleep 0.15
    fi

    sent_at=$(date +%s.%N)
    kill -"$signal" "$app_pid"
    [ -z "$rolled_at" ] || sent=" ($(between "$rolled_at" "$sent_at") s after the second roll, $(between "$saved_at" "$sent_at") s after the first one's save was seen)"
    if ! e2e_wait_exit "$app_pid" 20; then
        fail "$name: still running 20 s after the signal"
        stop_app
        return
    fi
    after=$(check series "$home/$settings_file") || { fail "$name: no saved state after the signal (exit status $exit_status)"; return; }
    [ "$signal" = KILL ] || rolled=$(check series "$work/$name-rolled.settings") || true
    echo "$name: exit status $exit_status; progression before the roll ${before:-(none saved)},${rolled:+ after the first $rolled,} saved after the signal$sent $after"
    [ "$after" != "$before" ] || fail "$name: the settings file does not hold the progression after the roll"
    local setup
    setup=$(check value "$home/$settings_file" audioSetup) || true
    [ "$setup" = "$seed_device_setup" ] || fail "$name: the device setup saved is '$setup', not the file's '$seed_device_setup'"
    if [ "$signal" != KILL ]; then
        [ "$rolled" != "$before" ] || fail "$name: the first roll did not change the progression"
        if [ "$after" = "$rolled" ]; then
            fail "$name: the settings file holds the first roll's progression, not the second one's: nothing was saved at the signal"
        else
            e2e_signal_save_told "$name" "$home/$settings_file" || true  # else untold says why
        fi
        [ "$exit_status" -eq 0 ] || fail "$name: exit status $exit_status, not 0"
        saved_x=$(check value "$home/$settings_file" windowX) || true
        saved_y=$(check value "$home/$settings_file" windowY) || true
        [ "$saved_x,$saved_y" = "$moved_x,$moved_y" ] \
            || fail "$name: window position saved as '$saved_x,$saved_y', not $moved_x,$moved_y"
    fi
}

#--- Damaged files -----------------------------------------------------------------------
# <which file> <form> <then>: one start each; "both" damages the two files at once. After
# the alert's checks the app is stopped (kill), ended by SIGTERM with the alert up (term),
# has its walkthrough skipped (skip), or is rolled and ended by SIGTERM (roll). A file
# whose saved state is refused stays where it is, copied; any other is moved aside.
cases=(
    "settings deep kill"
    "settings pi kill"
    "settings cut kill"
    "settings nested kill"
    "prefs deep skip"
    "prefs pi kill"
    "prefs cut kill"
    "prefs nested skip"
    "both pi term"
    "settings refused roll"
    "settings negative roll"
)
# start_damaged <which file> <form> <name>: a fresh home with that damage, its bytes kept
# in the scratch folder, and the app started on it; sets damaged to the damaged files.
start_damaged() {
    local f
    fresh_home "$3"
    damaged=()
    [ "$1" != prefs ] && damaged+=("$settings_file")
    [ "$1" != settings ] && damaged+=("$prefs_file")
    for f in "${damaged[@]}"; do
        damage "$2" "$home/$f"
        cp "$home/$f" "$work/$3-$(basename "$f").bytes"
    done
    e2e_start_app "$app" "$home" "$work/$3.log"
}

for entry in "${cases[@]}"; do
    read -r which form then <<< "$entry"
    name="$which-$form"
    case $form in refused|negative) kept=yes ;; *) kept=no ;; esac

    if ! start_damaged "$which" "$form" "$name"; then
        fail "$name: no window${exit_status:+ (the app ended with exit status $exit_status)}"
        stop_app
        continue
    fi
    echo "$name: window after ${window_seconds} s (at $SECONDS s of the run)"
    alert=""
    if ! alert=$(e2e_wait_window "$alert_title"); then
        alert=""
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
        if [ "$kept" = yes ]; then
            [ -f "$home/$f" ] || fail "$name: $f was moved away, not copied"
        elif [ -f "$home/$f" ] && cmp -s "$work/$name-$(basename "$f").bytes" "$home/$f"; then
            fail "$name: $f still holds the damaged bytes"
        fi
    done
    # Only what was damaged has a copy; the other file stays where it was.
    expected=$(for f in "${damaged[@]}"; do echo "$home/$f.damaged"; done | sort)
    [ "$(damaged_copies "$home")" = "$expected" ] || fail "$name: moved aside: $(damaged_copies "$home" | tr '\n' ' ')"
    for f in "$settings_file" "$prefs_file"; do
        [[ " ${damaged[*]} " == *" $f "* ]] || [ -f "$home/$f" ] || fail "$name: the healthy $f is gone"
    done
    if ! still_running "$name" "after its window showed"; then
        continue
    fi

    case $then in
        kill)
            stop_app
            ;;
        # A clean end with the alert still up: the copies stay as they were and the
        # settings file written in their place is a healthy one.
        term)
            kill -TERM "$app_pid"
            e2e_wait_exit "$app_pid" 20 || { fail "$name: still running 20 s after SIGTERM"; stop_app; continue; }
            [ "$exit_status" -eq 0 ] || fail "$name: exit status $exit_status after SIGTERM, not 0"
            for f in "${damaged[@]}"; do
                cmp -s "$work/$name-$(basename "$f").bytes" "$home/$f.damaged" || fail "$name: $f.damaged changed by the end"
            done
            check series "$home/$settings_file" > /dev/null || fail "$name: no healthy settings file after the end"
            ;;
        # The alert closed and the walkthrough skipped, as a user would: skipping writes a
        # preference file at once, a healthy one, and the app runs on.
        skip)
            [ -z "$alert" ] || close_alert "$alert" || fail "$name: Return did not close the alert"
            # Once more when the first Escape went to a window on its way out.
            for _ in 1 2 3; do
                xdotool windowfocus --sync "$window" 2>/dev/null || true
                e2e_key Escape
                for _ in $(seq 25); do
                    kill -0 "$app_pid" 2>/dev/null || break 2
                    grep -qs 'name="tourSeen_chords" val="1"' "$home/$prefs_file" && break 2
                    sleep 0.2
                done
            done
            sleep 1
            if still_running "$name" "when the walkthrough was skipped"; then
                # A few flags, not what the damaged file held.
                if [ "$(check value "$home/$prefs_file" tourSeen_chords 2> /dev/null)" != 1 ] \
                    || [ "$(stat -c %s "$home/$prefs_file")" -gt 1024 ]; then
                    fail "$name: skipping the walkthrough left no healthy preference file ($(stat -c %s "$home/$prefs_file" 2> /dev/null || echo no file) bytes)"
                fi
            fi
            cmp -s "$work/$name-$(basename "$prefs_file").bytes" "$home/$prefs_file.damaged" || fail "$name: $prefs_file.damaged changed"
            stop_app
            ;;
        # Again from the same damaged files while the signal case cannot tell.
        roll)
            for try in $(seq "$e2e_signal_tries"); do
                if [ "$try" -gt 1 ]; then
                    echo "$name: $untold; again"
                    untold=""
                    start_damaged "$which" "$form" "$name" || { fail "$name: no window on try $try"; break; }
                    alert=$(e2e_wait_window "$alert_title") || { alert=""; fail "$name: no \"$alert_title\" alert on try $try"; }
                    sleep 0.5
                fi
                e2e_window_geometry
                [ "$win_x,$win_y" = "$file_x,$file_y" ] || fail "$name: the window is at $win_x,$win_y, not the file's $file_x,$file_y"
                [ -z "$alert" ] || close_alert "$alert" || fail "$name: Return did not close the alert"
                roll_and_end "$name" TERM
                stop_app
                [ -n "$untold" ] || break
            done
            [ -z "$untold" ] || e2e_never_told "$name" "$untold"
            ;;
    esac
done

#--- Healthy starts ended by a signal after a roll ---------------------------------------
# <signal> <settings file>: the healthy one, or with a value holding a control character
# as the framework writes it (no damage: its reader takes it back, and it is kept).
healthy=(
    "TERM plain"
    "KILL plain"
    "INT plain"
    "HUP plain"
    "TERM control"
)
control_value='<VALUE name="lastStateFile" val="&#28;bung.state"/>'
for entry in "${healthy[@]}"; do
    read -r signal form <<< "$entry"
    name="signal-$signal"
    [ "$form" = plain ] || name="$form-$signal"
    untold=""
    for try in $(seq "$e2e_signal_tries"); do
        [ -z "$untold" ] || { echo "$name: $untold; again"; untold=""; }
        fresh_home "$name"
        [ "$form" = plain ] || echo "$control_value" | set_value "$home/$settings_file"
        e2e_start_app "$app" "$home" "$work/$name.log" || { fail "$name: no window"; stop_app; break; }
        echo "$name: window after ${window_seconds} s (at $SECONDS s of the run)"
        roll_and_end "$name" "$signal" "$(cat "$work/seed-series")"
        if [ "$form" = control ] && ! grep -qF "$control_value" "$home/$settings_file"; then
            fail "$name: the settings file no longer holds $control_value"
        fi
        [ -z "$(damaged_copies "$home")" ] || fail "$name: a healthy start moved files aside: $(damaged_copies "$home" | tr '\n' ' ')"
        stop_app
        [ -n "$untold" ] || break
    done
    [ -z "$untold" ] || e2e_never_told "$name" "$untold"
done

echo "all cases after $SECONDS s"
[ "$failed" = 0 ]
