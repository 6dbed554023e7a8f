"""The engine runs without the interpreter lock, so threads analyse in parallel."""

from __future__ import annotations

import hashlib
import threading
import time
from typing import Callable, List

import numpy as np

import ryvbeat
import audio_fixtures as af

RATE = 44100


def long_signal(seed: int, repeats: int = 4) -> np.ndarray:
    bar = af.render(af.Pattern(bpm=110.0 + seed, beats_per_bar=4, seconds=40.0, sample_rate=RATE, channels=2,
                               seed=seed))
    return np.concatenate([bar] * repeats)


def test_python_runs_while_the_engine_works():
    """The main thread keeps running Python while another thread is inside the
    engine. Holding the lock, the engine would stop it for the whole call;
    released, it pauses only for ordinary scheduling."""
    signal = long_signal(3, repeats=8)
    analyzer = ryvbeat.Analyzer(RATE, 2)
    done = threading.Event()

    def work() -> None:
        try:
            analyzer.push(signal)
        finally:
            done.set()

    worker = threading.Thread(target=work)
    start = last = time.perf_counter()
    worker.start()
    longest_pause = 0.0
    while not done.is_set():
        now = time.perf_counter()
        longest_pause = max(longest_pause, now - last)
        last = now
    call = time.perf_counter() - start
    worker.join()
    analyzer.finish()
    assert call > 0.2, "the engine call was too short to tell"
    assert longest_pause < 0.5 * call, f"Python stood still {longest_pause:.3f} s of a {call:.3f} s engine call"


def parallel_ratio(jobs: List[Callable[[], object]]) -> float:
    """Wall time of the jobs in one thread each, over the time one after the other."""
    start = time.perf_counter()
    for job in jobs:
        job()
    serial = time.perf_counter() - start
    threads = [threading.Thread(target=job) for job in jobs]
    start = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return (time.perf_counter() - start) / serial


def test_two_threads_take_clearly_less_than_one_after_the_other():
    """On two free cores two analyses in two threads take about the time of one.
    This machine's cores are shared with other work, so the test also measures
    what two threads gain on a job known to run without the lock (hashing)
    and asks the engine for the same gain; the best of three tries counts."""
    signals = [long_signal(1), long_signal(2)]
    blobs = [np.random.default_rng(i).bytes(64 << 20) for i in range(2)]
    engine_jobs = [lambda s=s: ryvbeat.analyze(s, RATE) for s in signals]
    hash_jobs = [lambda b=b: hashlib.sha256(b).digest() for b in blobs]
    tries = []
    for _ in range(3):
        engine, reference = parallel_ratio(engine_jobs), parallel_ratio(hash_jobs)
        tries.append((engine, reference))
        if engine < 0.75 or engine < reference + 0.1:
            return
    assert False, "two threads took (engine, hashing) " + ", ".join(f"{e:.2f}/{r:.2f}" for e, r in tries) + \
        " of the serial time"
