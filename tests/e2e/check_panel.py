"""Checks for the end-to-end run that works the panel: screenshots, the saved state and
the recording. Usage:
  check_panel.py changed <before.png> <after.png> <window x> <window y> <x> <y> <w> <h> <least>
  check_panel.py pinned-roll <before.png> <after.png> <window x> <window y>
  check_panel.py names-hidden <shown.png> <hidden.png> <window x> <window y>
  check_panel.py dimmed <with walkthrough.png> <without.png> <window x> <window y>
  check_panel.py monitor <png> <window x> <window y> <pitch names, comma-separated | none>
  check_panel.py find-word <png> <word> <x> <y> <w> <h>   (prints the word's centre on screen)
  check_panel.py has-words <png> <x> <y> <w> <h> <present,...> [<absent,...>]
  check_panel.py has-file-names <png> <x> <y> <w> <h> <present,...> [<absent,...>]
  check_panel.py state <settings file> [<key>=<value> ...]
  check_panel.py series <settings file>   (prints the saved progression on one line)
  check_panel.py value <settings file> <name>   (prints one value, as text)
  check_panel.py recording <wav> <events file>
  check_panel.py menus-recording <wav> <events file>
"""
import difflib
import os
import re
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


def settings_values(path):
    """The values of a settings file by name: the text of each, or its element. The
    framework writes a control character as "&#N;", which XML 1.0 readers refuse; those
    are read as U+FFFD here, which no value compared by these checks holds."""
    with open(path, "rb") as f:
        text = f.read()

    def allowed(m):
        n = int(m.group(1)[1:], 16) if m.group(1)[:1] in (b"x", b"X") else int(m.group(1))
        return m.group(0) if n in (9, 10, 13) or n >= 32 else b"&#xFFFD;"

    root = ET.fromstring(re.sub(rb"&#([xX][0-9a-fA-F]+|[0-9]+);", allowed, text))
    return {v.get("name"): v.get("val") if len(v) == 0 else v[0] for v in root.iter("VALUE")}


def value(path, name):
    """Prints a value as text: an element as its tag and attributes in a fixed order."""
    values = settings_values(path)
    if name not in values:
        print(f"FAIL: no value {name}")
        return False
    v = values[name]
    if isinstance(v, ET.Element):
        v = "<" + " ".join([v.tag] + [f'{k}="{a}"' for k, a in sorted(v.attrib.items())]) + "/>"
    print(v)
    return True


def saved_state(path):
    """The processor state in the wrapper's settings file, or None (with the reason printed)."""
    values = settings_values(path)
    if "filterState" not in values:
        print("FAIL: the settings file holds no saved state")
        return None
    try:
        blob = decode_memory_block(values["filterState"])
        magic, length = struct.unpack_from("<II", blob)
    except (ValueError, struct.error):
        magic = None
    if magic != 0x21324356:
        print("FAIL: the saved state is not in the processor's form")
        return None
    return ET.fromstring(blob[8:8 + length].rstrip(b"\0").decode("utf-8"))


def state(path, wanted):
    """The processor state the wrapper saved on quitting; `wanted` holds name=value pairs
    for its attributes, and pinned=first for "only the first chord is pinned"."""
    root = saved_state(path)
    if root is None:
        return False
    chords = list(root.find("Series"))
    print("saved: " + " ".join(f"{k}={root.get(k)}" for k in ("earMode", "seriesLength", "output")) + " "
          + " ".join(f"{c.get('root')}/{c.get('quality')}/{c.get('seventh')} pinned={c.get('pinned')}" for c in chords))
    ok = True
    for pair in wanted:
        name, _, expected = pair.partition("=")
        if name == "pinned":
            if len(chords) < 2 or chords[0].get("pinned") != "1" or any(c.get("pinned") != "0" for c in chords[1:]):
                print("FAIL: the first chord is not the only pinned one")
                ok = False
        elif root.get(name) != expected:
            print(f"FAIL: {name} is {root.get(name)}, not {expected}")
            ok = False
    return ok


def series(path):
    """Prints the saved progression on one line (root/quality/seventh of each chord), to
    compare one saved state with another."""
    root = saved_state(path)
    if root is None:
        return False
    print(" ".join(f"{c.get('root')}/{c.get('quality')}/{c.get('seventh')}" for c in root.find("Series")))
    return True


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


def read_run(path, events_path):
    """The recording, its strikes and the marks of what was done when (a mark's value is a
    time, or for "monitor-lit" the names of the lit keys)."""
    events = {}
    with open(events_path) as f:
        for line in f:
            name, _, value = line.strip().partition(" ")
            events[name] = value if name == "monitor-lit" else float(value)
    x, rate = load(path)
    strikes = attacks(x, rate)
    print("strikes at " + ", ".join(f"{t:.3f}" for t in strikes)
          + "; events " + ", ".join(f"{k} {v}" for k, v in events.items()))
    if not strikes:
        print("FAIL: the recording is silent")
    return x, rate, strikes, events


