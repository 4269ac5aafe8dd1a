#!/usr/bin/env bash
# End to end, quitting while the update check waits on its server, for the sanitizer
# build's app under a virtual display and a dummy JACK server. The update host resolves to
# a local listener that takes the connection and never answers; once it has, SIGTERM must
# end the app within about 2 s (here 6, for a sanitized build on a busy machine), with
# exit status 0 and no sanitizer report. A plain quit without a check goes first: it shows
# that a healthy end passes the same sanitizer options, so a report is the check's.
#
# The host is a build setting; to point it at the listener without another build, the
# check runs in private mount and network namespaces with its own /etc/hosts and loopback.
# That needs root, unshare, mount and ip: without them it exits 77 (skipped).
#
# Usage: quit-during-update-check.sh <app executable> <output folder> [<update host>]
set -euo pipefail

host=${3:-updates.ruzel.invalid}
port=443
case $host in *:*) port=${host##*:}; host=${host%:*} ;; esac

if [ -z "${RUZEL_E2E_NAMESPACED:-}" ]; then
    for tool in unshare mount ip; do
        command -v "$tool" > /dev/null || { echo "SKIP: no $tool"; exit 77; }
    done
    if [ "$(id -u)" -ne 0 ] || ! unshare --mount --net --fork true 2> /dev/null; then
        echo "SKIP: private mount and network namespaces need root"
        exit 77
    fi
    RUZEL_E2E_NAMESPACED=1 exec unshare --mount --net --fork bash "$0" "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
e2e_window_wait=90
source "$here/lib.sh"
e2e_begin "$1" "$2" update-quit

# A leak at exit, any ASan or UBSan finding: a report and a failing exit status.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
quit_limit=6

# The namespace's own loopback and host table: nothing outside sees either.
ip link set lo up
printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$host" > "$work/hosts"
mount --bind "$work/hosts" /etc/hosts
[ "$(getent hosts "$host" | awk '{print $1}')" = 127.0.0.1 ] || { echo "FAIL: $host does not resolve to the listener"; exit 1; }

/usr/bin/python3 -c '
import socket, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(sys.argv[1])))
server.listen(8)
print("listening", flush=True)
held = []
while True:
    connection, _ = server.accept()
    held.append(connection)  # kept open, and never a byte in answer
    print("accepted", flush=True)
' "$port" > "$work/listener.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$work/listener.log" && break; sleep 0.1; done
grep -q listening "$work/listener.log" || { echo "FAIL: no listener"; cat "$work/listener.log"; exit 1; }

e2e_start_jack "$work"
e2e_start_display "$work"

# <case>: plain (no check) or checking (quit while the check waits).
for case in plain checking; do
    home="$work/$case-home"
    mkdir -p "$home"
    log="$out/e2e-update-quit-$case.log"
    if ! e2e_start_app "$app" "$home" "$log"; then
        fail "$case: no window"
        continue
    fi
    echo "$case: window after ${window_seconds} s"

    # A first start shows the walkthrough over the panel; Escape skips it, which the
    # preference file then remembers.
    e2e_key Escape
    for _ in $(seq 50); do
        grep -qs 'name="tourSeen_chords" val="1"' "$home/Ruzel/Ruzel.settings" && break
        sleep 0.2
    done
    grep -qs 'name="tourSeen_chords" val="1"' "$home/Ruzel/Ruzel.settings" || fail "$case: Escape did not skip the walkthrough"

    if [ "$case" = checking ]; then
        # The item chosen, the check connects at once; a choice lost on a busy machine is
        # made again.
        connected=no
        for _ in 1 2 3; do
            if ! e2e_menu_choose Check "$shots/menu.png"; then
                fail "$case: no Check for Updates item in the menu"
                break
            fi
            for _ in $(seq 100); do
                grep -q accepted "$work/listener.log" && { connected=yes; break 2; }
                sleep 0.1
            done
            echo "$case: no connection 10 s after choosing Check for Updates; again"
        done
        if [ "$connected" = no ]; then
            fail "$case: the update check never connected to $host:$port"
            kill -KILL "$app_pid" 2> /dev/null || true
            wait "$app_pid" 2> /dev/null || true
            continue
        fi
    fi

    started=$(date +%s.%N)
    kill -TERM "$app_pid"
    if ! e2e_wait_exit "$app_pid" 60; then
        fail "$case: still running 60 s after SIGTERM"
        kill -KILL "$app_pid" 2> /dev/null || true
        wait "$app_pid" 2> /dev/null || true
        continue
    fi
    seconds=$(awk -v now="$(date +%s.%N)" -v start="$started" 'BEGIN { printf "%.2f", now - start }')
    echo "$case: exit status $exit_status, $seconds s after SIGTERM"
    [ "$exit_status" -eq 0 ] || fail "$case: exit status $exit_status, not 0"
    awk -v s="$seconds" -v limit="$quit_limit" 'BEGIN { exit !(s <= limit) }' \
        || fail "$case: ended $seconds s after SIGTERM, more than $quit_limit s"
    if grep -qE 'AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error' "$log"; then
        fail "$case: a sanitizer report (in $log):"
        grep -E -A12 'ERROR: |runtime error' "$log" | head -n 40
    fi
done

exit "$failed"
