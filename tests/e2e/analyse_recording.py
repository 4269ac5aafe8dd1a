"""Checks a recording of the app playing the chords-01 start-up preset:
Am7 then EbMaj7 (octave 3), one bar per chord at 60 bpm."""
import sys
import wave

import numpy as np

NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]
FIRST = {9, 0, 4, 7}      # A C E G
SECOND = {3, 7, 10, 2}    # Eb G Bb D
CHORD_SECONDS = 4.0


def load(path):
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        channels = w.getnchannels()
        width = w.getsampwidth()
        raw = w.readframes(w.getnframes())
    if width == 4:
        data = np.frombuffer(raw, dtype="<i4").astype(np.float64) / 2**31
    elif width == 2:
        data = np.frombuffer(raw, dtype="<i2").astype(np.float64) / 2**15
    else:
        raise SystemExit(f"unexpected sample width {width}")
    return data.reshape(-1, channels).mean(axis=1), rate


def onsets(x, rate, hop_seconds=0.002):
    """Times where the short-time energy jumps: a chord's attack."""
    hop = max(1, int(rate * hop_seconds))
    frames = len(x) // hop
    energy = np.array([np.sum(x[i * hop:(i + 1) * hop] ** 2) for i in range(frames)]) + 1e-12
    level = 10 * np.log10(energy)
    rise = level[4:] - level[:-4]
    return level, rise, hop


def chroma(x, rate):
    """Spectral magnitude per pitch class from the fundamentals' band."""
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    freqs = np.fft.rfftfreq(len(x), 1.0 / rate)
    band = (freqs > 100) & (freqs < 450)
    pcs = np.round(12 * np.log2(freqs[band] / 440.0)).astype(int) % 12
    c = np.zeros(12)
    np.add.at(c, (pcs + 9) % 12, spectrum[band])
    return c / c.sum()


def main(path):
    x, rate = load(path)
    peak = np.max(np.abs(x))
    print(f"recording: {len(x) / rate:.2f} s at {rate} Hz, peak {peak:.3f}")
    if peak < 0.01:
        raise SystemExit("FAIL: the recording is silent")

    level, rise, hop = onsets(x, rate)
    loud = np.nonzero(level > level.max() - 50)[0]
    first_frame = loud[0]
    first = first_frame * hop / rate
    print(f"first onset at {first:.3f} s")

    # The change: the sharpest rise within half a second of where it should be.
    lo = int((first + CHORD_SECONDS - 0.5) * rate / hop)
    hi = int((first + CHORD_SECONDS + 0.5) * rate / hop)
    if hi + 4 >= len(level):
        raise SystemExit("FAIL: the recording ends before the first chord change")
    change_frame = lo + int(np.argmax(rise[lo:hi])) + 2
    change = change_frame * hop / rate
    gap = change - first
    print(f"chord change at {change:.3f} s, {gap:.3f} s after the first onset")

    def window(start, end):
        return x[int(start * rate):int(end * rate)]

    ok = True
    for label, start, expected in (("first", first, FIRST), ("second", change, SECOND)):
        c = chroma(window(start + 0.3, start + 3.5), rate)
        top = set(np.argsort(c)[-4:])
        shown = ", ".join(f"{NAMES[i]} {c[i]:.3f}" for i in np.argsort(c)[::-1][:6])
        margin = min(c[i] for i in expected) / max(c[i] for i in range(12) if i not in expected)
        print(f"{label} chord: strongest pitch classes {shown}; weakest chord tone {margin:.1f}x the strongest other")
        if top != expected:
            print(f"FAIL: the {label} chord's pitch classes do not dominate")
            ok = False

    if abs(gap - CHORD_SECONDS) > 0.020:
        print(f"FAIL: the change is {1000 * (gap - CHORD_SECONDS):+.1f} ms off")
        ok = False
    if not ok:
        raise SystemExit(1)
    print("recording OK")


if __name__ == "__main__":
    main(sys.argv[1])
