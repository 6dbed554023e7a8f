#!/usr/bin/env python3
"""Our engine alone over one corpus folder, scored as evaluate.py scores it, so
one loop of engine work takes a minute instead of a whole evaluation.

    quick_eval.py CORPUS_DIR --ryvbeat PATH [--engines v3,v4] [--pieces] [--jobs N]

Prints per engine: the summary (beat F, CMLt, AMLt, tempo Acc1/Acc2, downbeat F,
meter as the expected time-signature index, meter as the bar length within 4 %),
the per-meter table, the same by tempo band (below 90, 90 to 150, 150 BPM and
more) and the tempo-ratio counts. --pieces adds one line
per piece (for reading failures; choose constants on the class figures).
"""

import argparse
import collections
import json
import os
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from evaluate import score  # noqa: E402
from systems import Ours  # noqa: E402


# Tempo bands of the summary: the metrical level is decided differently at the slow and fast ends.
TEMPO_BANDS = ((0, 90, "<90"), (90, 150, "90-150"), (150, 1000, ">=150"))


def tempo_band(bpm):
    return next(name for low, high, name in TEMPO_BANDS if low <= bpm < high)


def ratio_class(r):
    if r <= 0:
        return "none"
    for name, f in (("x1", 1.0), ("x2", 2.0), ("x1/2", 0.5), ("x3", 3.0), ("x1/3", 1 / 3), ("x1.5", 1.5),
                    ("x2/3", 2 / 3), ("x4", 4.0), ("x1/4", 0.25)):
        if abs(r / f - 1) <= 0.04:
            return name
    return "other"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("corpus_dir")
    ap.add_argument("--ryvbeat", required=True)
    ap.add_argument("--engines", default="v3,v4")
    ap.add_argument("--pieces", action="store_true")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    with open(os.path.join(args.corpus_dir, "corpus.json")) as f:
        corpus = json.load(f)
    pieces = corpus["pieces"]
    for engine in args.engines.split(","):
        system = Ours(args.ryvbeat, engine, engine)

        def run(piece):
            res = system.analyse(os.path.join(args.corpus_dir, piece["file"]))
            return piece, res, score(system, piece, res)

        with ThreadPoolExecutor(args.jobs) as pool:
            rows = list(pool.map(run, pieces))
        by_meter = collections.defaultdict(list)
        by_band = collections.defaultdict(list)
        for piece, res, sc in rows:
            by_meter[piece["meter"]].append(sc)
            by_band[tempo_band(piece["tempo_bpm"])].append(sc)
            if args.pieces:
                print(f"  {engine} {piece['name']:32s} F {sc['beats']['f']:.2f} tempo {res['tempo']:6.1f}"
                      f" ({ratio_class(sc['tempo']['ratio'])}) db {sc['downbeat_f']:.2f}"
                      f" ts {res.get('ts_index', 0)} meter {'ok' if sc['meter_ok'] else '--'}"
                      f" bar {'ok' if sc['bar_ok'] else '--'}"
                      f" off {sc['offset_s'] if sc['offset_s'] is None else round(sc['offset_s'] * 1000)} ms")

        def summary(scs):
            return (100 * np.mean([s["beats"]["f"] for s in scs]), 100 * np.mean([s["beats"]["cmlt"] for s in scs]),
                    100 * np.mean([s["beats"]["amlt"] for s in scs]), 100 * np.mean([s["tempo"]["acc1"] for s in scs]),
                    100 * np.mean([s["tempo"]["acc2"] for s in scs]), 100 * np.mean([s["downbeat_f"] for s in scs]),
                    100 * np.mean([s["meter_ok"] for s in scs]), 100 * np.mean([s["bar_ok"] for s in scs]))

        all_scores = [sc for _, _, sc in rows]
        print(f"{engine}: n={len(all_scores)}  beatF  CMLt  AMLt  Acc1  Acc2   dbF meter   bar")
        print(f"  all   " + " ".join(f"{v:5.1f}" for v in summary(all_scores)))
        for meter in sorted(by_meter):
            print(f"  {meter:5s} " + " ".join(f"{v:5.1f}" for v in summary(by_meter[meter])) + f"  (n={len(by_meter[meter])})")
        for _, _, band in TEMPO_BANDS:
            if by_band[band]:
                print(f"  {band:6s}" + " ".join(f"{v:5.1f}" for v in summary(by_band[band])) + f"  (n={len(by_band[band])})")
        ratios = collections.Counter(ratio_class(sc["tempo"]["ratio"]) for sc in all_scores)
        print("  tempo ratios: " + ", ".join(f"{k} {v}" for k, v in sorted(ratios.items())))
        offsets = [sc["offset_s"] for sc in all_scores if sc["offset_s"] is not None]
        print(f"  median beat offset {1000 * np.median(offsets):.1f} ms")


if __name__ == "__main__":
    main()
