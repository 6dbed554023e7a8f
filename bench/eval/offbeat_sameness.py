#!/usr/bin/env python3
"""How alike the low-band spectrum is from mark to mark of the same parity, at the true beats
against the off-beats (the midpoints between them), per piece of one rendered corpus.

    offbeat_sameness.py CORPUS_DIR [--pieces] [--bands N]

A drum kit plays the same sample at the same place of every bar, while a bass line changes its
pitch from note to note; so in a four-on-the-floor groove the low band's spectral shape at the
beats should repeat, and at off-beats carrying the bass it should follow the bass line. Per mark
a transform of about 93 ms from 10 ms before the mark, energy in N log bands from 40 to 250 Hz.

  shape     log band energies minus their mean (the shape, not the level), the RMS difference
            between one mark and the next mark of its parity
  cos       one minus the cosine of the band energies of one mark and the next of its parity
  shapebar  as shape, between a mark and the mark one bar later (the corpus' beats per bar)
  cosbar    as cos, one bar later

Printed per feature: the mean distance at the off-beats over that at the beats (above 1: the
beats are more alike, the feature points to the beats), median [smallest] per meter class, and
with --pieces the ratio of every piece.
"""

import argparse
import collections
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from offbeat_timbre import corpus_pieces, print_by_class  # noqa: E402


def band_energies(x, sr, times, bands):
    n = 1 << int(round(np.log2(0.093 * sr)))
    lead = int(round(0.01 * sr))
    win = np.hanning(n + 1)[:n].astype(np.float32)
    pad = np.concatenate([np.zeros(n, np.float32), x, np.zeros(2 * n, np.float32)])
    fft_n = 4 * n  # zero padding: smoother band sums where a band holds one or two bins
    hz = np.arange(fft_n // 2 + 1) * sr / fft_n
    edges = np.geomspace(40.0, 250.0, bands + 1)
    masks = [(hz >= lo) & (hz < hi) for lo, hi in zip(edges[:-1], edges[1:])]
    out = np.zeros((len(times), bands))
    for k, t in enumerate(times):
        s = n + int(round(t * sr)) - lead
        power = np.abs(np.fft.rfft(pad[s:s + n] * win, fft_n)) ** 2
        out[k] = [power[m].mean() for m in masks]
    return out


def distances(e, lag):
    """Per pair (i, i + lag): shape distance and one minus cosine."""
    floor = 1e-4 * np.median(e.sum(axis=1)) + 1e-12
    log = np.log(e + floor)
    shape = log - log.mean(axis=1, keepdims=True)
    a, b = shape[:-lag], shape[lag:]
    d_shape = np.sqrt(((a - b) ** 2).mean(axis=1))
    ea, eb = e[:-lag], e[lag:]
    cos = (ea * eb).sum(axis=1) / (np.linalg.norm(ea, axis=1) * np.linalg.norm(eb, axis=1) + 1e-20)
    return d_shape, 1.0 - cos


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("corpus_dir")
    ap.add_argument("--pieces", action="store_true")
    ap.add_argument("--bands", type=int, default=8)
    args = ap.parse_args()
    ratios = collections.defaultdict(dict)  # feature -> piece -> ratio
    meter = {}
    for piece, x, sr, beats, offbeats in corpus_pieces(args.corpus_dir):
        beats = beats[:-1]
        meter[piece["name"]] = piece["meter"]
        on = band_energies(x, sr, beats, args.bands)
        off = band_energies(x, sr, offbeats, args.bands)
        bar = int(piece["beats_per_bar"])
        for suffix, lag in (("", 1), ("bar", bar)):
            on_shape, on_cos = distances(on, lag)
            off_shape, off_cos = distances(off, lag)
            ratios["shape" + suffix][piece["name"]] = off_shape.mean() / max(on_shape.mean(), 1e-9)
            ratios["cos" + suffix][piece["name"]] = off_cos.mean() / max(on_cos.mean(), 1e-9)
    print_by_class(ratios, meter, "off-beat distance over beat distance (above 1: beats alike)", 9)
    if args.pieces:
        names = list(ratios)
        print(f"{'piece':34}" + "".join(f"{n:>9}" for n in names))
        for p in sorted(meter, key=lambda p: (meter[p], p)):
            print(f"{p:34}" + "".join(f"{ratios[n][p]:9.2f}" for n in names))


if __name__ == "__main__":
    main()
