#!/usr/bin/env python3
"""Files per second of `ryvbeat.distributed.analyze_files` on a local Dask
cluster with 1 and 2 worker processes, beside `ryvbeat analyze --jobs 1/2` on
the same generated files.

    /usr/bin/python3 bench/python/distributed_throughput.py [--files N] [--seconds S] [--rounds R]

Run after the build (it imports the package from build/python and runs
build/tools/ryvbeat/ryvbeat). The cluster is started before the clock starts,
as a long-running cluster would be; each figure is the best of R rounds, since
other work on the machine can only slow a round down.
"""

from __future__ import annotations

import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "build" / "python"))
sys.path.insert(0, str(ROOT / "tests" / "python"))

import audio_fixtures as af  # noqa: E402
from dask.distributed import Client, LocalCluster  # noqa: E402

from ryvbeat.distributed import analyze_files  # noqa: E402

PROGRAM = ROOT / "build" / "tools" / "ryvbeat" / "ryvbeat"


def make_files(folder: Path, count: int, seconds: float) -> list:
    paths = []
    for i in range(count):
        pattern = af.Pattern(bpm=84.0 + 5 * i, beats_per_bar=3 + i % 2, seconds=seconds, sample_rate=44100,
                             channels=2, seed=i)
        path = folder / f"song{i:02d}.wav"
        af.write_wav16(path, af.render(pattern), pattern.sample_rate)
        paths.append(str(path))
    return paths


def best_of(rounds: int, run) -> float:
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=16)
    parser.add_argument("--seconds", type=float, default=60.0, help="length of each generated file")
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()
    # The engine prints a diagnostic line per meter estimate on standard output, in the
    # worker processes too (they inherit it): the table gets the original stream, the
    # engine's lines go nowhere.
    table = os.fdopen(os.dup(sys.stdout.fileno()), "w", buffering=1)
    os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    with tempfile.TemporaryDirectory() as tmp:
        paths = make_files(Path(tmp), args.files, args.seconds)
        audio = args.files * args.seconds
        print(f"{args.files} files of {args.seconds:.0f} s (16-bit stereo WAV, 44.1 kHz), best of {args.rounds}", file=table)
        print(f"{'run':40s} {'files/s':>8s} {'audio s/s':>10s}", file=table)
        for jobs in (1, 2):
            def cli():
                subprocess.run([str(PROGRAM), "analyze", "--format", "jsonl", "--quiet", "--jobs", str(jobs),
                                *paths], check=True, stdout=subprocess.DEVNULL)
            seconds = best_of(args.rounds, cli)
            print(f"{'ryvbeat analyze --jobs ' + str(jobs):40s} {args.files / seconds:8.2f} {audio / seconds:10.1f}", file=table)
        for workers in (1, 2):
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              host="127.0.0.1", dashboard_address=":0") as cluster, Client(cluster) as client:
                client.run(lambda: __import__("ryvbeat"))  # import the package before the clock starts
                seconds = best_of(args.rounds, lambda: analyze_files(paths, client=client))
            label = f"analyze_files, {workers} local worker" + ("s" if workers > 1 else "")
            print(f"{label:40s} {args.files / seconds:8.2f} {audio / seconds:10.1f}", file=table)


if __name__ == "__main__":
    main()
