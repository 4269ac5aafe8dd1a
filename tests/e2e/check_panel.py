"""Checks for the end-to-end run that works the panel: screenshots, the saved state and
the recording. Usage:
  check_panel.py changed <before.png> <after.png> <window x> <window y> <x> <y> <w> <h> <least>
  check_panel.py pinned-roll <before.png> <after.png> <window x> <window y>
  check_panel.py names-hidden <shown.png> <hidden.png> <window x> <window y>
  check_panel.py state <settings file>
  check_panel.py recording <wav> <events file>
"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np

from analyse_recording import CHORD_SECONDS, chroma, load

# The framework's window frame under a bare X server: 4 px border, 26 px title bar.
BORDER, TITLE = 4, 26
# With two chords at the default size the cards are 476 x 232 at x 18 and 506, y 64; the
# name sits in the middle, away from the pin dot in the top-right corner.
CARD_NAMES = [(48, 124, 416, 132), (536, 124, 416, 132)]


def crop(png, wx, wy, area):
    x, y, w, h = area
    raw = subprocess.run(
        ["convert", png, "-crop", f"{w}x{h}+{wx + BORDER + x}+{wy + BORDER + TITLE + y}",
         "+repage", "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(h, w, 3).astype(np.int16)


def difference(a, b, wx, wy, area):
    return float(np.mean(np.abs(crop(a, wx, wy, area) - crop(b, wx, wy, area))))


def changed(before, after, wx, wy, area, least):
    d = difference(before, after, wx, wy, area)
    print(f"area {area} changed by {d:.2f} (mean per channel)")
    return d > least


def pinned_roll(before, after, wx, wy):
    kept = difference(before, after, wx, wy, CARD_NAMES[0])
    changed = difference(before, after, wx, wy, CARD_NAMES[1])
    print(f"pinned card changed by {kept:.2f}, the other by {changed:.2f} (mean per channel)")
    return kept < 0.5 and changed > 1.0


def names_hidden(shown, hidden, wx, wy):
    changes = [difference(shown, hidden, wx, wy, area) for area in CARD_NAMES]
    print("names area changed by " + ", ".join(f"{c:.2f}" for c in changes))
    if min(changes) <= 1.0:
        print("FAIL: the ear workout did not hide both names")
        return False
    return True


# The framework's base-64 form of a memory block: "<size>.<characters>", six bits per
# character from its own alphabet, least significant bits first.
ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode_memory_block(text):
    size, _, chars = text.partition(".")
    value = 0
    for i, c in enumerate(chars):
        value |= ALPHABET.index(c) << (6 * i)
    return value.to_bytes(int(size) + 8, "little")[:int(size)]


def state(path):
    settings = ET.parse(path).getroot()
    values = {v.get("name"): v.get("val") for v in settings.iter("VALUE")}
    if "filterState" not in values:
        print("FAIL: the settings file holds no saved state")
        return False
    blob = decode_memory_block(values["filterState"])
    magic, length = struct.unpack_from("<II", blob)
    if magic != 0x21324356:
        print("FAIL: the saved state is not in the processor's form")
        return False
    root = ET.fromstring(blob[8:8 + length].rstrip(b"\0").decode("utf-8"))
    chords = list(root.find("Series"))
    print(f"saved: earMode={root.get('earMode')} seriesLength={root.get('seriesLength')} "
          + " ".join(f"{c.get('root')}/{c.get('quality')}/{c.get('seventh')} pinned={c.get('pinned')}" for c in chords))
    ok = True
    for name, expected in (("earMode", "1"), ("seriesLength", "2")):
        if root.get(name) != expected:
            print(f"FAIL: {name} is {root.get(name)}, not {expected}")
            ok = False
    if len(chords) < 2 or chords[0].get("pinned") != "1" or chords[1].get("pinned") != "0":
        print("FAIL: the first chord is not the only pinned one")
        ok = False
    return ok


# The start-up preset's progression: Am7, EbMaj7, F#m7, C7.
PRESET = [{9, 0, 4, 7}, {3, 7, 10, 2}, {6, 9, 1, 4}, {0, 4, 7, 10}]


def rms(x, rate, start, end):
    part = x[int(start * rate):int(end * rate)]
    return float(np.sqrt(np.mean(part ** 2))) if len(part) else 0.0


def attacks(x, rate):
    """Times where a 5 ms frame is much louder than the 100 ms before it, near full level:
    the strikes of chords, not the fluctuations of a decaying one."""
    hop = int(rate * 0.005)
    frames = len(x) // hop
    energy = np.add.reduceat(x[:frames * hop] ** 2, np.arange(0, frames * hop, hop)) + 1e-12
    level = 10 * np.log10(energy)
    window = np.convolve(energy, np.ones(20) / 20)[:frames]
    before = np.concatenate(([1e-12], window[:-1])) + 1e-12
    jump = 10 * np.log10(energy / before)
    found = []
    for i in np.nonzero((jump > 8) & (level > level.max() - 30))[0]:
        if not found or i - found[-1] > 40:
            found.append(i)
    return [i * hop / rate for i in found]


def recording(path, events_path):
    events = {}
    with open(events_path) as f:
        for line in f:
            name, t = line.split()
            events[name] = float(t)
    x, rate = load(path)
    strikes = attacks(x, rate)
    if not strikes:
        print("FAIL: the recording is silent")
        return False
    first = strikes[0]
    print("strikes at " + ", ".join(f"{t:.3f}" for t in strikes)
          + "; events " + ", ".join(f"{k} {v:.2f}" for k, v in events.items()))
    ok = True

    # Up to the stop every strike lies on the chord grid: the roll did not cut in, its
    # chords came in at a chord change.
    stop, start = events["stop"], events["start"]
    off_grid = [t for t in strikes if t < stop
                and abs((t - first) - CHORD_SECONDS * round((t - first) / CHORD_SECONDS)) > 0.03]
    if off_grid:
        print("FAIL: strikes between chord changes at " + ", ".join(f"{t:.3f}" for t in off_grid))
        ok = False

    # The chord after the roll is a new one, not the preset's next.
    n = int(np.floor((events["roll"] + 0.3 - first) / CHORD_SECONDS)) + 1
    boundary = first + n * CHORD_SECONDS
    if not any(abs(t - boundary) < 0.03 for t in strikes):
        print(f"FAIL: no chord change at {boundary:.3f} s after the roll")
        ok = False
    top = set(np.argsort(chroma(x[int((boundary + 0.3) * rate):int((boundary + 3.5) * rate)], rate))[-4:])
    print(f"after the roll, chord change {n} at {boundary:.3f} s: strongest pitch classes {sorted(top)}")
    if top == PRESET[n % 4]:
        print("FAIL: the preset's chord still plays after the roll")
        ok = False

    # Stopped: quiet once the release and the reverb have died away; started: struck at once.
    before = rms(x, rate, stop - 3.0, stop - 0.2)
    quiet = rms(x, rate, stop + 2.5, start - 0.5)
    after = rms(x, rate, start + 0.2, start + 2.5)
    print(f"level before the stop {before:.4f}, while stopped {quiet:.5f}, after the start {after:.4f}")
    if not quiet < before / 30:
        print("FAIL: the recording does not go quiet after the stop")
        ok = False
    if not after > 10 * max(quiet, 1e-6) or not any(start - 0.6 < t < start + 0.4 for t in strikes):
        print("FAIL: the chords do not come back when started again")
        ok = False
    if ok:
        print("recording OK")
    return ok


def main(argv):
    command = argv[1]
    if command == "changed":
        return changed(argv[2], argv[3], int(argv[4]), int(argv[5]), tuple(int(v) for v in argv[6:10]), float(argv[10]))
    if command == "pinned-roll":
        return pinned_roll(argv[2], argv[3], int(argv[4]), int(argv[5]))
    if command == "names-hidden":
        return names_hidden(argv[2], argv[3], int(argv[4]), int(argv[5]))
    if command == "state":
        return state(argv[2])
    if command == "recording":
        return recording(argv[2], argv[3])
    raise SystemExit(f"unknown check {command}")


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv) else 1)
