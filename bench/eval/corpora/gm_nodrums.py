"""A seventh development render, for checking only: gm-grooves' 81 pieces played without their
drum kit (every note of General MIDI channel 10 dropped), as a band without a drummer plays. Every
other corpus here has drums, and the beat phase and the level rules lean on kick, snare and hats;
here only bass, chords and comping mark the beat. Same soundfont and rate as gm-grooves, another
seed and gain. Not part of ./bench.sh --accuracy."""

import dataclasses

from . import gm_grooves

NAME = "gm-nodrums"
TITLE = "gm-grooves pieces without their drum kit"
SOUNDFONT = gm_grooves.SOUNDFONT
SAMPLE_RATE = gm_grooves.SAMPLE_RATE
GAIN = 0.6
SEED = 20261217

PIECES = [dataclasses.replace(p, name=f"{p.name}_nodrums", no_drums=True) for p in gm_grooves.PIECES]
PROGRESSIONS = gm_grooves.PROGRESSIONS
CUSTOM_GROOVES = gm_grooves.CUSTOM_GROOVES
