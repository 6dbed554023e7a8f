#!/usr/bin/env python3
"""Synthesises the example song that ships in examples/ (standard library only).

A 24-second groove at 100 BPM in 4/4: kick on beats 1 and 3, snare on 2 and 4,
closed hi-hat on every eighth note, a bass note and a chord stab at the start
of each bar with the harmony changing every bar (C, A minor, F, G). Mono,
22050 Hz, 16 bit, written as WAV; make-example-song.sh compresses it to FLAC.

Ground truth for a reader checking the analysis: beats every 0.6 s starting at
0.0 s, downbeats every 2.4 s starting at 0.0 s.
"""
import math
import random
import struct
import sys
import wave

RATE = 22050
BPM = 100.0
BEATS_PER_BAR = 4
BARS = 10
BEAT = 60.0 / BPM
LENGTH = BARS * BEATS_PER_BAR * BEAT  # 24 s

CHORDS = [  # (bass note, chord notes) in Hz
    (65.41, (261.63, 329.63, 392.00)),  # C
    (55.00, (220.00, 261.63, 329.63)),  # A minor
    (43.65, (174.61, 220.00, 261.63)),  # F
    (49.00, (196.00, 246.94, 293.66)),  # G
]


def add(buf, start_s, samples):
    i0 = int(round(start_s * RATE))
    for k, v in enumerate(samples):
        if 0 <= i0 + k < len(buf):
            buf[i0 + k] += v


def kick():
    n = int(0.25 * RATE)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        phase += 2 * math.pi * (45 + 110 * math.exp(-t * 30)) / RATE
        out.append(0.9 * math.sin(phase) * math.exp(-t * 12))
    return out


def snare(rng):
    n = int(0.18 * RATE)
    return [(0.45 * (rng.random() * 2 - 1) + 0.25 * math.sin(2 * math.pi * 190 * i / RATE))
            * math.exp(-i / RATE * 22) for i in range(n)]


def hat(rng):
    n = int(0.04 * RATE)
    out, prev = [], 0.0
    for i in range(n):
        x = rng.random() * 2 - 1
        out.append(0.18 * (x - prev) * math.exp(-i / RATE * 90))  # first difference: bright
        prev = x
    return out


def tone(freqs, dur, amp, decay):
    n = int(dur * RATE)
    return [amp * sum(math.sin(2 * math.pi * f * i / RATE) for f in freqs) / len(freqs)
            * math.exp(-i / RATE * decay) for i in range(n)]


def main(path):
    rng = random.Random(20261213)
    buf = [0.0] * int(LENGTH * RATE)
    k = kick()
    for bar in range(BARS):
        t0 = bar * BEATS_PER_BAR * BEAT
        bass, chord = CHORDS[bar % len(CHORDS)]
        add(buf, t0, tone((bass, bass * 2), BEAT * 3.5, 0.35, 1.5))
        add(buf, t0, tone(chord, BEAT * 1.5, 0.3, 2.5))
        for beat in range(BEATS_PER_BAR):
            tb = t0 + beat * BEAT
            add(buf, tb, k if beat % 2 == 0 else snare(rng))
            add(buf, tb, hat(rng))
            add(buf, tb + BEAT / 2, hat(rng))
    peak = max(abs(v) for v in buf)
    scale = 0.89 / peak
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(v * scale * 32767))) for v in buf))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "example-song.wav")
