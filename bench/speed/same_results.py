#!/usr/bin/env python3
"""Shows that two builds of ryvbeat give the same analysis: every file through both, every engine
asked for, compared as the golden files compare (positions, indices, counts, time signature and
downbeats exactly; tempi and probabilities within 1e-6 relative).

    same_results.py OLD_RYVBEAT NEW_RYVBEAT --engines v3,v0 FILES...

Exit status 0 when every result is the same, 1 otherwise (the differences are listed).
"""
import argparse
import json
import subprocess
import sys

EXACT = ("status", "length_samples", "sample_rate", "channels", "time_signature_index",
         "time_signature", "first_downbeat", "mark_count")
TOLERANT = ("tempo_bpm", "tempo_straight_bpm", "initial_tempo_bpm")
MARK_EXACT = ("index", "position", "downbeat", "on_beat", "beat_in_bar")
MARK_TOLERANT = ("bpm", "probability")
RELATIVE = 1e-6


def analyse(ryvbeat, engine, path):
    out = subprocess.run([ryvbeat, "analyze", path, "--engine", engine, "--format", "json", "-q"],
                         capture_output=True, text=True, check=False).stdout
    return json.loads(out)["files"][0]


def close(a, b):
    if a is None or b is None:
        return a == b
    return abs(a - b) <= RELATIVE * max(abs(a), abs(b), 1e-30)


def differences(old, new):
    found = [f"{k}: {old.get(k)} != {new.get(k)}" for k in EXACT if old.get(k) != new.get(k)]
    found += [f"{k}: {old.get(k)} !~ {new.get(k)}" for k in TOLERANT if not close(old.get(k), new.get(k))]
    for mo, mn in zip(old.get("marks") or [], new.get("marks") or []):
        found += [f"mark {mo['index']} {k}: {mo[k]} != {mn[k]}" for k in MARK_EXACT if mo[k] != mn[k]]
        found += [f"mark {mo['index']} {k}: {mo[k]} !~ {mn[k]}" for k in MARK_TOLERANT if not close(mo[k], mn[k])]
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--engines", default="v3,v0")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    compared, differing = 0, 0
    for path in args.files:
        for engine in args.engines.split(","):
            found = differences(analyse(args.old, engine, path), analyse(args.new, engine, path))
            compared += 1
            if found:
                differing += 1
                print(f"{path} ({engine}): {len(found)} differences, first: {found[0]}")
    print(f"{compared} results compared, {differing} differ")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
