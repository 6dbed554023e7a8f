#!/usr/bin/env python3
"""Runs our engine (versions 3 and 0, through the `ryvbeat` command-line
analyser) and the peer `aubio` over the generated corpus, times every run in
the same invocation, and scores the results against the ground truth with
mir_eval.

    evaluate.py CORPUS_DIR RYVBEAT OUT.json

Our beat marks lie half a beat apart. The beats we score are every second
mark, in the phase of the first downbeat (the mark `first_downbeat` is a
downbeat, so the marks of its parity are beats); the raw marks are scored too.
Downbeats are the marks `first_downbeat + k * time_signature_index`; the
application's indicator rule `(i + 1) mod index == first_downbeat` is scored
as well, since it selects a different mark.
"""

import json
import os
import resource
import subprocess
import sys
import time

import mir_eval
import numpy as np

TOLERANCE_S = 0.07          # beat and downbeat F-measure window
TEMPO_TOLERANCE = 0.04      # relative tempo error counted as correct
# Tempo factors accepted by the octave-tolerant accuracy (double/half and the
# triple/third of compound and ternary meters)
TEMPO_FACTORS = (1.0, 2.0, 0.5, 3.0, 1.0 / 3.0)
# Marks per bar the display needs for each written meter (eighth notes per bar)
EXPECTED_INDEX = {"4/4": 8, "3/4": 6, "2/4": 4, "6/8": 6, "5/4": 10, "7/8": 7}


def run_timed(cmd, accepted=(0,)):
    """Runs cmd; returns (stdout, wall seconds, CPU seconds of the child)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if proc.returncode not in accepted:
        raise RuntimeError(f"{' '.join(cmd)} failed ({proc.returncode}): {proc.stderr.strip()[:500]}")
    return proc.stdout, wall, cpu


def run_ours(ryvbeat, path, engine):
    out, wall, cpu = run_timed([ryvbeat, "analyze", path, "--format", "json", "--engine", engine,
                                "--jobs", "1", "--quiet"], accepted=(0, 1))
    # Exit status 1 means the file failed; its result says why and scores as no beats.
    result = json.loads(out)["files"][0]
    if result["status"] == "error":
        print(f"evaluate: {path}: {result['error']}", file=sys.stderr)
    marks = np.array([b["time_s"] for b in result["marks"]], dtype=float)
    return {
        "status": result["status"],
        "tempo": float(result.get("tempo_bpm") or 0.0),
        "tempo_straight": float(result.get("tempo_straight_bpm") or 0.0),
        "initial_tempo": float(result.get("initial_tempo_bpm") or 0.0),
        "ts_index": int(result.get("time_signature_index") or 0),
        "time_signature": result.get("time_signature", ""),
        "first_downbeat": int(result.get("first_downbeat") or 0),
        "marks": marks,
        "app_downbeats": app_rule_downbeats(result),
        "wall_s": wall,
        "cpu_s": cpu,
    }


def run_aubio(path):
    out, wall, cpu = run_timed(["aubiotrack", "-i", path])
    beats = np.array([float(x) for x in out.split()], dtype=float)
    tempo_out, _, _ = run_timed(["aubio", "tempo", path])
    tempo = float(tempo_out.split()[0]) if tempo_out.strip() else 0.0
    return {"beats": beats, "tempo": tempo, "wall_s": wall, "cpu_s": cpu}


def beat_scores(ref, est):
    ref_t = mir_eval.beat.trim_beats(np.asarray(ref, dtype=float))
    est_t = mir_eval.beat.trim_beats(np.asarray(est, dtype=float))
    f = mir_eval.beat.f_measure(ref_t, est_t, f_measure_threshold=TOLERANCE_S)
    _, cmlt, _, amlt = mir_eval.beat.continuity(ref_t, est_t)
    return {"f": float(f), "cmlt": float(cmlt), "amlt": float(amlt)}


def app_rule_downbeats(result):
    """Marks the application's indicator rule flags: (i + 1) mod index == first downbeat."""
    ts = int(result.get("time_signature_index") or 0)
    fd = int(result.get("first_downbeat") or 0)
    if ts <= 0:
        return np.array([], dtype=float)
    return np.array([b["time_s"] for i, b in enumerate(result["marks"]) if (i + 1) % ts == fd], dtype=float)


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
    if not len(est):
        return None
    d = [est[np.argmin(np.abs(est - t))] - t for t in truth if t > 5.0]
    return float(np.median(d)) if d else None