def recording(path, events_path):
    x, rate, strikes, events = read_run(path, events_path)
    if not strikes:
        return False
    first = strikes[0]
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


def brightness(png, wx, wy, area):
    return float(np.mean(crop(png, wx, wy, area)))


def dimmed(dark, light, wx, wy):
    """The walkthrough dims the whole panel around its highlight and card."""
    area = (0, 0, 1000, 726)
    a, b = brightness(dark, wx, wy, area), brightness(light, wx, wy, area)
    print(f"mean brightness {a:.1f} with the walkthrough, {b:.1f} without")
    return a < 0.8 * b


# The MONITOR keyboard at the default size: keys 24..96 over (42, 544, 916, 58).
KEYS_X, KEYS_Y, KEYS_W, KEYS_H = 42.0, 544.0, 916.0, 58.0


def lit_keys(png, wx, wy):
    image = crop(png, wx, wy, (0, 0, 1000, 726))
    whites = [n for n in range(24, 97) if n % 12 not in (1, 3, 6, 8, 10)]
    pitch = KEYS_W / len(whites)
    lit = []
    for n in range(24, 97):
        before = sum(1 for w in whites if w < n)
        if n % 12 in (1, 3, 6, 8, 10):
            x, y = KEYS_X + before * pitch, KEYS_Y + 0.3 * KEYS_H
        else:
            x, y = KEYS_X + (before + 0.5) * pitch, KEYS_Y + 0.85 * KEYS_H
        r, g, b = image[int(y), int(x)]
        if b - g > 60 and b > 120:
            lit.append(n)
    return lit


NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]


def monitor(png, wx, wy, expected):
    lit = lit_keys(png, wx, wy)
    classes = {n % 12 for n in lit}
    print("lit keys " + " ".join(f"{NAMES[n % 12]}{n // 12 - 1}" for n in lit))
    if expected == "none":
        return not lit
    wanted = {NAMES.index(name) for name in expected.split(",")}
    return classes == wanted


def words(png, x, y, w, h):
    """The words tesseract reads in a part of the screen, with their centres on screen."""
    scale = 3
    raw = subprocess.run(
        ["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "gray",
         "-resize", f"{scale * 100}%", "-threshold", "50%", "png:-"], check=True, capture_output=True).stdout
    # One thread: on a busy machine tesseract's OpenMP threads spin against each other and
    # a read takes ten times as long.
    tsv = subprocess.run(["tesseract", "stdin", "stdout", "--psm", "11", "tsv"], input=raw,
                         env={**os.environ, "OMP_THREAD_LIMIT": "1"},
                         check=True, capture_output=True).stdout.decode("utf-8", "replace")
    found = []
    for line in tsv.splitlines()[1:]:
        cols = line.split("\t")
        if len(cols) == 12 and cols[11].strip():
            left, top, width, height = (int(v) for v in cols[6:10])
            found.append((cols[11].strip(), x + (left + width / 2) / scale, y + (top + height / 2) / scale))
    return found


def find_word(png, word, x, y, w, h):
    found = words(png, x, y, w, h)
    for text, cx, cy in found:
        if text.rstrip(".").lower() == word.lower():
            print(f"{int(cx)} {int(cy)}")
            return True
    print("read: " + " ".join(t for t, _, _ in found), file=sys.stderr)
    return False


def has_words(png, x, y, w, h, present, absent):
    texts = {t.upper() for t, _, _ in words(png, x, y, w, h)}
    print("read: " + " ".join(sorted(texts)))
    missing = [p for p in present.split(",") if p.upper() not in texts]
    extra = [a for a in absent.split(",") if a and a.upper() in texts]
    if missing or extra:
        print(f"FAIL: missing {missing}, unexpected {extra}")
        return False
    return True


def has_file_names(png, x, y, w, h, present, absent):
    """Like has_words, for file names at the ends of paths in the text. A name counts as
    read when a word's last path part matches it but for about one character in ten:
    tesseract misreads a letter now and then ("damagea"), and the names told apart here
    differ by far more."""
    found = words(png, x, y, w, h)
    print("read: " + " ".join(t for t, _, _ in found))
    names = [t.rsplit("/", 1)[-1].strip("\"'“”*.,;:") for t, _, _ in found]

    def read(name):
        return any(difflib.SequenceMatcher(None, n.lower(), name.lower()).ratio() >= 0.9 for n in names)

    missing = [p for p in present.split(",") if p and not read(p)]
    extra = [a for a in absent.split(",") if a and read(a)]
    if missing or extra:
        print(f"FAIL: missing {missing}, unexpected {extra}")
        return False
    return True


