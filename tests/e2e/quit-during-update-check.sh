#!/usr/bin/env bash
# End to end, quitting while the update check waits on the network, for the sanitizer
# build's app under a virtual display and a dummy JACK server. Three cases, each a fresh
# start:
#  - plain: SIGTERM with no check; a healthy end passes the same sanitizer options, so a
#    report in another case is the check's, and its time is the others' baseline;
#  - checking: the update host resolves to a local listener that takes the connection and
#    never answers; once it has, SIGTERM must end the app within about 2 s (here 6, for a
#    sanitized build on a busy machine);
#  - lookup-hangs: the host is in no host table and the resolver takes the query and never
#    answers; SIGTERM 1.5 s after choosing the check must end the app within 2 s, without
#    the quit's wait for a check that does not end (a second, after which the check would
#    be left running), and the settings file must hold the progression of a roll made
#    just before: a roll and its periodic save come first, so the next periodic save is
#    too far off to write the second roll, which only the save at the signal can keep.
# Every case must end with exit status 0 and no sanitizer report.
#
# The host is a build setting; to point it at the listener without another build, the
# check runs in private mount, network and PID namespaces (inside a user namespace when
# not root, or when the kernel refuses them to root) with their own host table, name
# service order, resolver, loopback, /dev/shm and X socket folder; when this run is
# killed, everything it started goes with them. Failing to set them up once made is a
# failure. Where none can be had, the lookup-hangs case is skipped, and so is the
# checking case unless the host already resolves to 127.0.0.1; then, with nothing
# failed, it says why and exits 77 (skipped).
#
# The lookup-hangs case tells that the save at the signal worked only when the file's
# last write came before the next periodic save could; a machine that stalled past that
# gets the case again, up to three times, and it fails if it never tells.
#
# Usage: quit-during-update-check.sh <app executable> <output folder> [<update host>]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
e2e_window_wait=90
source "$here/lib.sh"

# The run inside the namespaces is this script again; it changes nothing of the machine's
# unless they are its own.
e2e_private_namespaces "unshare mount ip" "$0" "$@"
if [ "$private_namespaces" = yes ]; then
    shift 2
else
    echo "No private namespaces here ($why): the host table and resolver stay the machine's"
fi

host=${3:-updates.ruzel.invalid}
port=443
case $host in *:*) port=${host##*:}; host=${host%:*} ;; esac

# What this run mounted, taken off again on exit once everything started has ended (the
# namespace's end would take it off too).
mounted=()
if [ "$private_namespaces" = yes ]; then
    # The namespace's own /dev/shm and X socket folder: the JACK server's registry there
    # tells other servers by their process ids, and Xvfb takes the first display whose
    # sockets it can bind, so from here the machine's would look dead or free. The scratch
    # folder goes in /dev/shm too, so that nothing of a killed run stays behind.
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
    for folder in /dev/shm /tmp/.X11-unix; do
        mount -t tmpfs -o mode=1777 tmpfs "$folder" || { echo "FAIL: cannot mount a private $folder"; exit 1; }
        mounted+=("$folder")
    done
    export TMPDIR=/dev/shm
fi

e2e_begin "$1" "$2" update-quit
# No proxy can be reached from this namespace; the check must go to the host itself.
e2e_without_proxy

# A leak at exit, any ASan or UBSan finding: a report and a failing exit status.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
quit_limit=6
# With the look-up hanging: the limit, and the most it may take beyond the plain quit
# (the quit waits a whole second for a check that does not end).
hang_quit_limit=2
hang_quit_beyond_plain=0.75
settings_file=".config/Ruzel Tarvolin.settings"

# The last mounted comes off first.
e2e_undo() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" || echo "could not unmount ${mounted[i]}"
    done
}

# private <file> <contents>: the namespace's own copy of a system file; nothing outside
# sees it. The copy stays in $work, so the case below can rewrite it in place.
private() {
    local copy
    copy="$work/$(basename "$1")"
    printf '%s' "$2" > "$copy"
    mount --bind "$copy" "$1" || { echo "FAIL: cannot mount a private $1"; exit 1; }
    mounted+=("$1")
}

cases=(plain)
skipped=()
if [ "$private_namespaces" = yes ]; then
    # The namespace's loopback; the host table, then a resolver on loopback that never
    # answers; the host at the listener.
    ip link set lo up
    private /etc/nsswitch.conf "$(grep -v '^hosts:' /etc/nsswitch.conf 2> /dev/null || true)
