#!/usr/bin/env python3
"""Runs every system of systems.py over one generated corpus, times every run
in the same invocation (systems interleaved file by file, so load changes on a
shared machine hit all alike), and scores the results against the ground
truth with mir_eval.

    evaluate.py CORPUS_DIR OUT.json --ryvbeat PATH --qm-host PATH --js-dir DIR --node-path DIR
                [--systems KEY...]

--systems scores only the systems named by key (v4, v3, v0, aubio, qm,
essentia, music-tempo) for a quick look; by default every system runs. Our
engine runs in every version the analyser offers (`ryvbeat analyze --help`).

A corpus without ground truth (the robustness files) is only run: the results
record each system's tempo and beats there.

Our beat marks lie half a beat apart. The beats we score are every second
mark, in the phase of the first downbeat (the mark `first_downbeat` is a
downbeat, so the marks of its parity are beats); the raw marks are scored too.
Downbeats are the marks `first_downbeat + k * time_signature_index`; the
application's indicator rule `(i + 1) mod index == first_downbeat` is scored
as well, since it selects a different mark.
"""

import argparse
import json
import os
import sys
import time

import mir_eval
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bar_length import bar_length_ok  # noqa: E402
from systems import Ours, all_systems  # noqa: E402

TOLERANCE_S = 0.07          # beat and downbeat F-measure window
TEMPO_TOLERANCE = 0.04      # relative tempo (and bar length) error counted as correct
# Tempo factors accepted by the octave-tolerant accuracy (double/half and the
# triple/third of compound and ternary meters)
TEMPO_FACTORS = (1.0, 2.0, 0.5, 3.0, 1.0 / 3.0)
# Marks per bar the display needs for each written meter (eighth notes per bar)
EXPECTED_INDEX = {"4/4": 8, "3/4": 6, "2/4": 4, "6/8": 6, "12/8": 12, "5/4": 10, "7/8": 7}


def beat_scores(ref, est):
    ref_t = mir_eval.beat.trim_beats(np.asarray(ref, dtype=float))
    est_t = mir_eval.beat.trim_beats(np.asarray(est, dtype=float))
    f = mir_eval.beat.f_measure(ref_t, est_t, f_measure_threshold=TOLERANCE_S)
    _, cmlt, _, amlt = mir_eval.beat.continuity(ref_t, est_t)
    return {"f": float(f), "cmlt": float(cmlt), "amlt": float(amlt)}


def downbeat_f(ref, est):
    ref_t = mir_eval.beat.trim_beats(np.asarray(ref, dtype=float))
    est_t = mir_eval.beat.trim_beats(np.asarray(est, dtype=float))
    return float(mir_eval.beat.f_measure(ref_t, est_t, f_measure_threshold=TOLERANCE_S))


def tempo_scores(true_bpm, est_bpm):
    if est_bpm <= 0:
        return {"acc1": False, "acc2": False, "ratio": 0.0}

    def hit(factor):
        ref = np.array([true_bpm * factor] * 2)
        _, one, _ = mir_eval.tempo.detection(ref, 0.5, np.array([est_bpm] * 2), tol=TEMPO_TOLERANCE)
        return one

    return {"acc1": bool(hit(1.0)), "acc2": bool(any(hit(f) for f in TEMPO_FACTORS)),
            "ratio": est_bpm / true_bpm}


def median_offset(est, truth):
    """Median signed distance from each true beat after the trimmed start to
    the nearest estimate: a constant non-zero value means a shifted list."""
    est = np.asarray(est, dtype=float)
    if not len(est):
        return None
    d = [est[np.argmin(np.abs(est - t))] - t for t in truth if t > 5.0]
    return float(np.median(d)) if d else None


