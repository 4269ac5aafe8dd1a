"""Times starts of the app on the X display in $DISPLAY: from just before each exec to
the map of its window, and to the first moment the window's content is not of one colour
(painted), with the CPU time the process has used at each. Run by tools/time-startup.sh,
which provides the display and the audio server.

    startup-timer.py <starts> <app> [args...]

Each start gets a fresh HOME and is killed once painted. The map is the X server's
MapNotify; the paint is found by reading the window back after each DAMAGE report on it
(and every 20 ms in case one is missed), so the figures are as fine as the event
delivery, with no polling interval in them.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, display
from Xlib.ext import damage

TIMEOUT = 20.0
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of the process, all its threads, from /proc."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS
    except (OSError, IndexError, ValueError):
        return float("nan")


def uniform(image_bytes):
    """True when every 4-byte pixel is the same (non-overlapping counts only fit when aligned)."""
    return image_bytes.count(image_bytes[:4]) * 4 == len(image_bytes)


def one_start(d, argv):
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    while d.pending_events():
        d.next_event()

    home = tempfile.mkdtemp(prefix="ruzel-start-")
    env = dict(os.environ, HOME=home)
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    mapped = painted = None
    cpu_mapped = cpu_painted = float("nan")
    window = None
    fd = d.fileno()
    try:
        while painted is None and time.monotonic() - start < TIMEOUT:
            if not d.pending_events():
                select.select([fd], [], [], 0.02)
            now = time.monotonic()
            check = False
            while d.pending_events():
                e = d.next_event()
                if e.type == X.MapNotify and window is None and not e.override:
                    mapped = now
                    cpu_mapped = cpu_seconds(proc.pid)
                    window = e.window
                    dmg = window.damage_create(damage.DamageReportNonEmpty)
                    check = True
                elif window is not None and isinstance(e, damage.DamageNotify):
                    d.damage_subtract(dmg, 0, 0)
                    check = True
            if window is not None and (check or not d.pending_events()):
                g = window.get_geometry()
                img = window.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
                if not uniform(img.data):
                    painted = time.monotonic()
                    cpu_painted = cpu_seconds(proc.pid)
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(home, ignore_errors=True)
        root.change_attributes(event_mask=0)
        d.sync()

    if mapped is None or painted is None:
        return None
    return mapped - start, painted - start, cpu_mapped, cpu_painted


def median(values):
    s = sorted(values)
    return s[len(s) // 2]


def main():
    starts = int(sys.argv[1])
    argv = sys.argv[2:]
    d = display.Display()
    if not d.has_extension("DAMAGE"):
        sys.exit("the X server has no DAMAGE extension")
    d.damage_query_version()

    results = []
    for i in range(starts):
        r = one_start(d, argv)
        if r is None:
            sys.exit(f"start {i + 1}: no window mapped and painted within {TIMEOUT:.0f} s")
        print(f"start {i + 1}: mapped {r[0]:.3f} s (CPU {r[2]:.2f} s), painted {r[1]:.3f} s (CPU {r[3]:.2f} s)")
        results.append(r)
        time.sleep(0.5)  # let the audio server drop the last client

    columns = list(zip(*results))
    names = ["exec to window mapped", "exec to window painted", "CPU used when mapped", "CPU used when painted"]
    print(f"median of {starts} starts (lowest-highest):")
    for name, values in zip(names, columns):
        print(f"  {name:24s} {median(values):.3f} s  ({min(values):.3f}-{max(values):.3f})")


if __name__ == "__main__":
    main()
