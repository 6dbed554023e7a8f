#!/usr/bin/env python3
"""Shows that two builds of ryvbeat give the same analysis: every WAV file through both (folders are
searched recursively), for every engine asked for, compared as the golden files compare (positions,
indices, counts, time signature and downbeats exactly; tempi and probabilities within 1e-6
relative), or byte for byte with --exact (for changes to storage only, which keep every bit).

    same_results.py OLD_RYVBEAT NEW_RYVBEAT [--engines v3,v0] [--exact] PATH... [-- ANALYZE_OPTIONS...]

Exit status 0 when every result is the same, 1 otherwise (the differences are listed).
"""
import argparse
import json
import pathlib
import subprocess
import sys

EXACT = ("status", "length_samples", "sample_rate", "channels", "time_signature_index",
         "time_signature", "first_downbeat", "mark_count")
TOLERANT = ("tempo_bpm", "tempo_straight_bpm", "initial_tempo_bpm")
MARK_EXACT = ("index", "position", "downbeat", "on_beat", "beat_in_bar")
MARK_TOLERANT = ("bpm", "probability")
RELATIVE = 1e-6


def analyse(ryvbeat, engine, path, options):
    return subprocess.run([ryvbeat, "analyze", str(path), "--engine", engine, "--format", "json", "-q",
                           *options], capture_output=True, text=True, check=False).stdout


def close(a, b):
    if a is None or b is None:
        return a == b
    return abs(a - b) <= RELATIVE * max(abs(a), abs(b), 1e-30)


def differences(old_text, new_text, exact):
    if exact:
        return [] if old_text == new_text else ["the JSON differs"]
    old, new = json.loads(old_text)["files"][0], json.loads(new_text)["files"][0]
    found = [f"{k}: {old.get(k)} != {new.get(k)}" for k in EXACT if old.get(k) != new.get(k)]
    found += [f"{k}: {old.get(k)} !~ {new.get(k)}" for k in TOLERANT if not close(old.get(k), new.get(k))]
    for mo, mn in zip(old.get("marks") or [], new.get("marks") or []):
        found += [f"mark {mo['index']} {k}: {mo[k]} != {mn[k]}" for k in MARK_EXACT if mo[k] != mn[k]]
        found += [f"mark {mo['index']} {k}: {mo[k]} !~ {mn[k]}" for k in MARK_TOLERANT if not close(mo[k], mn[k])]
    return found


def wav_files(paths):
    for path in map(pathlib.Path, paths):
        yield from sorted(path.rglob("*.wav")) if path.is_dir() else [path]


def main():
    argv = sys.argv[1:]
    options = argv[argv.index("--") + 1:] if "--" in argv else []
    argv = argv[:argv.index("--")] if "--" in argv else argv
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--engines", default="v3,v0")
    parser.add_argument("--exact", action="store_true", help="byte-identical JSON")
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args(argv)
    compared, differing = 0, 0
    for path in wav_files(args.paths):
        for engine in args.engines.split(","):
            found = differences(analyse(args.old, engine, path, options),
                                analyse(args.new, engine, path, options), args.exact)
            compared += 1
            if found:
                differing += 1
                print(f"{path} ({engine}): {len(found)} differences, first: {found[0]}")
    print(f"{compared} results compared, {differing} differ")
    return 1 if differing or not compared else 0


if __name__ == "__main__":
    sys.exit(main())
