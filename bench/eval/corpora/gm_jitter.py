"""A fourth development render, for checking only: the 81 pieces of gm-grooves
played by hands that are never exactly on the grid. Every note moves by its own
seeded random time (standard deviation 12 ms, on top of mma's humanisation), so
the instruments of one beat no longer strike together; another seed and gain,
the same soundfont and rate as gm-grooves, so a failure here that gm-grooves
does not show comes from the timing. Not part of ./bench.sh --accuracy."""

import dataclasses

from . import gm_grooves

NAME = "gm-jitter"
TITLE = "gm-grooves pieces, every note shifted by a seeded 12 ms (s.d.) jitter"
SOUNDFONT = gm_grooves.SOUNDFONT
SAMPLE_RATE = gm_grooves.SAMPLE_RATE
GAIN = 0.45
SEED = 20261214
JITTER_MS = 12.0

PIECES = [dataclasses.replace(p, jitter_ms=JITTER_MS) for p in gm_grooves.PIECES]
PROGRESSIONS = gm_grooves.PROGRESSIONS
CUSTOM_GROOVES = gm_grooves.CUSTOM_GROOVES
