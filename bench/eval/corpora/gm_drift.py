"""A further development corpus: 44 of gm-grooves' pieces, every meter class
and tempo range, played again the way a band without a click plays them and
heard through another instrument set. Engines choose their rules on gm-grooves
and on this one together, so that a rule fitted to one soundfont and to a
perfectly steady tempo shows itself here.

What differs from gm-grooves: the MuseScore General soundfont (Debian
`musescore-general-soundfont-small`), 22.05 kHz, another gain, a larger and
darker reverb with fluidsynth's chorus, another seed (so mma's humanisation
differs too), and a slow seeded tempo drift of up to +-3 % (4 % in a few
played styles) that ramps bar by bar in the MIDI tempo map, so the truth
follows it. Pieces keep their gm-grooves names, so the two can be read side by
side; each piece's seed is its index here, new pieces go at the end.
"""

import dataclasses

from . import gm_grooves

NAME = "gm-drift"
TITLE = "gm-grooves pieces with a seeded tempo drift, MuseScore General soundfont, 22.05 kHz"
SOUNDFONT = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"
SAMPLE_RATE = 22050
GAIN = 0.6
SEED = 20261229
EFFECTS = ["synth.reverb.active=1", "synth.reverb.room-size=0.45", "synth.reverb.damp=0.7",
           "synth.reverb.width=1.0", "synth.reverb.level=0.5", "synth.chorus.active=1"]
# The soundfont's samples are compressed: decoding all of them up front took more time than the
# render itself. Loading those a piece's programs use when they are chosen gives the same bytes
# (the player is clocked by samples) in half the CPU time.
SYNTH_SETTINGS = ["synth.dynamic-sample-loading=1"]

# Largest tempo deviation of the drift (percent): programmed and steady styles,
# and the played ones whose tempo breathes more.
DRIFT_PCT = 3.0
LOOSE_DRIFT_PCT = 4.0

_LOOSE = {"swing_4-4_150", "popballad_4-4_64", "gypsyjazz_4-4_208", "slowjazz_4-4_62", "rockwaltz_3-4_66",
          "nocturne_3-4_64", "hasapiko_2-4_76", "soulballad_12-8_54", "blues68_6-8_60", "mazurka_3-4_138_pickup1"}
_STEADY = {"trance_4-4_136", "hinrg_4-4_128", "eurodance_4-4_134", "electrofunk_4-4_110"}

_NAMES = [
    # 4/4: slow, moderate, fast, pickups, a tempo change, electronic off-beat styles
    "rock50s_4-4_120", "softrock_4-4_72", "funk_4-4_104", "swing_4-4_150", "bossa_4-4_132",
    "popballad_4-4_64", "samba_4-4_168", "trance_4-4_136", "bossa_4-4_120_pickup2", "swing_4-4_120_accel",
    "bebop_4-4_200", "gypsyjazz_4-4_208", "ragtime_4-4_192", "slowjazz_4-4_62", "hinrg_4-4_128",
    "eurodance_4-4_134", "electrofunk_4-4_110",
    # 3/4: slow to one-in-a-bar
    "waltz_3-4_90", "jazzwaltz_3-4_150", "rockwaltz_3-4_66", "frenchwaltz_3-4_170",
    "modjazzwaltz_3-4_108_pickup1", "jazzwaltz1_3-4_196", "oberek_3-4_210", "mazurka_3-4_138_pickup1",
    "nocturne_3-4_64",
    # 2/4: slow to fast
    "polka_2-4_120", "march_2-4_112", "rock_2-4_80", "csardas_2-4_216", "sirba_2-4_224", "hasapiko_2-4_76",
    # 6/8 and 12/8 in dotted quarters
    "march68_6-8_66", "swing68_6-8_72", "blues68_6-8_60", "chacarera_6-8_132", "sonjarocho_6-8_168",
    "doowop_12-8_66", "soulballad_12-8_54", "swamppop_12-8_84", "tripletpop_12-8_104_pickup1",
    # odd meters
    "jazz54_5-4_132", "rock54_5-4_100", "odd78_7-8_168",
]


def _drifted(name):
    original = next(p for p in gm_grooves.PIECES if p.name == name)
    pct = LOOSE_DRIFT_PCT if name in _LOOSE else DRIFT_PCT / 2 if name in _STEADY else DRIFT_PCT
    return dataclasses.replace(original, drift_pct=pct)


PIECES = [_drifted(name) for name in _NAMES]
PROGRESSIONS = gm_grooves.PROGRESSIONS
CUSTOM_GROOVES = gm_grooves.CUSTOM_GROOVES
