#!/usr/bin/env bash
# Proves that ./run.sh works on a Debian 12 as fresh as a default container, where
# nothing the machines here happen to ship (GoogleTest, cmake, fonts, ...) is there:
# makes a minimal bookworm root with debootstrap, puts a copy of this checkout's files
# in it (tracked and new ones, as they are now, without the build folders), and runs
# ./run.sh there as root on a virtual display until the app's window maps; then it ends
# the app by its process id (SIGTERM, which must end it with status 0).
#
#   tools/check-fresh-debian.sh [--test] [--keep] [<folder>]
#       --test: then also runs ./test.sh in the same root; its status counts.
#       --keep: leaves the root in place afterwards (it is replaced on the next run).
#       <folder>: where the root and the logs go; build-fresh/ in the checkout unless told.
#
# The archive is the one this machine's apt sources name. Everything mounted is
# unmounted again, whatever happens. Exits 77 where the root cannot be made: not root,
# no Debian archive in the apt sources or none reachable, mounts refused.
# RUZEL_FRESH_WAIT sets how long ./run.sh may take to the window (2700 s unless told).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/setup-lib.sh"
source "$RUZEL_ROOT/tests/e2e/lib.sh"

run_tests=0
keep=0
folder="$RUZEL_ROOT/build-fresh"
while [ $# -gt 0 ]; do
    case "$1" in
        --test) run_tests=1 ;;
        --keep) keep=1 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) folder=$1 ;;
    esac
    shift
done
wait_limit=${RUZEL_FRESH_WAIT:-2700}

skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "making a Debian root needs root (debootstrap, chroot, mounts)"

# The bookworm archive of this machine's own apt sources.
debian_mirror() {
    local sources=/etc/apt/sources.list.d/debian.sources
    if [ -r "$sources" ]; then
        awk 'BEGIN { RS = "" }
             /(^|\n)Suites:[^\n]*[ \t]bookworm([ \t\n]|$)/ {
                 if (match($0, /(^|\n)URIs:[ \t]*[^ \t\n]+/)) {
                     uri = substr($0, RSTART, RLENGTH); sub(/.*URIs:[ \t]*/, "", uri); print uri; exit
                 }
             }' "$sources"
        return
    fi
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed 's/\[[^]]*\]//' | awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }'
}

archive_reachable() {
    local release="$mirror/dists/bookworm/Release"
    if command -v curl > /dev/null 2>&1; then
        curl -fsS -o /dev/null --max-time 30 "$release"
    elif command -v wget > /dev/null 2>&1; then
        wget -q -O /dev/null --timeout=30 "$release"
    fi
}

mirror=$(debian_mirror)
[ -n "$mirror" ] || skip "no Debian 12 (bookworm) archive in this machine's apt sources"
archive_reachable || skip "the archive $mirror cannot be reached"

ruzel_install_packages debootstrap xvfb xdotool

mkdir -p "$folder"
folder=$(cd "$folder" && pwd -P)
root="$folder/root"

# Everything mounted, in order; unmounted in reverse on exit.
mounted=()
mount_in_root() {
    local target="${*: -1}"
    mount "$@" || return 1
    mounted+=("$target")
}

# Mounts left under the root by a run that was killed, deepest first.
unmount_leftovers() {
    local point
    awk -v root="$root" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo |
        sort -r | while read -r point; do umount -l "$point" 2>/dev/null || true; done
}

# Any process still running inside the root (a build step, a test's server).
stop_root_processes() {
    local proc
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -KILL "${proc#/proc/}" 2>/dev/null || true
    done
}

