"""The engine runs without the interpreter lock."""

from __future__ import annotations

import threading
import time

import numpy as np

import ryvbeat
from conftest import PATTERNS
import audio_fixtures as af

RATE = 44100


def long_signal(seed: int) -> np.ndarray:
    return af.render(af.Pattern(bpm=110.0 + seed, beats_per_bar=4, seconds=40.0, sample_rate=RATE, seed=seed))


def test_python_runs_while_the_engine_works():
    """Counts how often the main thread gets to run while another thread analyses:
    with the lock held for the whole analysis it would hardly run at all."""
    signal = long_signal(3)
    done = threading.Event()
    worker = threading.Thread(target=lambda: (ryvbeat.analyze(signal, RATE), done.set()))
    ticks = 0
    worker.start()
    while not done.is_set():
        ticks += 1
        time.sleep(0.001)
    worker.join()
    assert ticks > 50


def test_two_threads_take_clearly_less_than_one_after_the_other():
    """On two cores two analyses in two threads take about the time of one.
    The machine may be busy with other work, so the best of three tries counts."""
    signals = [long_signal(1), long_signal(2)]
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        serial = [ryvbeat.analyze(s, RATE) for s in signals]
        serial_time = time.perf_counter() - start

        results = [None, None]

        def run(i: int) -> None:
            results[i] = ryvbeat.analyze(signals[i], RATE)

        threads = [threading.Thread(target=run, args=(i,)) for i in range(2)]
        start = time.perf_counter()
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        parallel_time = time.perf_counter() - start
        for a, b in zip(serial, results):
            np.testing.assert_array_equal(a.positions, b.positions)
        best = min(best, parallel_time / serial_time)
        if best < 0.75:
            break
    assert best < 0.75, f"two threads took {best:.2f} of the serial time"