hosts: files dns
"
    private /etc/resolv.conf $'nameserver 127.0.0.1\noptions timeout:30 attempts:1\n'
    private /etc/hosts "127.0.0.1 localhost
127.0.0.1 $host
"
    if [ "$(getent hosts "$host" | awk '{print $1}')" != 127.0.0.1 ]; then
        echo "FAIL: the private host table is not consulted ($host does not resolve to the listener)"
        exit 1
    fi
    cases+=(checking lookup-hangs)
else
    skipped+=("lookup-hangs: the resolver and name service order can't be made private")
    if [ "$(getent ahostsv4 "$host" | awk 'NR == 1 {print $1}')" = 127.0.0.1 ]; then
        cases+=(checking)
    else
        skipped+=("checking: $host does not resolve to the listener's 127.0.0.1")
    fi
fi

servers=()
if [ "${#cases[@]}" -gt 1 ]; then
    # The update host's listener: takes every connection and holds it, never a byte in answer.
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
    held.append(connection)
    print("accepted", flush=True)
' "$port" > "$work/listener.log" 2>&1 &
    pids+=($!)
    servers+=(listener)
fi
if [ "$private_namespaces" = yes ]; then
    # The resolver: notes the name each query asks for and never answers.
    /usr/bin/python3 -c '
import socket
server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
server.bind(("127.0.0.1", 53))
print("listening", flush=True)
while True:
    query, _ = server.recvfrom(4096)
    labels, at = [], 12
    while at < len(query) and query[at] != 0:
        labels.append(query[at + 1:at + 1 + query[at]].decode("ascii", "replace"))
        at += 1 + query[at]
    print("query", ".".join(labels), flush=True)
' > "$work/resolver.log" 2>&1 &
    pids+=($!)
    servers+=(resolver)
fi
for log in "${servers[@]}"; do
    for _ in $(seq 50); do grep -q listening "$work/$log.log" && break; sleep 0.1; done
    grep -q listening "$work/$log.log" || { echo "FAIL: no $log"; cat "$work/$log.log"; exit 1; }
done

e2e_start_jack "$work"
e2e_start_display "$work"

# seconds_until <start> <seconds>: how long from now until that many seconds after the
# start (0 once past).
seconds_until() {
    awk -v now="$(date +%s.%N)" -v start="$1" -v s="$2" 'BEGIN { d = start + s - now; printf "%.3f", (d > 0 ? d : 0) }'
}

# choose_check <case> <log> <pattern>: chooses "Check for Updates" until the log shows the
# pattern (a choice lost on a busy machine is made again); sets picked to when it was chosen.
choose_check() {
    local attempt
    for attempt in 1 2 3; do
        e2e_menu_choose Check "$shots/menu.png" || { fail "$1: no Check for Updates item in the menu"; return 1; }
        picked=$(date +%s.%N)
        for _ in $(seq 100); do
            grep -q "$3" "$2" && return 0
            sleep 0.1
        done
        echo "$1: nothing in $(basename "$2") 10 s after choosing Check for Updates; again"
    done
    return 1
}

