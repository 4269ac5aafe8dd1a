# Shared by the end-to-end checks: a private dummy JACK server and virtual display,
# the recorder, the app with a fresh home, and driving its window as a user would.
# Sourced, not run. Everything started goes into `pids` and is stopped by e2e_stop_all.

# e2e_begin <app> <output folder> [<name>]: app, out and a scratch folder work (removed,
# with everything started, on exit); with a name also shots (a fresh folder of
# screenshots) and events (marks of what was done when, for the recording's analysis).
e2e_begin() {
    app=$1
    out=$2
    failed=0
    mkdir -p "$out"
    work=$(mktemp -d)
    trap 'e2e_stop_all; rm -rf "$work"; e2e_undo' EXIT
    if [ -n "${3:-}" ]; then
        shots="$out/e2e-$3"
        mkdir -p "$shots"
        rm -f "$shots"/*.png
        events="$out/e2e-$3-events.txt"
        : > "$events"
    fi
}

# e2e_undo: run on exit once everything started has stopped and the scratch folder is
# gone; a script that changes its surroundings redefines it to put them back.
e2e_undo() { :; }

# fail <what>: a check failed; the script goes on, and failed (0 from e2e_begin) tells at the end.
fail() { echo "FAIL: $*"; failed=1; }

# seconds_since <start>: from then (date +%s.%N) until now, to the hundredth.
seconds_since() { awk -v now="$(date +%s.%N)" -v start="$1" 'BEGIN { printf "%.2f", now - start }'; }

# between <start> <end>: the seconds from one to the other, to the hundredth.
between() { awk -v start="$1" -v end="$2" 'BEGIN { printf "%.2f", end - start }'; }

# Seconds since the recorder started, and a mark of what was done then.
since_capture() { awk -v now="$(date +%s.%N)" -v start="$capture_start" 'BEGIN { printf "%.3f", now - start }'; }
mark() { echo "$1 $(since_capture)" >> "$events"; }
check() { /usr/bin/python3 "$e2e_here/check_panel.py" "$@"; }
e2e_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

pids=()
e2e_stop_all() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    pids=()
}

# A private server and display, so parallel runs and a desktop session are left alone.
export JACK_DEFAULT_SERVER="ruzel-e2e-$$"
export JACK_NO_AUDIO_RESERVATION=1

# e2e_start_jack <work folder>
e2e_start_jack() {
    jackd --no-realtime -d dummy -r 44100 -p 512 > "$1/jackd.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && return 0; sleep 0.1; done
    echo "jackd did not start"; cat "$1/jackd.log"; return 1
}

# e2e_start_display <work folder>: sets DISPLAY to a free display Xvfb chose itself.
e2e_start_display() {
    rm -f "$1/display"
    Xvfb -displayfd 9 -screen 0 1280x900x24 -nolisten tcp 9> "$1/display" 2> "$1/xvfb.log" &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$1/display" ] && break; sleep 0.1; done
    DISPLAY=":$(tr -dc '0-9' < "$1/display")"
    [ "$DISPLAY" != ":" ] || { echo "Xvfb did not start"; cat "$1/xvfb.log"; return 1; }
    export DISPLAY
}

# e2e_start_capture <wav> [<seconds>]: records whatever gets connected to the system
# outputs, so it is started before the app and hears its first chord. Sets capture_pid.
e2e_start_capture() {
    rm -f "$1"
    jack_capture --daemon -d "${2:-12}" -f wav -b 16 "$1" &
    capture_pid=$!
    pids+=($capture_pid)
    sleep 0.5
}

# e2e_stop_capture: ends a recording early, its file complete.
e2e_stop_capture() {
    kill -INT "$capture_pid" 2>/dev/null || true
    wait "$capture_pid" || true
}

# e2e_start_app <app> <home> <log> [args...]: starts it and waits for its window, up to
# e2e_window_wait seconds (30 unless set: a sanitized build on a busy machine is slow); sets
# app_pid, window and window_seconds (from the start until the window showed). When the
# app ends first it fails at once, with exit_status set as e2e_wait_exit sets it.
e2e_window_wait=${e2e_window_wait:-30}
e2e_start_app() {
    local app=$1 home=$2 log=$3 started i
    shift 3
    started=$(date +%s.%N)
    HOME="$home" "$app" "$@" > "$log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    window=""
    exit_status=""
    for ((i = 0; i < e2e_window_wait * 10; i++)); do
        window=$(e2e_shown_windows 'Ruzel Tarvolin' | head -n 1) && [ -n "$window" ] && break
        if ! kill -0 "$app_pid" 2>/dev/null; then
            exit_status=0
            wait "$app_pid" || exit_status=$?
            echo "the app ended with exit status $exit_status before its window showed"
            tail -n 40 "$log"
            return 1
        fi
        sleep 0.1
    done
    [ -n "$window" ] || { echo "the app opened no window within $e2e_window_wait s"; tail -n 40 "$log"; return 1; }
    window_seconds=$(awk -v now="$(date +%s.%N)" -v start="$started" 'BEGIN { printf "%.2f", now - start }')
    sleep 1.5  # let the first paints and the first timer ticks happen
    # No window manager hands out the focus here; a user's click on the window would.
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 0.5
}

# e2e_namespaces: this process's mount, network and PID namespaces.
e2e_namespaces() { readlink /proc/self/ns/mnt /proc/self/ns/net /proc/self/ns/pid | tr '\n' ' '; }

# e2e_private_namespaces "<tools>" <script> <args...>: a script that wants private mount,
# network and PID namespaces calls this first with its own path and arguments. Outside
# them it runs the script again inside, told with --namespaces-of-caller the ones it was
# started from, and does not return; where none can be had (or a tool named is missing) it
# sets private_namespaces=no and why to the reasons. In the script run again it checks
# that they are its own and sets private_namespaces=yes; the script then drops the first
# two arguments. As root the namespaces themselves; when not root, or where the kernel
# refuses them to root (no CAP_SYS_ADMIN, as in a container), the same inside a user
# namespace.
e2e_private_namespaces() {
    local tools=$1 script=$2 kinds="--mount --net --pid --fork --kill-child --mount-proc" tool way refused
    local ways=() enter=()
    shift 2
    if [ "${1:-}" = --namespaces-of-caller ]; then
        e2e_check_private_namespaces "$2"
        private_namespaces=yes
        return 0
    fi
    private_namespaces=no
    [ "$(id -u)" -ne 0 ] || ways+=("$kinds")
    ways+=("--user --map-root-user $kinds")
    why=""
    for tool in $tools; do
        command -v "$tool" > /dev/null || why+="${why:+, }no $tool"
    done
    [ -z "$why" ] || return 0
    for way in "${ways[@]}"; do
        read -r -a enter <<< "$way"
        if refused=$(unshare "${enter[@]}" true 2>&1); then
            exec unshare "${enter[@]}" bash "$script" --namespaces-of-caller "$(e2e_namespaces)" "$@"
        fi
        why+="${why:+; }unshare $way: ${refused:-failed}"
    done
}

# e2e_check_private_namespaces <the caller's>: fails unless this process's namespaces
# differ from each of the caller's and it is the first process of its PID namespace, as
# unshare made it; nothing of the machine's may change otherwise.
e2e_check_private_namespaces() {
    local caller own i
    read -r -a caller <<< "$1"
    read -r -a own <<< "$(e2e_namespaces)"
    for i in 0 1 2; do
        if [ "$$" -ne 1 ] || [ "${own[i]:-}" = "${caller[i]:-}" ] || [ "${own[i]%%:*}" != "${caller[i]%%:*}" ]; then
            echo "FAIL: not in private namespaces (here: ${own[*]}, process $$; the caller's: $1); nothing mounted"
            exit 1
        fi
    done
}

# e2e_without_proxy: the apps started from here reach the update host directly. libcurl
# takes a proxy from these, and a test's own servers and private networks have none.
e2e_without_proxy() {
    unset http_proxy https_proxy HTTPS_PROXY all_proxy ALL_PROXY
}

# e2e_shown_windows <title>: the ids of the windows with that title that are on the screen.
# Only those: the framework makes a window, names it and replaces it with another before
# showing it, and on a slow machine a search can meet the first one just before it goes.
e2e_shown_windows() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

# e2e_wait_window <title> [<seconds>]: the id of a window with that title once it shows
# (within 10 s unless told), or fails.
e2e_wait_window() {
    local id
    for _ in $(seq $((${2:-10} * 10))); do
        id=$(e2e_shown_windows "$1" | head -n 1) && [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# e2e_wait_exit <pid> <seconds>: waits for the app to end; sets exit_status (its exit
# status, 128 + the signal's number when a signal ended it), or fails if it is still running.
e2e_wait_exit() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        if ! kill -0 "$1" 2>/dev/null; then
            exit_status=0
            wait "$1" || exit_status=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# e2e_window_gone <id>: true once no window has that id any more.
e2e_window_gone() {
    for _ in $(seq 50); do
        xwininfo -id "$1" > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# The window's geometry: sets win_x, win_y, win_w, win_h (from xwininfo, title bar included).
e2e_window_geometry() {
    local info
    info=$(xwininfo -id "$window")
    win_x=$(awk '/Absolute upper-left X/ {print $NF}' <<< "$info")
    win_y=$(awk '/Absolute upper-left Y/ {print $NF}' <<< "$info")
    win_w=$(awk '/Width:/ {print $NF}' <<< "$info")
    win_h=$(awk '/Height:/ {print $NF}' <<< "$info")
}

# The framework's own window frame under a bare X server: a 4 px border and a 26 px title bar.
e2e_frame_border=4
e2e_title_height=26

# e2e_click <x> <y>: a click at a point of the panel (the editor's coordinates).
e2e_click() {
    e2e_window_geometry
    xdotool mousemove $((win_x + e2e_frame_border + $1)) $((win_y + e2e_frame_border + e2e_title_height + $2)) click 1
    sleep 0.4
}

# e2e_key <key>: a real key press into whichever window has the focus.
e2e_key() {
    xdotool key "$1"
    sleep 0.4
}

# e2e_click_screen <x> <y>: a click at a point of the screen (a popup menu, a dialog).
e2e_click_screen() {
    xdotool mousemove "$1" "$2" click 1
    sleep 0.4
}

# e2e_shot <png>: the whole screen.
e2e_shot() {
    import -window root "$1"
}

# e2e_menu_choose <word> <png>: opens the panel's "⋯" menu and clicks the item that reads
# <word>, found on the screen (the last look is kept as <png>). A click can be lost on a
# busy machine (to an overlay on its way out, say), so the menu is opened up to three
# times. Fails, the menu closed again, when no item reads so; succeeds once the item was
# clicked, which a caller that must be sure looks for the item's effect.
e2e_menu_choose() {
    local item x y
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        e2e_click 964 27
        e2e_window_geometry
        # The menu opens below the button, towards the screen's right edge (1280 wide here).
        x=$((win_x + e2e_frame_border + 640))
        y=$((win_y + e2e_frame_border + e2e_title_height + 30))
        for _ in 1 2; do
            sleep 0.8
            e2e_shot "$2"
            if item=$(check find-word "$2" "$1" "$x" "$y" $((1280 - x)) 300 2> "$2.read"); then
                rm -f "$2.read"
                # The menu follows the mouse on a timer: over the item first, then a press
                # long enough to be seen.
                xdotool mousemove $item
                sleep 0.4
                xdotool mousedown 1
                sleep 0.15
                xdotool mouseup 1
                sleep 0.4
                return 0
            fi
        done
        e2e_key Escape
    done
    cat "$2.read" >&2
    rm -f "$2.read"
    return 1
}

# e2e_saved_state <settings file>: the saved state's text in the file now (empty if none).
e2e_saved_state() { grep -o 'name="filterState" val="[^"]*"' "$1" 2> /dev/null || true; }

# e2e_roll_saved <settings file> [<seconds>]: a roll (r into the window with the focus),
# then waits until the app's periodic save has written the file, up to the seconds (5
# unless told); sets roll_sent_at to just before the roll and saved_at to when it saw the
# save. That save comes at most every e2e_save_gap seconds, so a change made soon after it
# reaches the file only through another save, such as the one at a stop signal (see
# e2e_signal_save_told).
e2e_roll_saved() {
    local state deadline
    state=$(e2e_saved_state "$1")
    deadline=$(($(date +%s%N) + $(awk -v s="${2:-5}" 'BEGIN { printf "%d", s * 1e9 }')))
    roll_sent_at=$(date +%s.%N)
    xdotool key r
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        if [ "$(e2e_saved_state "$1")" != "$state" ]; then
            saved_at=$(date +%s.%N)
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# The least time between two of the app's periodic saves, in seconds.
e2e_save_gap=2

# How often a signal case runs while it cannot tell whether the save at the signal worked.
e2e_signal_tries=3

# e2e_signal_save_told <name> <settings file>: after e2e_roll_saved, made with nothing
# unsaved, whether the file was last written before the next periodic save could come, so
# that what it holds was written by another save, and says so; else sets untold to why it
# cannot tell. That roll's save read the state after the roll was sent, and the next one
# reads it e2e_save_gap later at the earliest; the file's time may lag the clock by a
# tick, and 0.05 s goes to that. A machine that stalls long enough leaves the answer no.
e2e_signal_save_told() {
    local written after
    if ! written=$(stat -c %.9Y "$2"); then
        untold="the file's time could not be read"
        return 1
    fi
    after=$(awk -v written="$written" -v rolled="$roll_sent_at" 'BEGIN { printf "%.2f", written - rolled }')
    if awk -v after="$after" -v gap="$e2e_save_gap" 'BEGIN { exit !(after + 0.05 < gap) }'; then
        echo "$1: last written $after s after the first roll, before any periodic save could follow its own"
        return 0
    fi
    untold="the file was last written $after s after the first roll, when a periodic save may have written the second one"
    return 1
}

# e2e_never_told <name> <why>: a signal case that could not tell on its last try fails.
e2e_never_told() {
    fail "$1: $2, on the last of $e2e_signal_tries tries: nothing shows that the save at the signal worked"
}

# e2e_close_window: a click on the title bar's close button, as a user quits; waits for
# the app to end (the wrapper saves its settings file on the way out).
e2e_close_window() {
    e2e_window_geometry
    xdotool mousemove $((win_x + win_w - 17)) $((win_y + 14)) click 1
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || return 0; sleep 0.1; done
    echo "the app did not quit through its close button"; return 1
}