finish() {
    local status=$? i
    [ -n "${app_pid:-}" ] && kill -KILL "$app_pid" 2>/dev/null || true
    stop_root_processes
    e2e_stop_all
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" || { echo "FAIL: could not unmount ${mounted[i]}"; status=1; }
    done
    mounted=()
    if [ "$keep" -eq 0 ] && [ -d "$root" ]; then
        unmount_leftovers
        rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

unmount_leftovers
rm -rf --one-file-system "$root"
mkdir -p "$root"

# Mounts first, on a scratch bind, so that a refusal skips before anything is fetched.
mount --bind "$root" "$root" 2> "$folder/mount.log" ||
    skip "mounts are refused here: $(head -n 1 "$folder/mount.log")"
mounted+=("$root")

started=$(date +%s.%N)
echo "Making a fresh Debian 12 root in $root from $mirror"
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" > "$folder/debootstrap.log" 2>&1; then
    archive_reachable || skip "the archive $mirror could not be reached while making the root"
    echo "FAIL: debootstrap failed"
    tail -n 30 "$folder/debootstrap.log"
    exit 1
fi
echo "Root made in $(seconds_since "$started") s: $(chroot "$root" dpkg-query -W | wc -l) packages"

# What every installed system and container has, and this machine's network and
# archive; nothing else.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' > "$root/etc/hosts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
if [ -r /etc/apt/sources.list.d/debian.sources ]; then
    rm -f "$root/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
fi

mount_in_root -t proc proc "$root/proc"
mount_in_root --rbind /sys "$root/sys"
mount_in_root --rbind /dev "$root/dev"

# The checkout's files as they are now, as a fresh clone of them would hold them.
checkout=/root/ruzel-tarvolin
mkdir -p "$root$checkout"
git -C "$RUZEL_ROOT" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$RUZEL_ROOT/$file" ] && printf '%s\0' "$file"; done |
    tar -C "$RUZEL_ROOT" --null -T - -cf - | tar -C "$root$checkout" -xf -

# in_root <command>: becomes that command, run in the root as its root user with a
# login's bare environment.
in_root() {
    local env=(HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}"
               PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
    local name
    for name in http_proxy https_proxy no_proxy RUZEL_JOBS DISPLAY; do
        [ -n "${!name:-}" ] && env+=("$name=${!name}")
    done
    exec chroot "$root" /usr/bin/env -i "${env[@]}" /bin/bash -c "cd $checkout && $1"
}

# The app's window goes to a virtual display of this machine, through its socket.
e2e_start_display "$folder"
mkdir -p "$root/tmp/.X11-unix"
mount_in_root --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

echo "Running ./run.sh in the root on display $DISPLAY (log: $folder/run.log)"
started=$(date +%s.%N)
# run.sh ends by exec'ing the app, so this process becomes the app.
in_root "exec ./run.sh" > "$folder/run.log" 2>&1 &
app_pid=$!
window=""
while [ -z "$window" ]; do
    if ! kill -0 "$app_pid" 2>/dev/null; then
        status=0
        wait "$app_pid" || status=$?
        echo "FAIL: ./run.sh ended with status $status before the app's window mapped"
        tail -n 40 "$folder/run.log"
        exit 1
    fi
    if [ "$(awk -v s="$(seconds_since "$started")" -v l="$wait_limit" 'BEGIN { print (s > l) }')" = 1 ]; then
        echo "FAIL: no window within $wait_limit s of starting ./run.sh"
        tail -n 40 "$folder/run.log"
        exit 1
    fi
    sleep 1
    # Its own window: another app may show one with the same title on this display.
    window=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Ruzel Tarvolin$' 2>/dev/null |
        head -n 1 || true)
done
echo "The window mapped $(seconds_since "$started") s after ./run.sh started"

executable=$(readlink "/proc/$app_pid/exe" || true)
case "$executable" in
    */Standalone/Ruzel\ Tarvolin) ;;
    *) echo "FAIL: the window's process $app_pid is not the app but '$executable'"; exit 1 ;;
esac

sleep 2  # its first paints and timer ticks
kill -TERM "$app_pid"
e2e_wait_exit "$app_pid" 15 || { echo "FAIL: the app did not end within 15 s of SIGTERM"; exit 1; }
app_pid=""
[ "$exit_status" -eq 0 ] || { echo "FAIL: the app ended with status $exit_status on SIGTERM"; exit 1; }
echo "PASS: ./run.sh built the app and opened its window; SIGTERM ended it with status 0"

umount -l "$root/tmp/.X11-unix"
unset 'mounted[-1]'
e2e_stop_all
unset DISPLAY

[ "$run_tests" -eq 1 ] || exit 0
echo "Running ./test.sh in the root (log: $folder/test.log)"
started=$(date +%s.%N)
status=0
(in_root "./test.sh") > "$folder/test.log" 2>&1 || status=$?
tail -n 30 "$folder/test.log"
echo "./test.sh ended with status $status after $(seconds_since "$started") s"
exit "$status"
