"""The meter as a bar length, judged bar by bar.

A system's bar is its grid interval (beats, or our half-beat marks) times the
number of grid intervals it puts in a bar. Each bar of the truth (one true
downbeat to the next) is compared with the system's bar there: the median of
the system's grid intervals whose middle lies in that bar, times its count. The
piece's meter is right when at least half of its bars are right within the
tolerance.

Judging bar by bar rather than one whole-piece median against another: where
the tempo steps or ramps, the piece has no single bar length, and its median
falls on either tempo (or between them) depending on which few beats either
side is counted with; a system with every beat and bar right was scored wrong.
For music at one tempo both ways agree. Intervals belong to the bar holding
their middle, so where a system's beats lie (on the beat or between beats)
does not matter, as it does not for one median over the whole piece.
"""

import numpy as np


def bar_length_ok(true_downbeats, grid, units_per_bar, tolerance):
    """True when units_per_bar grid intervals match at least half of the true bars within
    `tolerance` (relative); False without a grid, a bar count or two true downbeats."""
    grid = np.sort(np.asarray(grid, dtype=float))
    downbeats = np.asarray(true_downbeats, dtype=float)
    if not units_per_bar or units_per_bar <= 0 or len(grid) < 2 or len(downbeats) < 2:
        return False
    intervals = np.diff(grid)
    middles = grid[:-1] + intervals / 2
    right = 0
    for start, end in zip(downbeats[:-1], downbeats[1:]):
        inside = intervals[(middles >= start) & (middles < end)]
        if len(inside) == 0:
            continue
        bar_s = units_per_bar * float(np.median(inside))
        right += int(abs(bar_s - (end - start)) <= tolerance * (end - start))
    return bool(right >= 0.5 * (len(downbeats) - 1))
