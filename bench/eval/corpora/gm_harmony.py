"""A sixth development render, for checking only: gm-grooves' pieces with another harmonic
rhythm. Every corpus here changes chords once a bar, and the bar-length and metrical-level rules
that read the chords could lean on that; here every piece holds each chord for two bars, and the
pieces of two or four beats to the bar also come with two chords a bar. Same soundfont and rate
as gm-grooves, another seed and gain. Not part of ./bench.sh --accuracy."""

import dataclasses

from . import gm_grooves

NAME = "gm-harmony"
TITLE = "gm-grooves pieces with chords held two bars, and two chords a bar"
SOUNDFONT = gm_grooves.SOUNDFONT
SAMPLE_RATE = gm_grooves.SAMPLE_RATE
GAIN = 0.5
SEED = 20261216


def _with_harmony(piece, harmony):
    return dataclasses.replace(piece, name=f"{piece.name}_{harmony}", harmony=harmony)


PIECES = [_with_harmony(p, "slow") for p in gm_grooves.PIECES] + [
    _with_harmony(p, "fast") for p in gm_grooves.PIECES if p.bpb in (2, 4) and p.time % 2 == 0
]
PROGRESSIONS = gm_grooves.PROGRESSIONS
CUSTOM_GROOVES = gm_grooves.CUSTOM_GROOVES
