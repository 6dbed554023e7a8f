"""A third development render, for checking only: the 44 pieces of gm-drift,
drifting again with another seed, heard through a small General MIDI bank
(csound's, Debian `csound-soundfont`), at 32 kHz, dry (no reverb, no chorus).
A rule that holds on gm-grooves and gm-drift but fails here is fitted to the
timbres of those two. Not part of ./bench.sh --accuracy."""

import dataclasses

from . import gm_drift

NAME = "gm-csound"
TITLE = "gm-drift's pieces with another drift, csound's GM bank, 32 kHz, dry"
SOUNDFONT = "/usr/share/sounds/sf2/sf_GMbank.sf2"
SAMPLE_RATE = 32000
GAIN = 0.8
SEED = 20270104
EFFECTS = ["synth.reverb.active=0", "synth.chorus.active=0"]

PIECES = [dataclasses.replace(p) for p in gm_drift.PIECES]
PROGRESSIONS = gm_drift.PROGRESSIONS
CUSTOM_GROOVES = gm_drift.CUSTOM_GROOVES