def score(system, piece, res):
    truth = np.array(piece["beats"])
    out = {
        "failed": res["status"] != "ok",
        "beats": beat_scores(truth, res["beats"]),
        "tempo": tempo_scores(piece["tempo_bpm"], res["tempo"]),
        "downbeat_f": downbeat_f(piece["downbeats"], res["downbeats"]) if system.has_downbeats else None,
        # The meter as a bar length: the system's beats per bar times its beat period, against
        # each true bar; the one criterion every system with a meter can meet.
        "bar_ok": bar_length_ok(piece["downbeats"], res["bar_grid"], res["bar_units"], TEMPO_TOLERANCE)
        if system.has_meter else None,
        "offset_s": median_offset(res["beats"], truth),
        "n_beats": int(len(res["beats"])),
    }
    if isinstance(system, Ours):
        marks = res.get("marks", np.array([]))
        # Half-beat grid of the truth, the level the raw marks are meant to follow
        half = np.sort(np.concatenate([truth, (truth[:-1] + truth[1:]) / 2]))
        out.update({
            "meter_ok": res.get("ts_index", 0) == EXPECTED_INDEX[piece["meter"]],
            "raw": beat_scores(truth, marks),
            "raw_half": beat_scores(half, marks),
            "downbeat_f_app_rule": downbeat_f(piece["downbeats"], res.get("app_downbeats", [])),
        })
    return out


def strip(res):
    # The bar grid is the marks or the beats again.
    return {k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in res.items() if k != "bar_grid"}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("corpus_dir")
    ap.add_argument("out")
    ap.add_argument("--ryvbeat", required=True)
    ap.add_argument("--qm-host", required=True)
    ap.add_argument("--js-dir", required=True, help="folder of the Node peers' scripts")
    ap.add_argument("--node-path", required=True, help="node_modules folder of the npm peers")
    ap.add_argument("--systems", nargs="+", metavar="KEY", help="run only these systems (default: all)")
    args = ap.parse_args()
    with open(os.path.join(args.corpus_dir, "corpus.json")) as f:
        corpus = json.load(f)
    systems = all_systems(args.ryvbeat, args.qm_host, args.js_dir, args.node_path)
    if args.systems:
        known = [s.key for s in systems]
        unknown = [k for k in args.systems if k not in known]
        if unknown:
            ap.error(f"unknown system {', '.join(unknown)}; known here: {', '.join(known)}")
        systems = [s for s in systems if s.key in args.systems]
    missing = {s.key: s.available() for s in systems if s.available()}
    for key, why in missing.items():
        print(f"evaluate: {key} not run: {why}", file=sys.stderr)
    running = [s for s in systems if s.key not in missing]
    musical = "beats" in corpus["pieces"][0]
    rows = []
    for n, piece in enumerate(corpus["pieces"], 1):
        path = os.path.join(args.corpus_dir, piece["file"])
        row = {"piece": {k: v for k, v in piece.items() if k not in ("beats", "beat_positions", "downbeats")}}
        for system in running:
            res = system.analyse(path)
            if res["status"] != "ok":
                print(f"evaluate: {system.key}: {piece['name']}: {res['error']}", file=sys.stderr)
            row[system.key] = {"result": strip(res)}
            if musical:
                row[system.key]["score"] = score(system, piece, res)
        rows.append(row)
        if musical:
            summary = ", ".join(f"{s.key} {row[s.key]['score']['beats']['f']:.2f}/{row[s.key]['result']['tempo']:.0f}"
                                for s in running)
            print(f"evaluate: [{n}/{len(corpus['pieces'])}] {piece['name']} ({piece['tempo_bpm']:.0f} BPM): "
                  f"F/BPM {summary}", file=sys.stderr)
        else:
            summary = ", ".join(f"{s.key} {row[s.key]['result']['tempo']:.0f} BPM/{len(row[s.key]['result']['beats'])} beats"
                                for s in running)
            print(f"evaluate: {piece['name']}: {summary}", file=sys.stderr)
    systems_meta = [{"key": s.key, "label": s.label, "note": s.note, "version": s.version(),
                     "has_downbeats": s.has_downbeats,
                     "has_meter": s.has_meter, "missing": missing.get(s.key)} for s in systems]
    with open(args.out, "w") as f:
        json.dump({"created": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
                   "corpus": {k: v for k, v in corpus.items() if k != "pieces"},
                   "systems": systems_meta, "rows": rows}, f, indent=1)


if __name__ == "__main__":
    main()
