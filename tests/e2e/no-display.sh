#!/usr/bin/env bash
# End to end, starts with no display to open: DISPLAY unset or empty (the framework then
# tries ":0" by itself), naming a display nobody serves, or naming one in a text with a
# quote, a backslash and a newline. Each start has a fresh home holding no files, the
# healthy settings and preference files a real run wrote, or both files damaged (the
# settings file cut off mid-element, the preference file no XML at all), which a start
# with a display would move aside. Every start must end within 10 s with exit status 1,
# print nothing but one line on standard error, the program's name first, naming the
# DISPLAY it tried, and leave the home as it was: the same files and folders, bytes,
# modes and times.
#
# Nothing may answer at those displays, so the starts run in private mount, network and
# PID namespaces (inside a user namespace when not root, or when the kernel refuses them
# to root) with their own empty X socket folder and no network: no server on the machine
# can be reached there, not even one at ":0". Where none can be had, the displays are
# claimed with X lock files, so that no X server starts on them during the run, and the
# cases without DISPLAY are skipped when something serves ":0"; then, with nothing
# failed, it says why and exits 77 (skipped).
#
# Usage: no-display.sh <app executable> <output folder>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# The run inside the namespaces is this script again; it mounts nothing unless they are
# its own.
e2e_private_namespaces "unshare mount" "$0" "$@"
if [ "$private_namespaces" = yes ]; then
    shift 2
else
    echo "No private namespaces here ($why): the displays are claimed with lock files instead"
fi

command -v xdpyinfo > /dev/null || { echo "FAIL: no xdpyinfo (x11-utils) to tell that nothing serves the displays"; exit 1; }

# The display nobody serves: the first from 200 on (above those Xvfb and xvfb-run pick
# first) with neither a socket nor a lock file on the machine, looked at before the
# private socket folder hides the sockets.
free_display=200
while [ -e "/tmp/.X11-unix/X$free_display" ] || [ -e "/tmp/.X$free_display-lock" ]; do
    free_display=$((free_display + 1))
done

e2e_begin "$1" "$2"

# What this run mounted or claimed, taken back on exit once everything started has ended.
mounted=()
claimed=()
e2e_undo() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" || echo "could not unmount ${mounted[i]}"
    done
    rm -f "${claimed[@]}"
}

# serves <display>: true when an X server answers there.
serves() { xdpyinfo -display "$1" > /dev/null 2>&1; }

# claim <number>: the display's lock file, made by this run alone, holding this process's
# id as the X servers write it; an X server finds it and starts on another display.
claim() {
    local lock="/tmp/.X$1-lock"
    (set -C; printf '%10d\n' "$$" > "$lock") 2> /dev/null || return 1
    claimed+=("$lock")
}

skipped=()
without_display=yes
if [ "$private_namespaces" = yes ]; then
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
    mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix || { echo "FAIL: cannot mount a private /tmp/.X11-unix"; exit 1; }
    mounted+=(/tmp/.X11-unix)
    echo "In private namespaces with an empty X socket folder: no X server can be reached"
else
    claim "$free_display" || { echo "FAIL: display :$free_display was taken while it was chosen"; exit 1; }
    # A desktop session or another test's Xvfb may serve ":0", where the framework goes
    # when DISPLAY is unset; the app would then open its window there.
    if ! claim 0 || serves :0; then
        without_display=no
        skipped+=("the cases with DISPLAY unset or empty: a server answers at :0 or holds its lock")
    fi
fi
for display in :0 ":$free_display"; do
    if serves "$display" && { [ "$display" != :0 ] || [ "$without_display" = yes ]; }; then
        echo "FAIL: a server answers at $display"
        exit 1
    fi
done

settings_file=".config/Ruzel Tarvolin.settings"
prefs_file="Ruzel/Ruzel.settings"

# files <kind> <home>: what the home holds at start. The healthy files are what a first
# start wrote when its walkthrough was closed and then its window.
files() {
    case $1 in
        none)
            ;;
        healthy)
            mkdir -p "$(dirname "$2/$settings_file")" "$(dirname "$2/$prefs_file")"
            cat > "$2/$settings_file" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="filterState" val="612.VMjLgrk....O+fWarAhckI2bo8la8HRLt.iHfTlai8FYo41Y8HRUTYTK3HxO9.BOCg1axQ1bSQWXzUFHyUlboU1bLUlamQGZ8HBMh.RcyU1TkYWYtQGZy0iHvHBHykVavwVZlkWOhDiHfLWcy0iHvHBHtklazg1b8HBLh.hXv0VOhXCLt.iHfHVXxMGTkI2Pn8lbj0iHwHBHuMFcgYWYy0iHxHBHy01auQGZV8VZiklam0iHvHBHuAWYtY0aoMVZtcVOh.iHfHVXyMmSuQWY8HBLh.RYgIWSuQVY8HBLh.RakQmbu41asUVOh.iHfLFaoM1ZV8Fa8HBLt.iHfDVcz8lTuwFa8HRLh.RX0Q2aR8FarwzauA2b8HhLh.xa0QGb0QWOh.WZg41ah.xb44FcnY0ar0iHv3BLh.hauQWYVUFauMVZzkWOhjSLh3COSUlboU1b9vyPn8lbjAhbu8Fc8HhPh.Rb0EFaoQWd8HRLh.xbkYWYtQGZ8HBLh.hao4Fcn0iHvHBHvklatUFY8HBLh7hO7LDZuIGYfH2auQWOhXjHfDWcgwVZzkWOh.iHfLWY1UlazgVOh.iHf3VZtQGZ8HBLh.Bbo4lakQVOh.iHu3COCg1axQFHx81az0iHFIBHwUWXrkFc40iHvHBHyUlck4Fcn0iHvHBHtklazgVOh.iHf.WZt4VYj0iHvHxK9vyPn8lbjAhbu8Fc8HxQh.Rb0EFaoQWd8HBLh.xbkYWYtQGZ8HBLh.hao4Fcn0iHvHBHvklatUFY8HBLh7hO77xTkIWZkMmO77xPn8lbjM2TzEFck4C."/>
  <VALUE name="windowX" val="139"/>
  <VALUE name="windowY" val="73"/>
  <VALUE name="audioSetup" val=""/>
  <VALUE name="shouldMuteInput" val="1"/>
