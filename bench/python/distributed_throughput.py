#!/usr/bin/env python3
"""Files per second of `ryvbeat.distributed.analyze_files` on a local Dask
cluster with 1 and 2 worker processes, beside `ryvbeat analyze --jobs 1/2` on
the same generated files.

    /usr/bin/python3 bench/python/distributed_throughput.py [--files N] [--seconds S] [--rounds R]

Run after the build (it imports the package from build/python and runs
build/tools/ryvbeat/ryvbeat). The cluster is started before the clock starts,
as a long-running cluster would be; each figure is the best of R rounds, since
other work on the machine can only slow a round down. The CPU time of the
analysing processes gives the throughput per core, which the machine's load
does not change much.
"""

from __future__ import annotations

import argparse
import os
import resource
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


def children_cpu() -> float:
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def workers_cpu(client) -> float:
    return sum(client.run(time.process_time).values())


def measure(rounds: int, run, cpu) -> tuple:
    """(best wall time, CPU time of that round) over @rounds runs."""
    best = (float("inf"), 0.0)
    for _ in range(rounds):
        cpu_before = cpu()
        start = time.perf_counter()
        run()
        wall = time.perf_counter() - start
        best = min(best, (wall, cpu() - cpu_before))
    return best


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=16)
    parser.add_argument("--seconds", type=float, default=60.0, help="length of each generated file")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    # The engine prints a diagnostic line per meter estimate on standard output, in the
    # worker processes too (they inherit it): the table gets the original stream, the
    # engine's lines go nowhere.
    table = os.fdopen(os.dup(sys.stdout.fileno()), "w", buffering=1)
    os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())

    def row(label: str, wall: float, cpu: float) -> None:
        print(f"{label:34s} {args.files / wall:8.2f} {audio / wall:10.1f} {audio / cpu:12.1f} {cpu / wall:6.2f}",
              file=table)

    with tempfile.TemporaryDirectory() as tmp:
        paths = make_files(Path(tmp), args.files, args.seconds)
        audio = args.files * args.seconds
        print(f"{args.files} files of {args.seconds:.0f} s (16-bit stereo WAV, 44.1 kHz), best of {args.rounds};"
              " cores = CPU time over wall time", file=table)
        print(f"{'run':34s} {'files/s':>8s} {'audio s/s':>10s} {'audio s/CPU s':>12s} {'cores':>6s}", file=table)
        for jobs in (1, 2):
            def cli():
                subprocess.run([str(PROGRAM), "analyze", "--format", "jsonl", "--quiet", "--jobs", str(jobs),
                                *paths], check=True, stdout=subprocess.DEVNULL)
            row(f"ryvbeat analyze --jobs {jobs}", *measure(args.rounds, cli, children_cpu))
        for workers in (1, 2):
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              host="127.0.0.1", dashboard_address=":0") as cluster, Client(cluster) as client:
                client.run(lambda: __import__("ryvbeat"))  # import the package before the clock starts
                wall, cpu = measure(args.rounds, lambda: analyze_files(paths, client=client),
                                    lambda: workers_cpu(client))
            row(f"analyze_files, {workers} local worker" + ("s" if workers > 1 else ""), wall, cpu)


if __name__ == "__main__":
    main()
