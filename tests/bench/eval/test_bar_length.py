"""The meter as a bar length is judged bar by bar, so a piece whose tempo
steps is scored right when the system's bars follow it."""

import os
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench", "eval"))
from bar_length import bar_length_ok  # noqa: E402

TOLERANCE = 0.04


def grid(sections):
    """Times of a grid from (interval_s, count) sections played one after the other."""
    times, t = [0.0], 0.0
    for interval, count in sections:
        for _ in range(count):
            t += interval
            times.append(t)
    return np.array(times)


# Four-beat bars: 20 at 90 BPM, then 21 at 104 BPM (more beats at the faster tempo, so the whole
# piece's median beat is 104's while the marks' median may fall on either side).
BEATS_90, BEATS_104 = 60 / 90, 60 / 104
STEP_BEATS = grid([(BEATS_90, 80), (BEATS_104, 84)])
STEP_DOWNBEATS = STEP_BEATS[::4]


@pytest.mark.parametrize("name, grid_times, units, expected", [
    ("beats at one tempo, four to the bar", grid([(0.5, 64)]), 4, True),
    ("half-beat marks, eight to the bar", grid([(0.25, 128)]), 8, True),
    ("bars counted in two", grid([(0.5, 64)]), 2, False),
    ("beats at double tempo, four to the bar", grid([(0.25, 128)]), 4, False),
    ("a tempo step followed", STEP_BEATS, 4, True),
    ("a tempo step not followed (the first tempo throughout)", grid([(BEATS_90, 150)]), 4, False),
    ("beats only in the first third", grid([(0.5, 21)]), 4, False),
    ("beats at half tempo between the downbeats, two to the bar", grid([(1.0, 32)]) + 0.5, 2, True),
    ("beats a quarter beat late in bars of two", grid([(0.5, 64)]) + 0.125, 2, True),
    ("no meter", grid([(0.5, 64)]), 0, False),
    ("no grid", np.array([]), 4, False),
])
def test_bars_are_judged_one_by_one(name, grid_times, units, expected):
    downbeats = STEP_DOWNBEATS if "step" in name else grid([(1.0, 32)]) if "bars of two" in name else grid(
        [(2.0, 16)])
    assert bar_length_ok(downbeats, grid_times, units, TOLERANCE) is expected, name


def test_a_step_the_whole_piece_median_gets_wrong_is_right_bar_by_bar():
    # A system that follows the step but stops two bars before the end: its marks hold more
    # intervals at the slower tempo, the truth's beats more at the faster one, so the two
    # whole-piece medians lie at different tempi.
    marks = grid([(BEATS_90 / 2, 160), (BEATS_104 / 2, 152)])
    whole_piece_bar = 8 * np.median(np.diff(marks))
    true_median_bar = 4 * np.median(np.diff(STEP_BEATS))
    assert abs(whole_piece_bar / true_median_bar - 1) > TOLERANCE
    assert bar_length_ok(STEP_DOWNBEATS, marks, 8, TOLERANCE)


def test_strokes_a_little_off_the_grid_still_make_their_bar():
    rng = np.random.default_rng(7)
    beats = grid([(0.5, 64)]) + rng.uniform(-0.03, 0.03, 65)
    assert bar_length_ok(grid([(2.0, 16)]), beats, 4, TOLERANCE)