</PROPERTIES>
EOF
            cat > "$2/$prefs_file" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="tourSeen_chords" val="1"/>
</PROPERTIES>
EOF
            ;;
        damaged)
            files healthy "$2"
            head -c 300 "$2/$settings_file" > "$2/$settings_file.cut"
            mv "$2/$settings_file.cut" "$2/$settings_file"
            printf 'these are no settings\n' > "$2/$prefs_file"
            ;;
    esac
}

# tree <home>: every file and folder under it with its type, mode, size, time to the
# nanosecond and, for a file, its bytes' hash.
tree() {
    (cd "$1" && find . -printf '%p %y %m %s %T@\n' | LC_ALL=C sort)
    (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum)
}

# <DISPLAY> <files>: "odd" names an unserved display in a text holding a quote, a
# backslash and a newline, which the line must show escaped.
cases=(
    "unset none"
    "unset healthy"
    "unset damaged"
    "empty healthy"
    "unserved none"
    "unserved healthy"
    "unserved damaged"
    "odd healthy"
)
odd_display=":$free_display"$'\n"x\\'
product="Ruzel Tarvolin needs a graphical display"

for entry in "${cases[@]}"; do
    read -r kind form <<< "$entry"
    name="$kind-$form"
    case $kind in
        unset) display_env=(-u DISPLAY); expected="$product, and DISPLAY is not set." ;;
        empty) display_env=(DISPLAY=); expected="$product, and DISPLAY is not set." ;;
        unserved) display_env=(DISPLAY=":$free_display"); expected="$product, and none could be opened at DISPLAY=\":$free_display\"." ;;
        odd) display_env=(DISPLAY="$odd_display"); expected="$product, and none could be opened at DISPLAY=\":$free_display\\x0a\\\"x\\\\\"." ;;
    esac
    if [ "$without_display" = no ] && { [ "$kind" = unset ] || [ "$kind" = empty ]; }; then
        continue
    fi

    home="$work/$name"
    mkdir -p "$home"
    files "$form" "$home"
    # Times well in the past: a file written again, even within the same second, shows.
    find "$home" -exec touch -h -d @1000000000 {} +
    tree "$home" > "$work/$name-before.txt"

    started=$(date +%s.%N)
    env "${display_env[@]}" HOME="$home" "$app" > "$work/$name.out" 2> "$work/$name.err" &
    app_pid=$!
    pids+=("$app_pid")
    if ! e2e_wait_exit "$app_pid" 10; then
        fail "$name: still running 10 s after the start"
        kill -KILL "$app_pid" 2> /dev/null || true
        wait "$app_pid" 2> /dev/null || true
        exit_status=""
    fi
    took=$(seconds_since "$started")
    how="exit status $exit_status"
    [ -z "$exit_status" ] || [ "$exit_status" -le 128 ] \
        || how+=" (SIG$(kill -l $((exit_status - 128)) 2> /dev/null || echo "nal $((exit_status - 128))"))"
    echo "$name: $how after $took s; standard error:"
    head -c 1000 "$work/$name.err" | sed 's/^/    /'

    [ -z "$exit_status" ] || [ "$exit_status" -eq 1 ] || fail "$name: $how, not 1"
    [ "$(cat "$work/$name.err")" = "$expected" ] && [ "$(wc -l < "$work/$name.err")" -eq 1 ] \
        || fail "$name: standard error is not the one line '$expected'"
    [ ! -s "$work/$name.out" ] || fail "$name: standard output is not empty: $(head -c 400 "$work/$name.out")"
    tree "$home" > "$work/$name-after.txt"
    if ! cmp -s "$work/$name-before.txt" "$work/$name-after.txt"; then
        fail "$name: the home changed:"
        diff "$work/$name-before.txt" "$work/$name-after.txt" | grep '^[<>]' | sed 's|^|    |' || true
    fi
done

# Nothing came to serve them while the cases ran.
for display in :0 ":$free_display"; do
    if serves "$display" && { [ "$display" != :0 ] || [ "$without_display" = yes ]; }; then
        fail "a server answers at $display by the end"
    fi
done

echo "all cases after $SECONDS s"
[ "$failed" = 0 ] || exit 1
if [ "${#skipped[@]}" -gt 0 ]; then
    printf 'SKIP: %s\n' "${skipped[@]}"
    exit 77
fi
