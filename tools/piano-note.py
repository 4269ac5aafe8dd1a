#!/usr/bin/env python3
"""Helpers for tools/make-resources.sh: write a one-note MIDI file, and turn
fluidsynth's stereo render into the trimmed mono sample the app ships.

Standard library only, so any python3 will do for a rerun.

  piano-note.py midi NOTE VELOCITY OUT.mid
  piano-note.py finish IN.wav OUT.wav
"""
import array
import math
import struct
import sys
import wave

TICKS_PER_QUARTER = 480
USEC_PER_QUARTER = 500000          # 120 bpm, so one tick is 1/960 s
TICKS_PER_SECOND = TICKS_PER_QUARTER * 1000000 // USEC_PER_QUARTER

# Release rings for well under a second in this soundfont; the excess is trimmed.
TAIL_S = 2.0


def hold_seconds(note):
    # Bass strings sustain for a long time, so hold them past the 8 s cap; from
    # A1 up the hold shortens, and the top octaves die away on their own anyway.
    return min(9.0, max(1.0, 9.0 - (note - 33) * 8.0 / 63))


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def write_midi(note, velocity, path):
    hold = round(hold_seconds(note) * TICKS_PER_SECOND)
    tail = round(TAIL_S * TICKS_PER_SECOND)
    track = b"".join([
        varlen(0), b"\xFF\x51\x03", USEC_PER_QUARTER.to_bytes(3, "big"),
        varlen(0), bytes([0xC0, 0]),                  # acoustic grand piano
        varlen(0), bytes([0x90, note, velocity]),
        varlen(hold), bytes([0x80, note, 0]),
        # fluidsynth stops rendering when the file ends, so a harmless
        # controller after the tail keeps the release in the render
        varlen(tail), bytes([0xB0, 110, 0]),
        varlen(0), b"\xFF\x2F\x00",
    ])
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


# Levels in dB re full scale.
LEAD_THRESHOLD_DB = -80.0      # first sample above this is taken as the attack
TAIL_THRESHOLD_DB = -60.0      # window RMS below this is inaudible in a chord
TAIL_WINDOW_S = 0.010
FADE_S = 0.008                 # avoids a click where the trim cuts
MAX_S = 8.0                    # keeps the bass samples, and the bundle, bounded
MIN_S = 0.39


def finish(src, dst):
    with wave.open(src, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        if width != 2:
            sys.exit(f"{src}: expected 16-bit PCM")
        raw = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        raw.byteswap()
    # fluidsynth saturates silently, so refuse a render that reached full scale
    # rather than ship a clipped sample; lower the gain in make-resources.sh.
    if raw and max(max(raw), -min(raw)) >= 32767:
        sys.exit(f"{src}: render clips")

    # Average the channels so nothing panned to one side is lost.
    mono = [sum(raw[i:i + channels]) / (channels * 32768.0)
            for i in range(0, len(raw), channels)]

    lead = 10 ** (LEAD_THRESHOLD_DB / 20)
    start = next((i for i, s in enumerate(mono) if abs(s) > lead), None)
    if start is None:
        sys.exit(f"{src}: render is silent")
    mono = mono[start:]

    # The end of the last audible window is where the sample ends.
    win = max(1, round(TAIL_WINDOW_S * rate))
    tail = 10 ** (TAIL_THRESHOLD_DB / 20)
    end = win
    for w0 in range(0, len(mono) - win + 1, win):
        if math.sqrt(sum(s * s for s in mono[w0:w0 + win]) / win) > tail:
            end = w0 + win
    end = min(max(end, round(MIN_S * rate)), round(MAX_S * rate), len(mono))
    mono = mono[:end]

    fade = min(round(FADE_S * rate), end)
    for k in range(fade):
        mono[end - 1 - k] *= k / fade

    out = array.array("h", (max(-32767, min(32767, round(s * 32768))) for s in mono))
    if sys.byteorder == "big":
        out.byteswap()
    with wave.open(dst, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(out.tobytes())


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) == 4 and args[0] == "midi":
        write_midi(int(args[1]), int(args[2]), args[3])
    elif len(args) == 3 and args[0] == "finish":
        finish(args[1], args[2])
    else:
        sys.exit(__doc__)
