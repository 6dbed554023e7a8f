"""A fifth development render, for checking only: gm-grooves' pieces played a fifth slower and a
fifth faster (every tempo of a piece, its changes included, times 0.82 and 1.22, where the new
tempo stays within 50-230 BPM). A metrical-level or bar rule that holds only near the tempi of
gm-grooves' pieces shows itself here. Same soundfont and rate as gm-grooves, another seed and gain.
Not part of ./bench.sh --accuracy."""

import dataclasses
import re

from . import gm_grooves

NAME = "gm-tempi"
TITLE = "gm-grooves pieces a fifth slower and a fifth faster"
SOUNDFONT = gm_grooves.SOUNDFONT
SAMPLE_RATE = gm_grooves.SAMPLE_RATE
GAIN = 0.55
SEED = 20261215
FACTORS = (0.82, 1.22)
LOWEST_BPM, HIGHEST_BPM = 50.0, 230.0


def _scaled(piece, factor):
    tempo = round(piece.tempo * factor)
    changes = [(bar, round(bpm * factor), ramp) for bar, bpm, ramp in piece.changes]
    if not all(LOWEST_BPM <= t <= HIGHEST_BPM for t in [tempo] + [c[1] for c in changes]):
        return None
    # The name keeps the piece's and says its new tempo: softrock_4-4_72 -> softrock_4-4_59.
    name = re.sub(r"_(\d+)(?=_|$)", f"_{tempo}", piece.name, count=1)
    return dataclasses.replace(piece, name=name, tempo=tempo, changes=changes)


PIECES = [p for p in (_scaled(piece, f) for f in FACTORS for piece in gm_grooves.PIECES) if p is not None]
PROGRESSIONS = gm_grooves.PROGRESSIONS
CUSTOM_GROOVES = gm_grooves.CUSTOM_GROOVES
