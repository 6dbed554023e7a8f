#!/usr/bin/env python3
"""Whether the chords tell bars of four beats from bars of two, at the true beats of every piece of
one rendered corpus whose bars hold two or four beats (2/4 and 6/8 in dotted quarters; 4/4 and
12/8).

    bar_chords.py CORPUS_DIR...

Chords mostly change at bar lines and a bar mostly holds one. Per beat the pitch-class profile
(transforms of about 93 ms every 40 ms, 60 Hz to 2 kHz, magnitudes summed per class) is averaged
over the beat; every beat then compares the summed profiles of the two beats before it with those
of the two beats after it (cosine distance of the mean-free profiles). Grouped in fours, the beat
phase where the chords change most is the bar line of a four-beat bar, and the phase two beats
later its middle. Printed per piece: the change two beats after the largest, as a share of it
(low: bars of four beats; near 1: bars of two, whose every second beat is a bar line too).
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from offbeat_timbre import corpus_pieces  # noqa: E402


def chroma_frames(x, sr, hop_s=0.04, fmin=60.0, fmax=2000.0):
    n = 1 << int(round(np.log2(0.093 * sr)))
    hop = int(round(hop_s * sr))
    win = np.hanning(n + 1)[:n]
    hz = np.arange(n // 2 + 1) * sr / n
    ok = (hz >= fmin) & (hz < fmax)
    pc = (np.round(12 * np.log2(hz[ok] / 440.0)) % 12).astype(int)
    nfr = (len(x) - n) // hop
    idx = np.arange(n)[None, :] + hop * np.arange(nfr)[:, None]
    mag = np.abs(np.fft.rfft(x[idx] * win, axis=1))[:, ok]
    chroma = np.zeros((nfr, 12))
    for k in range(12):
        chroma[:, k] = mag[:, pc == k].sum(1)
    return chroma, hop / sr, n / (2 * sr)


def beat_chroma(chroma, dt, centre, beats):
    out = []
    for a, b in zip(beats[:-1], beats[1:]):
        i0 = max(0, int((a - centre) / dt))
        i1 = min(len(chroma), max(i0 + 1, int((b - centre) / dt)))
        out.append(chroma[i0:i1].mean(0) if i1 > i0 else np.zeros(12))
    return np.array(out)


def distance(a, b):
    a = a - a.mean()
    b = b - b.mean()
    norm = np.linalg.norm(a) * np.linalg.norm(b)
    return 0.5 * (1.0 - np.dot(a, b) / norm) if norm > 0 else 0.0


def half_bar_share(per_beat):
    change = []
    for phase in range(4):
        d = [distance(per_beat[s - 2:s].sum(0), per_beat[s:s + 2].sum(0))
             for s in range(phase + 2, len(per_beat) - 2, 4)]
        change.append(np.mean(d))
    best = int(np.argmax(change))
    return change[(best + 2) % 4] / change[best]


def main():
    for corpus_dir in sys.argv[1:]:
        for piece, x, sr, beats, _ in corpus_pieces(corpus_dir):
            bpb = int(piece["beats_per_bar"])
            if bpb not in (2, 4):
                continue
            chroma, dt, centre = chroma_frames(x, sr)
            share = half_bar_share(beat_chroma(chroma, dt, centre, np.asarray(beats)))
            print(f"{os.path.basename(os.path.normpath(corpus_dir)):12s} {piece['name']:34s} "
                  f"beats per bar {bpb}  half-bar share {share:.2f}", flush=True)


if __name__ == "__main__":
    main()