plain_seconds=""
# A case may be queued again (below), so the list is walked by index.
lookup_tries=0
# again_or_fail <why>: the lookup-hangs case cannot tell whether the save at the signal
# worked (a machine that stalled); it runs again while it has tries left, else fails.
again_or_fail() {
    if [ "$lookup_tries" -lt "$e2e_signal_tries" ]; then
        echo "lookup-hangs: $1; again"
        cases+=(lookup-hangs)
    else
        e2e_never_told lookup-hangs "$1"
    fi
}
next=0
while [ "$next" -lt "${#cases[@]}" ]; do
    case=${cases[next]}
    next=$((next + 1))
    [ "$case" != lookup-hangs ] || lookup_tries=$((lookup_tries + 1))
    home="$work/$case-$next-home"
    mkdir -p "$home"
    log="$out/e2e-update-quit-$case.log"
    # Only this case's look-up may reach the resolver.
    [ "$case" = lookup-hangs ] && printf '127.0.0.1 localhost\n' > "$work/hosts"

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

    before=""
    accepted_before=$(grep -cs accepted "$work/listener.log" || true)
    case $case in
        checking)
            if ! choose_check "$case" "$work/listener.log" accepted; then
                fail "$case: the update check never connected to $host:$port"
                kill -KILL "$app_pid" 2> /dev/null || true
                wait "$app_pid" 2> /dev/null || true
                continue
            fi
            ;;
        lookup-hangs)
            # The session before the rolls: the first periodic save's.
            for _ in $(seq 40); do
                before=$(check series "$home/$settings_file" 2> /dev/null) && break
                before=""
                sleep 0.25
            done
            [ -n "$before" ] || fail "$case: no saved state before the roll"
            if ! choose_check "$case" "$work/resolver.log" "query $host"; then
                fail "$case: the update check never asked the resolver for $host"
                kill -KILL "$app_pid" 2> /dev/null || true
                wait "$app_pid" 2> /dev/null || true
                continue
            fi
            # The look-up is under way and stays so. A roll into the panel, given the focus
            # again (it went with the menu), 0.75 s after the choice, as late as leaves
            # room for its periodic save; then at once the second roll, and SIGTERM 1.5 s
            # after the choice, and at least 0.15 s after that roll.
            xdotool windowfocus --sync "$window" 2> /dev/null || true
            sleep "$(seconds_until "$picked" 0.75)"
            if ! e2e_roll_saved "$home/$settings_file" "$(seconds_until "$picked" 1.4)"; then
                kill -KILL "$app_pid" 2> /dev/null || true
                wait "$app_pid" 2> /dev/null || true
                again_or_fail "the first roll was not saved by 1.4 s after choosing the check"
                continue
            fi
            cp "$home/$settings_file" "$work/rolled.settings"
            xdotool key r
            rolled_at=$(date +%s.%N)
            sleep "$(seconds_until "$picked" 1.5)"
            sleep "$(seconds_until "$rolled_at" 0.15)"
            ;;
    esac

    started=$(date +%s.%N)
    kill -TERM "$app_pid"
    if ! e2e_wait_exit "$app_pid" 60; then
        fail "$case: still running 60 s after SIGTERM"
        kill -KILL "$app_pid" 2> /dev/null || true
        wait "$app_pid" 2> /dev/null || true
        continue
    fi
    seconds=$(seconds_since "$started")
    [ "$case" != lookup-hangs ] || echo "$case: SIGTERM $(between "$picked" "$started") s after choosing the check," \
        "$(between "$rolled_at" "$started") s after the second roll, $(between "$saved_at" "$started") s after the first one's periodic save"
    echo "$case: exit status $exit_status, $seconds s after SIGTERM"
    [ "$exit_status" -eq 0 ] || fail "$case: exit status $exit_status, not 0"
    if grep -qE 'AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error' "$log"; then
        fail "$case: a sanitizer report (in $log):"
        grep -E -A12 'ERROR: |runtime error' "$log" | head -n 40
    fi

    case $case in
        plain)
            plain_seconds=$seconds
            ;;
        checking)
            awk -v s="$seconds" -v limit="$quit_limit" 'BEGIN { exit !(s <= limit) }' \
                || fail "$case: ended $seconds s after SIGTERM, more than $quit_limit s"
            ;;
        lookup-hangs)
            awk -v s="$seconds" -v limit="$hang_quit_limit" 'BEGIN { exit !(s <= limit) }' \
                || fail "$case: ended $seconds s after SIGTERM, more than $hang_quit_limit s"
            if [ -n "$plain_seconds" ]; then
                awk -v s="$seconds" -v plain="$plain_seconds" -v beyond="$hang_quit_beyond_plain" \
                    'BEGIN { exit !(s <= plain + beyond) }' \
                    || fail "$case: ended $seconds s after SIGTERM, more than $hang_quit_beyond_plain s beyond the plain quit's $plain_seconds s: the quit waited for the check"
            fi
            [ "$(grep -c accepted "$work/listener.log")" = "$accepted_before" ] \
                || fail "$case: the check connected, so no look-up hung"
            rolled=$(check series "$work/rolled.settings" 2> /dev/null) || rolled=""
            after=$(check series "$home/$settings_file" 2> /dev/null) || after=""
            echo "$case: progression before the rolls ${before:-(none saved)}, after the first ${rolled:-(none saved)}, saved after SIGTERM ${after:-(none)}"
            [ "${rolled:-$before}" != "$before" ] || fail "$case: the first roll did not change the progression"
            if [ -z "$after" ] || [ "$after" = "$rolled" ] || [ "$after" = "$before" ]; then
                fail "$case: the settings file does not hold the progression of the roll just before SIGTERM: nothing was saved at the signal"
            elif ! e2e_signal_save_told "$case" "$home/$settings_file"; then
                again_or_fail "$untold"
            fi
            ;;
    esac
done

[ "$failed" = 0 ] || exit 1
if [ "${#skipped[@]}" -gt 0 ]; then
    printf 'SKIP: %s\n' "${skipped[@]}"
    exit 77
fi
