"""One piece of a generated corpus, described musically.

`bpb` is the musical beats per bar, `tempo` the beats per minute of that beat.
`unit` says how many MIDI quarter notes one musical beat spans in the groove
(accompaniment libraries write some 6/8 grooves in quarter notes standing for
eighths), and `time` is the groove's bar length in MIDI quarter notes.
"""

from dataclasses import dataclass, field


@dataclass
class Piece:
    name: str
    groove: str
    meter: str          # written meter, "4/4", "6/8", ...
    bpb: int            # musical beats per bar (6/8: 2 dotted quarters)
    time: int           # bar length of the groove in MIDI quarter notes
    unit: float         # MIDI quarter notes per musical beat
    tempo: float        # musical beats per minute at the start
    seconds: float      # target length
    pickup: int = 0     # beats heard before the first downbeat
    # Tempo changes: (bar, new musical tempo, ramp length in beats; 0 = at once)
    changes: list = field(default_factory=list)
    custom: str = ""    # name of a groove defined by the corpus itself
    # Standard deviation of a seeded random shift of every note (ms), on top of
    # the groove's own humanisation; the truth stays the tempo map.
    jitter_ms: float = 0.0
    # Largest deviation (percent) of a slow seeded tempo drift around the
    # written tempo, ramped bar by bar in the tempo map, so the truth follows it.
    drift_pct: float = 0.0
    # Harmonic rhythm: "" one chord per bar, "slow" every chord held two bars,
    # "fast" two chords to the bar (bars of two or four beats only).
    harmony: str = ""
    # The drum kit muted (General MIDI channel 10): the band plays without a drummer.
    no_drums: bool = False


# Written meter, with a suffix where a groove writes it in other note values ->
# (musical beats per bar, groove bar in MIDI quarters, quarters per beat)
METER_LAYOUTS = {
    "4/4": (4, 4, 1.0), "3/4": (3, 3, 1.0), "2/4": (2, 2, 1.0),
    "5/4": (5, 5, 1.0), "7/8": (7, 7, 1.0),
    "2/4e": (2, 4, 2.0),    # groove bar = 4 quarters, each an eighth
    "6/8q": (2, 2, 1.0),    # groove bar = 2 quarters, each a dotted quarter
    "6/8e": (2, 6, 3.0),    # groove bar = 6 quarters, each an eighth
    "6/8h": (2, 3, 1.5),    # groove bar = 3 quarters, each two eighths
    "12/8q": (4, 4, 1.0),   # groove bar = 4 quarters in triplets, each a dotted quarter
    "12/8e": (4, 12, 3.0),  # groove bar = 12 quarters, each an eighth
}


def written_meter(layout):
    """The written meter of a layout name: "6/8e" -> "6/8", "12/8q" -> "12/8"."""
    return layout.rstrip("qeh")


def piece(name, groove, meter, tempo, seconds, **kw):
    bpb, time, unit = METER_LAYOUTS[meter]
    return Piece(name, groove, written_meter(meter), bpb, time, unit, tempo, seconds, **kw)