def sustain(x, rate, strike):
    """How much of a chord's early level is left late in it: a piano decays, an organ holds."""
    return rms(x, rate, strike + 2.4, strike + 3.4) / max(rms(x, rate, strike + 0.2, strike + 1.2), 1e-9)


def menus_recording(path, events_path):
    """Times are taken from the strikes themselves, not from a grid, so a busy machine's
    dropped audio periods (which shorten the recorded chords) do not move them."""
    x, rate, strikes, events = read_run(path, events_path)
    if not strikes:
        return False
    lit = events.get("monitor-lit", "")
    ok = True

    def strike_after(t):
        return next((s for s in strikes if s > t), None)

    def heard_at(t):
        return set(np.argsort(chroma(x[int((t + 0.3) * rate):int((t + 3.2) * rate)], rate))[-4:])

    # The monitor showed the chord being heard: the preset's chords in order, one a strike
    # (either neighbour close to a strike).
    shown = {NAMES.index(n.rstrip("0123456789-")) for n in lit.split()}
    t = events["monitor"]
    heard = [PRESET[(sum(1 for s in strikes if s <= t + d) - 1) % 4] for d in (-0.3, 0.0, 0.3)]
    print(f"monitor lit {sorted(shown)}; heard then {[sorted(h) for h in heard]}")
    if shown not in heard:
        print("FAIL: the monitor's keys are not the chord being heard")
        ok = False

    # The pick of the replaced chords restarts them from their first chord at the next change.
    # The click lands a little after its mark; close to a change either change may be it.
    pick = events["pick"]
    change = strike_after(pick - 0.3)
    candidates = [c for c in (change, strike_after(change) if change is not None and change < pick + 0.8 else None)
                  if c is not None]
    picked = []
    for c in candidates:
        picked.append(heard_at(c))
        print(f"after the history pick, change at {c:.3f} s: strongest pitch classes {sorted(picked[-1])}")
    if PRESET[0] not in picked:
        print("FAIL: the picked chords do not start again from their first chord")
        ok = False

    # Organ from the next change after it was chosen; piano on the change before.
    # An organ chord following an organ chord may rise too little to count as a strike, so the
    # change after the choice is where the strikes' own spacing puts it.
    organ = events["organ"]
    before = max((s for s in strikes if s < organ - 0.3), default=None)
    if before is None:
        print("FAIL: no chord change before the choice of Organ")
        return False
    spacing = float(np.median(np.diff(strikes))) if len(strikes) > 1 else CHORD_SECONDS
    after = before + np.ceil((organ + 0.2 - before) / spacing) * spacing
    if after + 3.4 > len(x) / rate:
        print("FAIL: the recording ends before the first chord after choosing Organ")
        return False
    s_before, s_after = sustain(x, rate, before), sustain(x, rate, after)
    print(f"sustain {s_before:.2f} on the change at {before:.3f} s, before choosing Organ; "
          f"{s_after:.2f} on the change at {after:.3f} s, after")
    if not (s_after > 0.6 and s_before < 0.45):
        print("FAIL: the sound did not change from the piano to the organ")
        ok = False
    if ok:
        print("recording OK")
    return ok


def main(argv):
    command = argv[1]
    if command == "changed":
        return changed(argv[2], argv[3], int(argv[4]), int(argv[5]), tuple(int(v) for v in argv[6:10]), float(argv[10]))
    if command == "dimmed":
        return dimmed(argv[2], argv[3], int(argv[4]), int(argv[5]))
    if command == "monitor":
        return monitor(argv[2], int(argv[3]), int(argv[4]), argv[5])
    if command == "find-word":
        return find_word(argv[2], argv[3], *(int(v) for v in argv[4:8]))
    if command == "has-words":
        return has_words(argv[2], *(int(v) for v in argv[3:7]), argv[7], argv[8] if len(argv) > 8 else "")
    if command == "has-file-names":
        return has_file_names(argv[2], *(int(v) for v in argv[3:7]), argv[7], argv[8] if len(argv) > 8 else "")
    if command == "pinned-roll":
        return pinned_roll(argv[2], argv[3], int(argv[4]), int(argv[5]))
    if command == "names-hidden":
        return names_hidden(argv[2], argv[3], int(argv[4]), int(argv[5]))
    if command == "state":
        return state(argv[2], argv[3:])
    if command == "series":
        return series(argv[2])
    if command == "value":
        return value(argv[2], argv[3])
    if command == "menus-recording":
        return menus_recording(argv[2], argv[3])
    if command == "recording":
        return recording(argv[2], argv[3])
    raise SystemExit(f"unknown check {command}")


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv) else 1)
