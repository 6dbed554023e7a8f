#!/usr/bin/env python3
"""Band and timbre features at the true beats and at the midpoints between them (the
off-beats), per piece of one rendered corpus, for choosing evidence of which marks are beats.

    offbeat_timbre.py CORPUS_DIR [--pieces]

Per feature and meter class: the median and the smallest ratio of the feature's mean at the
beats to its mean at the off-beats (below 1: the off-beats are stronger), and with --pieces
every piece whose ratio is below 1. Features are taken as the largest value within 20 ms of the
point, as version 4 of the engine reads its envelope.

  full      log-magnitude flux up to 11 kHz (23 ms transforms, 10 ms hop, as the engine)
  low180    the same below 180 Hz; low100 below 100 Hz
  body      the same at 150-500 Hz (a bass note's harmonics)
  mid       the same at 1-5 kHz (snare, clap); high above 6 kHz (hats)
  kick      low100 minus half of body: a low rise without a bass note's harmonics
  snare     mid minus half of high: a mid-band burst that is not mostly hats
  noise     mid times the spectral flatness at 1-5 kHz: a broadband burst, not a tone
  short     full times the share of the frame's energy gone 80 ms later: a stroke that stops
            (kick, snare, clap), not a held bass note or open hat
  drop      rise of the 30-300 Hz energy times the fall of its centroid, from 93 ms transforms
            every 40 ms (the engine's pitch-class transforms): a kick's falling pitch
"""

import argparse
import collections
import json
import os
import wave

import numpy as np

FRAME = 1024
LONG = 4096


def read_mono(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2:
            raise SystemExit(f"{path}: only 16-bit files are read")
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float32) / 32768.0
        return x.reshape(-1, w.getnchannels()).mean(axis=1), w.getframerate()


def spectra(x, n, hop, step=1):
    pad = np.concatenate([np.zeros(n // 2, np.float32), x, np.zeros(n, np.float32)])
    starts = np.arange(0, len(x) // hop, step) * hop
    win = np.hanning(n + 1)[:n].astype(np.float32)
    return np.abs(np.array([np.fft.rfft(pad[s:s + n] * win) for s in starts]))


def features(x, sr):
    hop = int(round(0.01 * sr))
    mag = spectra(x, FRAME, hop)
    log = np.log1p(1000.0 / FRAME * mag)
    rise = np.maximum(0.0, np.diff(log, axis=0, prepend=log[:1]))
    hz = np.arange(mag.shape[1]) * sr / FRAME

    def band(lo, hi):
        return rise[:, (hz >= lo) & (hz < hi) & (hz > 0)].sum(axis=1)

    f = {"full": band(0, 11000), "low180": band(0, 180), "low100": band(0, 100),
         "body": band(150, 500), "mid": band(1000, 5000), "high": band(6000, 11000)}
    f["kick"] = np.maximum(0.0, f["low100"] - 0.5 * f["body"])
    f["snare"] = np.maximum(0.0, f["mid"] - 0.5 * f["high"])
    energy = (mag[:, hz > 0] ** 2).sum(axis=1) + 1e-9
    later = np.concatenate([energy[8:], np.full(8, energy[-1])])
    peak = np.maximum(energy, np.concatenate([energy[1:], energy[-1:]]))
    f["short"] = f["full"] * np.clip(1.0 - later / peak, 0.0, 1.0)
    power = mag[:, (hz >= 1000) & (hz < 5000)] ** 2 + 1e-12
    f["noise"] = f["mid"] * np.exp(np.log(power).mean(axis=1)) / power.mean(axis=1)

    long_mag = spectra(x, LONG, hop, 4)
    long_hz = np.arange(long_mag.shape[1]) * sr / LONG
    low = long_mag[:, (long_hz >= 30) & (long_hz < 300)] ** 2
    low_energy = low.sum(axis=1) + 1e-6
    # A silent low band (a dry render between notes) has no centroid; 30 Hz, the band's floor,
    # keeps the fall into and out of silence finite.
    centroid = np.maximum(30.0, (low * long_hz[(long_hz >= 30) & (long_hz < 300)]).sum(axis=1) / low_energy)
    energy_rise = np.maximum(0.0, np.log(low_energy / np.concatenate([low_energy[:1], low_energy[:-1]])))
    pitch_fall = np.maximum(0.0, np.log(centroid / np.concatenate([centroid[1:], centroid[-1:]])))
    drop = np.zeros(len(f["full"]))
    drop[0::4] = (energy_rise * pitch_fall)[: len(drop[0::4])]
    f["drop"] = drop
    return f, sr / hop


def mean_near(values, frames, radius=2):
    picked = [values[max(0, i - radius):i + radius + 1].max() for i in frames if 0 <= i < len(values)]
    return float(np.mean(picked)) if picked else 0.0


def corpus_pieces(corpus_dir):
    """Every piece of a rendered corpus: its description, mono audio, rate, true beats and the
    off-beats (the midpoints between them)."""
    with open(os.path.join(corpus_dir, "corpus.json")) as fp:
        pieces = json.load(fp)["pieces"]
    for piece in pieces:
        x, sr = read_mono(os.path.join(corpus_dir, piece["file"]))
        beats = np.array(piece["beats"])
        yield piece, x, sr, beats, (beats[:-1] + beats[1:]) / 2


def print_by_class(ratios, meter, title, width):
    """Per feature (ratios: feature -> piece -> ratio), median [smallest] per meter class."""
    classes = sorted(set(meter.values()))
    print(f"{title}, median [smallest] per meter class")
    print(f"{'feature':{width}}" + "".join(f"{c:>15}" for c in classes))
    for name, by_piece in ratios.items():
        cells = []
        for c in classes:
            v = [r for p, r in by_piece.items() if meter[p] == c]
            cells.append(f"{np.median(v):7.2f} [{min(v):4.2f}]")
        print(f"{name:{width}}" + "".join(f"{cell:>15}" for cell in cells))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("corpus_dir")
    ap.add_argument("--pieces", action="store_true")
    args = ap.parse_args()
    ratios = collections.defaultdict(dict)  # feature -> piece -> ratio
    meter = {}
    for piece, x, sr, beats, offbeats in corpus_pieces(args.corpus_dir):
        feats, rate = features(x, sr)
        meter[piece["name"]] = piece["meter"]
        for name, values in feats.items():
            on = mean_near(values, np.round(beats * rate).astype(int))
            off = mean_near(values, np.round(offbeats * rate).astype(int))
            ratios[name][piece["name"]] = on / off if off > 0 else float("inf")
    print_by_class(ratios, meter, "beats over off-beats", 8)
    if args.pieces:
        for name, by_piece in ratios.items():
            weak = sorted((r, p) for p, r in by_piece.items() if r < 1)
            print(f"{name}: " + ", ".join(f"{p} {r:.2f}" for r, p in weak))


if __name__ == "__main__":
    main()
