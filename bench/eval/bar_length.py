"""The meter as a bar length, judged bar by bar.

A system's bar is its grid interval (beats, or our half-beat marks) times the
number of grid intervals it puts in a bar. Each bar of the truth (one true
downbeat to the next) is compared with the system's bar there: the median of
the system's grid intervals inside that bar, times its count. The piece's
meter is right when at least half of its bars are right within the tolerance.

Judging bar by bar rather than one whole-piece median against another: where
the tempo steps or ramps, the piece has no single bar length, and its median
falls on either tempo (or between them) depending on which few beats either
side is counted with; a system with every beat and bar right was scored wrong.
For music at one tempo both ways agree.
"""

import numpy as np

# Grid points up to this far outside a bar still belong to it: a stroke played a little early on
# the next downbeat closes the bar it ends.
EDGE_SLACK_S = 0.05


def bar_length_ok(true_downbeats, grid, units_per_bar, tolerance):
    """True when units_per_bar grid intervals match at least half of the true bars within
    `tolerance` (relative); False without a grid, a bar count or two true downbeats."""
    grid = np.sort(np.asarray(grid, dtype=float))
    downbeats = np.asarray(true_downbeats, dtype=float)
    if not units_per_bar or units_per_bar <= 0 or len(grid) < 2 or len(downbeats) < 2:
        return False
    right = 0
    for start, end in zip(downbeats[:-1], downbeats[1:]):
        inside = grid[(grid >= start - EDGE_SLACK_S) & (grid <= end + EDGE_SLACK_S)]
        if len(inside) < 3:
            continue
        bar_s = units_per_bar * float(np.median(np.diff(inside)))
        right += int(abs(bar_s - (end - start)) <= tolerance * (end - start))
    return bool(right >= 0.5 * (len(downbeats) - 1))