def score_ours(piece, res):
    marks = res["marks"]
    ts, fd = res["ts_index"], res["first_downbeat"]
    beats = marks[fd % 2::2] if len(marks) else marks
    downbeats = marks[fd::ts] if ts > 0 and fd >= 0 else np.array([])
    truth = np.array(piece["beats"])
    # Half-beat grid of the truth, the level the raw marks are meant to follow
    half = np.sort(np.concatenate([truth, (truth[:-1] + truth[1:]) / 2]))
    expected = EXPECTED_INDEX[piece["meter"]]
    true_bar_s = piece["beats_per_bar"] * 60.0 / piece["tempo_bpm"]
    est_bar_s = ts * float(np.median(np.diff(marks))) if ts > 0 and len(marks) > 1 else 0.0
    return {
        "beats": beat_scores(truth, beats),
        "raw": beat_scores(truth, marks),
        "raw_half": beat_scores(half, marks),
        "downbeat_f": downbeat_f(piece["downbeats"], downbeats),
        "downbeat_f_app_rule": downbeat_f(piece["downbeats"], res["app_downbeats"]),
        "meter_ok": ts == expected,
        "bar_ok": est_bar_s > 0 and abs(est_bar_s - true_bar_s) <= TEMPO_TOLERANCE * true_bar_s,
        "tempo": tempo_scores(piece["tempo_bpm"], res["tempo"]),
        "offset_s": median_offset(beats, truth),
        "n_marks": int(len(marks)),
    }


def score_aubio(piece, res):
    truth = np.array(piece["beats"])
    return {"beats": beat_scores(truth, res["beats"]), "tempo": tempo_scores(piece["tempo_bpm"], res["tempo"]),
            "offset_s": median_offset(res["beats"], truth), "n_marks": int(len(res["beats"]))}


def strip(res):
    return {k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in res.items()}


def main():
    corpus_dir, ryvbeat, out_path = sys.argv[1:4]
    with open(os.path.join(corpus_dir, "corpus.json")) as f:
        corpus = json.load(f)
    rows = []
    pieces = corpus["pieces"]
    for n, piece in enumerate(pieces, 1):
        path = os.path.join(corpus_dir, piece["file"])
        # Interleaved, so that load changes on the shared machine hit all three alike.
        v3 = run_ours(ryvbeat, path, "v3")
        v0 = run_ours(ryvbeat, path, "v0")
        peer = run_aubio(path)
        row = {
            "piece": {k: v for k, v in piece.items() if k not in ("beats", "beat_positions", "downbeats")},
            "v3": {"result": strip(v3), "score": score_ours(piece, v3)},
            "v0": {"result": strip(v0), "score": score_ours(piece, v0)},
            "aubio": {"result": strip(peer), "score": score_aubio(piece, peer)},
        }
        rows.append(row)
        print(f"evaluate: [{n}/{len(pieces)}] {piece['name']}: F v3 {row['v3']['score']['beats']['f']:.2f}"
              f" v0 {row['v0']['score']['beats']['f']:.2f} aubio {row['aubio']['score']['beats']['f']:.2f};"
              f" tempo {piece['tempo_bpm']:.1f} -> {v3['tempo']:.1f} / {v0['tempo']:.1f} / {peer['tempo']:.1f}",
              file=sys.stderr)
    with open(out_path, "w") as f:
        json.dump({"created": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), "rows": rows}, f, indent=1)


if __name__ == "__main__":
    main()
