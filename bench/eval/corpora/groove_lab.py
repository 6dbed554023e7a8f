"""The second evaluation corpus, kept apart from the first: it shares no
piece, groove or render setting with gm-grooves. Grooves of mma's library that
gm-grooves does not use, plus grooves written here: electronic ones with
strong off-beat hats and bass (house, techno, drum and bass, UK garage,
reggaeton, an off-beat waltz, 5/4 and 7/8), live ones with off-beat
accompaniment (reggae one-drop, humppa, cumbia, baiao, tarantella, jig), and
every meter the library lacks (2/4, 6/8 in eighths, 12/8, 5/4, 7/8).

Rendered with another General MIDI soundfont (TimGM6mb), at 48 kHz, another
gain, a larger reverb and no chorus. Timing is humanised twice: by mma's
`Rtime` in the grooves (seeded through `RndSeed`) and by a seeded normal
shift of every note (`jitter_ms`: tight for programmed styles, looser for
played ones); the truth stays the MIDI tempo map.

Meant for reporting only: engines are tuned on gm-grooves, never on this one.
"""

from piece import piece as _p

NAME = "groove-lab"
TITLE = "other grooves, electronic and odd meters, humanised, TimGM6mb soundfont"
SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"
SAMPLE_RATE = 48000
GAIN = 0.7
SEED = 20270311
# A larger, darker room than fluidsynth's default, and no chorus.
EFFECTS = ["synth.reverb.active=1", "synth.reverb.room-size=0.6", "synth.reverb.damp=0.4",
           "synth.reverb.width=0.8", "synth.reverb.level=0.7", "synth.chorus.active=0"]

# Jitter of played styles and of programmed ones (standard deviation, ms).
LIVE_MS = 10.0
LOOSE_MS = 15.0
PROGRAMMED_MS = 2.0

PIECES = [
    # 4/4, library grooves, 62-236 BPM
    _p("basicrock_4-4_146", "BasicRock", "4/4", 146, 34, jitter_ms=LIVE_MS),
    _p("bigband_4-4_176", "BigBand", "4/4", 176, 32, jitter_ms=LIVE_MS),
    _p("bluegrass_4-4_210", "Bluegrass", "4/4", 210, 30, jitter_ms=LIVE_MS),
    _p("charleston_4-4_224", "Charleston", "4/4", 224, 30, jitter_ms=LIVE_MS),
    _p("mambo_4-4_186", "Mambo", "4/4", 186, 32, jitter_ms=LIVE_MS),
    _p("merengue_4-4_158", "Merengue", "4/4", 158, 32, jitter_ms=LIVE_MS),
    _p("jive_4-4_168", "Jive", "4/4", 168, 32, jitter_ms=LIVE_MS),
    _p("fastswing_4-4_236", "FastSwing", "4/4", 236, 30, jitter_ms=LOOSE_MS),
    _p("quickstep_4-4_200", "Quickstep", "4/4", 200, 30, jitter_ms=LIVE_MS),
    _p("slowblues_4-4_62", "SlowBlues", "4/4", 62, 46, jitter_ms=LOOSE_MS),
    _p("foxtrot_4-4_112_pickup1", "Foxtrot", "4/4", 112, 36, pickup=1, jitter_ms=LIVE_MS),
    _p("tango_4-4_124_pickup3", "Tango", "4/4", 124, 34, pickup=3, jitter_ms=LIVE_MS),
    _p("boneym_4-4_130_pickup2", "BoneyM", "4/4", 130, 34, pickup=2, jitter_ms=PROGRAMMED_MS),
    _p("zydeco_4-4_138_step", "Zydeco", "4/4", 138, 36, changes=[(8, 152, 0)], jitter_ms=LIVE_MS),
    _p("dixie_4-4_180_accel", "Dixie", "4/4", 180, 34, changes=[(6, 206, 24)], jitter_ms=LOOSE_MS),
    _p("ballad_4-4_72_rit", "Ballad", "4/4", 72, 44, changes=[(7, 62, 16)], jitter_ms=LIVE_MS),
    # 4/4, grooves written here: electronic, off-beat heavy
    _p("house_4-4_124", "", "4/4", 124, 34, custom="House44", jitter_ms=PROGRAMMED_MS),
    _p("techno_4-4_132_step", "", "4/4", 132, 36, custom="Techno44", changes=[(9, 140, 0)],
       jitter_ms=PROGRAMMED_MS),
    _p("dnb_4-4_174", "", "4/4", 174, 32, custom="Breakbeat44", jitter_ms=PROGRAMMED_MS),
    _p("twostep_4-4_134", "", "4/4", 134, 34, custom="TwoStep44", jitter_ms=PROGRAMMED_MS),
    _p("dembow_4-4_96", "", "4/4", 96, 36, custom="Dembow44", jitter_ms=PROGRAMMED_MS),
    _p("onedrop_4-4_76", "", "4/4", 76, 42, custom="OneDrop44", jitter_ms=LIVE_MS),
    _p("punk_4-4_204_pickup1", "", "4/4", 204, 30, pickup=1, custom="Punk44", jitter_ms=LIVE_MS),
    # 3/4
    _p("viennese_3-4_174", "VieneseWaltz", "3/4", 174, 32, jitter_ms=LIVE_MS),
    _p("fastwaltz_3-4_204", "FastWaltz", "3/4", 204, 30, jitter_ms=LIVE_MS),
    _p("fastjazzwaltz_3-4_228", "FastJazzWaltz", "3/4", 228, 30, jitter_ms=LOOSE_MS),
    _p("latinwaltz_3-4_138_pickup1", "LatinWaltz", "3/4", 138, 34, pickup=1, jitter_ms=LIVE_MS),
    _p("arpeggiowaltz_3-4_78", "ArpeggioWaltz", "3/4", 78, 40, jitter_ms=LIVE_MS),
    _p("broadwaywaltz_3-4_104_rit", "BroadwayWaltz", "3/4", 104, 38, changes=[(10, 88, 9)], jitter_ms=LIVE_MS),
    _p("electrowaltz_3-4_132", "", "3/4", 132, 34, custom="Electro34", jitter_ms=PROGRAMMED_MS),
    # 2/4 (grooves written here)
    _p("humppa_2-4_236", "", "2/4", 236, 30, custom="Humppa24", jitter_ms=LIVE_MS),
    _p("cumbia_2-4_100", "", "2/4", 100, 36, custom="Cumbia24", jitter_ms=LIVE_MS),
    _p("galop_2-4_176_step", "", "2/4", 176, 32, custom="Galop24", changes=[(16, 192, 0)], jitter_ms=LIVE_MS),
    _p("baiao_2-4_126_pickup1", "", "2/4", 126, 34, pickup=1, custom="Baiao24", jitter_ms=LIVE_MS),
    _p("twostep_2-4_84_accel", "", "2/4", 84, 40, custom="CountryTwoStep24", changes=[(8, 96, 8)],
       jitter_ms=LOOSE_MS),
    # 6/8, beat = dotted quarter
    _p("afrocuban_6-8_104", "Afro-Cuban", "6/8h", 104, 34, jitter_ms=LIVE_MS),
    _p("afrocuban_6-8_88_accel", "Afro-Cuban", "6/8h", 88, 38, changes=[(10, 104, 8)], jitter_ms=LIVE_MS),
    _p("tarantella_6-8_168", "", "6/8e", 168, 30, custom="Tarantella68", jitter_ms=LIVE_MS),
    _p("jig_6-8_116_pickup1", "", "6/8e", 116, 34, pickup=1, custom="Jig68", jitter_ms=LIVE_MS),
    _p("slowrock_6-8_64", "", "6/8e", 64, 44, custom="SlowRock68", jitter_ms=LOOSE_MS),
    # 12/8, beat = dotted quarter, four per bar
    _p("blues128_12-8_64", "Blues128", "12/8q", 64, 44, jitter_ms=LOOSE_MS),
    _p("rock128_12-8_84", "Rock128", "12/8q", 84, 38, jitter_ms=LIVE_MS),
    _p("ballad128_12-8_70_rit", "Ballad128", "12/8q", 70, 44, changes=[(5, 61, 8)], jitter_ms=LIVE_MS),
    _p("gospel128_12-8_96_pickup2", "", "12/8e", 96, 36, pickup=2, custom="Gospel128", jitter_ms=LIVE_MS),
    _p("afro128_12-8_120_step", "", "12/8e", 120, 34, custom="Afro128", changes=[(7, 108, 0)],
       jitter_ms=LIVE_MS),
    # 5/4 (quarter beats)
    _p("funk54_5-4_112", "", "5/4", 112, 36, custom="Funk54", jitter_ms=LIVE_MS),
    _p("electro54_5-4_126", "", "5/4", 126, 34, custom="Electro54", jitter_ms=PROGRAMMED_MS),
    _p("prog54_5-4_170_accel", "", "5/4", 170, 32, custom="Prog54", changes=[(6, 184, 10)], jitter_ms=LIVE_MS),
    _p("ballad54_5-4_76_pickup2", "", "5/4", 76, 42, pickup=2, custom="Ballad54", jitter_ms=LIVE_MS),
    # 7/8 (eighth beats)
    _p("rachenitsa_7-8_228", "", "7/8", 228, 32, custom="Rachenitsa78", jitter_ms=LIVE_MS),
    _p("prog78_7-8_156", "", "7/8", 156, 34, custom="Prog78", jitter_ms=LIVE_MS),
    _p("electro78_7-8_196_step", "", "7/8", 196, 32, custom="Electro78", changes=[(10, 176, 0)],
       jitter_ms=PROGRAMMED_MS),
    _p("ballad78_7-8_132_pickup2", "", "7/8", 132, 36, pickup=2, custom="Ballad78", jitter_ms=LIVE_MS),
]

# Chord cycles; one chord per bar. Minor keys and other roots than gm-grooves'.
PROGRESSIONS = [
    ["Em", "C", "G", "D"],
    ["Am", "Dm", "E7", "Am"],
    ["Bb", "Gm", "Eb", "F7"],
    ["Cm", "Ab", "Fm", "G7"],
    ["E", "C#m", "A", "B7"],
    ["Dm", "Bb", "C", "A7"],
]


def _groove(name, time, timesig, *tracks):
    """The source of a one-bar groove: `tracks` are (kind, instrument
    setting, sequence) with the kind as mma names it ("Drum-Kick", "Bass",
    "Chord"); every track is humanised by mma's Rtime as well."""
    lines = ["SeqClear", f"Time {time}", f"Timesig {timesig}", "SeqSize 1"]
    for kind, setting, sequence in tracks:
        lines += [f"Begin {kind}", f" {setting}", " Rtime 3", f" Sequence {{{sequence}}}", "End"]
    lines.append(f"DefGroove {name}")
    return "\n" + "\n".join(lines) + "\n"


def _each(beats, velocity, tail="0"):
    """A drum sequence hitting every beat of `beats` at `velocity`."""
    return "; ".join(f"{b:g} {tail} {velocity}" for b in beats)


def _steps(start, stop, step):
    out, b = [], start
    while b < stop - 1e-9:
        out.append(round(b, 4))
        b += step
    return out


CUSTOM_GROOVES = {
    # Four on the floor, open hat and bass on every off-beat, clap on 2 and 4.
    "House44": _groove(
        "House44", 4, "4 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", _each([1, 2, 3, 4], 110)),
        ("Drum-Clap", "Tone HandClap\n Volume mf", _each([2, 4], 90)),
        ("Drum-OHH", "Tone OpenHiHat\n Volume f", _each([1.5, 2.5, 3.5, 4.5], 105)),
        ("Drum-HH", "Tone ClosedHiHat\n Volume p", _each([1.25, 1.75, 2.25, 2.75, 3.25, 3.75, 4.25, 4.75], 45)),
        ("Bass", "Voice SynthBass1\n Octave 2\n Volume f", "1.5 8 1 110; 2.5 8 1 110; 3.5 8 1 110; 4.5 8 5 110"),
        ("Chord", "Voice PolySynth\n Octave 5\n Volume mp", "1.5 16 80; 2.75 16 70; 3.5 16 80"),
    ),
    # Techno: kick on the beats, a rolling bass on the three sixteenths after each.
    "Techno44": _groove(
        "Techno44", 4, "4 4",
        ("Drum-Kick", "Tone KickDrum2\n Volume ff", _each([1, 2, 3, 4], 115)),
        ("Drum-OHH", "Tone OpenHiHat\n Volume f", _each([1.5, 2.5, 3.5, 4.5], 100)),
        ("Drum-HH", "Tone ClosedHiHat\n Volume mp", _each(_steps(1, 5, 0.25), 55)),
        ("Drum-Clap", "Tone HandClap\n Volume mp", _each([2, 4], 70)),
        ("Bass", "Voice SynthBass2\n Octave 2\n Volume f",
         "; ".join(f"{b + d:g} 16 1 {v}" for b in (1, 2, 3, 4) for d, v in ((0.25, 90), (0.5, 110), (0.75, 90)))),
        ("Chord", "Voice SweepPad\n Octave 5\n Volume p", "1 1 60"),
    ),
    # Drum and bass: two-step break with the snare on 2 and 4, a sub bass under it.
    "Breakbeat44": _groove(
        "Breakbeat44", 4, "4 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 110; 3.5 0 100"),
        ("Drum-Snare", "Tone SnareDrum1\n Volume f", "2 0 110; 4 0 110; 4.75 0 50"),
        ("Drum-HH", "Tone ClosedHiHat\n Volume mp", _each(_steps(1, 5, 0.5), 65)),
        ("Drum-Ride", "Tone RideCymbal1\n Volume p", _each([1.5, 2.5, 3.5, 4.5], 50)),
        ("Bass", "Voice SynthBass1\n Octave 2\n Volume f", "1 2 1 110; 3.5 4 3 100"),
        ("Chord", "Voice WarmPad\n Octave 5\n Volume p", "1 1 60"),
    ),
    # UK garage: skipping kick, off-beat bass and stabs.
    "TwoStep44": _groove(
        "TwoStep44", 4, "4 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 110; 2.75 0 90; 3.5 0 85"),
        ("Drum-Snare", "Tone SnareDrum2\n Volume f", "2 0 100; 4 0 100"),
        ("Drum-HH", "Tone ClosedHiHat\n Volume mf", _each([1.5, 1.83, 2.5, 2.83, 3.5, 3.83, 4.5, 4.83], 75)),
        ("Drum-Shaker", "Tone Shaker\n Volume p", _each(_steps(1, 5, 0.25), 40)),
        ("Bass", "Voice SynthBass2\n Octave 2\n Volume f", "1 8 1 100; 2.75 8 1 90; 3.5 4 5 95"),
        ("Chord", "Voice EPiano\n Octave 5\n Volume mp", "1.75 16 75; 3.25 16 70; 4.5 16 70"),
    ),
    # Reggaeton: kick on the beats, the dembow snare around them.
    "Dembow44": _groove(
        "Dembow44", 4, "4 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", _each([1, 2, 3, 4], 110)),
        ("Drum-Snare", "Tone SnareDrum1\n Volume f", _each([1.75, 2.5, 3.75, 4.5], 100)),
        ("Drum-HH", "Tone ClosedHiHat\n Volume mp", _each(_steps(1, 5, 0.5), 60)),
        ("Bass", "Voice SynthBass2\n Octave 2\n Volume f", "1 4 1 110; 2.5 8 1 90; 3 4 5 100; 4.5 8 1 90"),
        ("Chord", "Voice PolySynth\n Octave 5\n Volume mp", "1 2 70; 3 2 70"),
    ),
    # Reggae one-drop: nothing on 1, kick and rim on 3, the skank on every off-beat.
    "OneDrop44": _groove(
        "OneDrop44", 4, "4 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "3 0 110"),
        ("Drum-Rim", "Tone SideKick\n Volume f", "3 0 100"),
        ("Drum-HH", "Tone ClosedHiHat\n Volume mp", _each([1, 1.67, 2, 2.67, 3, 3.67, 4, 4.67], 60)),
        ("Bass", "Voice FingeredBass\n Octave 2\n Volume f", "1.5 8 1 100; 2 4 5 95; 3.5 8 3 90; 4 4 1 100"),
        ("Chord", "Voice CleanGuitar\n Octave 5\n Volume f", "1.5 16 100; 2.5 16 100; 3.5 16 100; 4.5 16 100"),
        ("Chord-Organ", "Voice Organ1\n Octave 5\n Volume mp", "1.75 16 60; 2.75 16 60; 3.75 16 60; 4.75 16 60"),
    ),
    # Fast punk: driving eighths in bass and guitar.
    "Punk44": _groove(
        "Punk44", 4, "4 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 110; 2.5 0 90; 3 0 110"),
        ("Drum-Snare", "Tone SnareDrum1\n Volume f", "2 0 110; 4 0 110"),
        ("Drum-HH", "Tone ClosedHiHat\n Volume mf", _each(_steps(1, 5, 0.5), 80)),
        ("Drum-Crash", "Tone CrashCymbal2\n Volume mp", "1 0 80"),
        ("Bass", "Voice PickedBass\n Octave 2\n Volume f", "; ".join(f"{b:g} 8 1 100" for b in _steps(1, 5, 0.5))),
        ("Chord", "Voice DistortionGuitar\n Octave 4\n Volume mf",
         "; ".join(f"{b:g} 8 {95 if b == int(b) else 80}" for b in _steps(1, 5, 0.5))),
    ),
    # A waltz with a house kit: open hat and bass on the off-beats.
    "Electro34": _groove(
        "Electro34", 3, "3 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 115; 3 0 80"),
        ("Drum-Clap", "Tone HandClap\n Volume mp", "2 0 80"),
        ("Drum-OHH", "Tone OpenHiHat\n Volume f", _each([1.5, 2.5, 3.5], 100)),
        ("Bass", "Voice SynthBass1\n Octave 2\n Volume f", "1 4 1 110; 2.5 8 5 90; 3.5 8 5 90"),
        ("Chord", "Voice WarmPad\n Octave 5\n Volume p", "1 2 60"),
    ),
    # Humppa: bass and kick on the beats, snare and accordion on every off-beat.
    "Humppa24": _groove(
        "Humppa24", 2, "2 4",
        ("Drum-Kick", "Tone KickDrum2\n Volume f", "1 0 110; 2 0 100"),
        ("Drum-Snare", "Tone SnareDrum1\n Volume f", "1.5 0 100; 2.5 0 100"),
        ("Drum-HH", "Tone PedalHiHat\n Volume mp", "1.5 0 70; 2.5 0 70"),
        ("Bass", "Voice AcousticBass\n Octave 2\n Volume f", "1 8 1 110; 2 8 5 100"),
        ("Chord", "Voice Accordion\n Octave 5\n Volume mf", "1.5 8 95; 2.5 8 95"),
    ),
    # Cumbia: guiro scrape, conga and an off-beat organ.
    "Cumbia24": _groove(
        "Cumbia24", 2, "2 4",
        ("Drum-Guiro", "Tone ShortGuiro\n Volume mf", "1 0 70; 1.5 0 90; 1.75 0 60; 2 0 70; 2.5 0 90; 2.75 0 60"),
        ("Drum-Conga", "Tone MuteHighConga\n Volume mf", "1.5 0 80; 2 0 70; 2.5 0 90"),
        ("Drum-Low", "Tone LowConga\n Volume mf", "2.75 0 80"),
        ("Drum-Kick", "Tone KickDrum1\n Volume mp", "1 0 90"),
        ("Bass", "Voice FingeredBass\n Octave 2\n Volume f", "1 4 1 110; 2 4 5 100"),
        ("Chord", "Voice Organ2\n Octave 5\n Volume mp", "1.5 8 80; 2.5 8 80"),
    ),
    # Galop: a fast two-step with brass and crash on the one.
    "Galop24": _groove(
        "Galop24", 2, "2 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 110"),
        ("Drum-Snare", "Tone SnareDrum2\n Volume mf", "2 0 95; 2.5 0 55"),
        ("Drum-Crash", "Tone CrashCymbal2\n Volume p", "1 0 60"),
        ("Bass", "Voice Tuba\n Octave 2\n Volume f", "1 8 1 110; 2 8 5 100"),
        ("Chord", "Voice BrassSection\n Octave 5\n Volume mp", "1.5 8 80; 2 8 90; 2.5 8 80"),
    ),
    # Baiao: zabumba on 1 and the "and" of 1's second half, triangle in sixteenths.
    "Baiao24": _groove(
        "Baiao24", 2, "2 4",
        ("Drum-Zabumba", "Tone LowTom1\n Volume f", "1 0 110; 1.75 0 100; 2.5 0 80"),
        ("Drum-TriMute", "Tone MuteTriangle\n Volume mp", _each([1, 1.25, 1.75, 2, 2.25, 2.75], 55)),
        ("Drum-TriOpen", "Tone OpenTriangle\n Volume mf", _each([1.5, 2.5], 80)),
        ("Bass", "Voice AcousticBass\n Octave 2\n Volume f", "1 8 1 110; 1.75 8 1 100; 2 4 5 90"),
        ("Chord", "Voice Accordion\n Octave 5\n Volume mp", "1 8 80; 1.5 8 70; 2 8 80; 2.5 8 70"),
    ),
    # Country two-step: boom-chick with a steel guitar on the off-beats.
    "CountryTwoStep24": _groove(
        "CountryTwoStep24", 2, "2 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 100"),
        ("Drum-Snare", "Tone SnareDrum2\n Volume mf", "2 0 95"),
        ("Drum-HH", "Tone ClosedHiHat\n Volume mp", _each([1, 1.5, 2, 2.5], 60)),
        ("Bass", "Voice AcousticBass\n Octave 2\n Volume f", "1 4 1 100; 2 4 5 90"),
        ("Chord", "Voice SteelGuitar\n Octave 5\n Volume mf", "1.5 8 85; 2.5 8 85"),
    ),
    # Tarantella, written in eighths (six quarters a bar): tambourine on every eighth.
    "Tarantella68": _groove(
        "Tarantella68", 6, "6 8",
        ("Drum-Tamb", "Tone Tambourine\n Volume mf", "1 0 100; 2 0 60; 3 0 70; 4 0 90; 5 0 60; 6 0 70"),
        ("Drum-Kick", "Tone KickDrum1\n Volume mf", "1 0 100; 4 0 90"),
        ("Bass", "Voice AcousticBass\n Octave 2\n Volume f", "1 2 1 100; 4 2 5 90"),
        ("Chord", "Voice Accordion\n Octave 5\n Volume mp", "2 4 70; 3 4 70; 5 4 70; 6 4 70"),
    ),
    # Jig, in eighths: bodhran-like tom and strummed guitar.
    "Jig68": _groove(
        "Jig68", 6, "6 8",
        ("Drum-Tom", "Tone LowTom1\n Volume f", "1 0 100; 3 0 60; 4 0 90; 6 0 60"),
        ("Drum-Rim", "Tone SideKick\n Volume p", "2 0 50; 5 0 50"),
        ("Bass", "Voice AcousticBass\n Octave 2\n Volume mf", "1 2 1 100; 4 2 5 90"),
        ("Chord", "Voice SteelGuitar\n Octave 5\n Volume mf", "1 4 90; 2 4 60; 3 4 70; 4 4 90; 5 4 60; 6 4 70"),
    ),
    # Slow 6/8 rock ballad, in eighths: ride and piano on every eighth, snare on the second beat.
    "SlowRock68": _groove(
        "SlowRock68", 6, "6 8",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 105; 3 0 60"),
        ("Drum-Snare", "Tone SnareDrum1\n Volume f", "4 0 105"),
        ("Drum-Ride", "Tone RideCymbal2\n Volume mp", _each(range(1, 7), 60)),
        ("Bass", "Voice FingeredBass\n Octave 2\n Volume f", "1 2 1 100; 4 2 5 90"),
        ("Chord", "Voice Piano1\n Octave 5\n Volume mp", "; ".join(f"{b} 4 {80 if b in (1, 4) else 60}"
                                                                  for b in range(1, 7))),
        ("Chord-Strings", "Voice SlowStrings\n Octave 5\n Volume p", "1 1 50"),
    ),
    # Gospel shuffle in 12/8, in eighths: backbeat on the second and fourth dotted quarter.
    "Gospel128": _groove(
        "Gospel128", 12, "12 8",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 110; 6 0 70; 7 0 100"),
        ("Drum-Snare", "Tone SnareDrum1\n Volume f", "4 0 100; 10 0 110"),
        ("Drum-HH", "Tone ClosedHiHat\n Volume mp", _each(range(1, 13), 60)),
        ("Bass", "Voice FingeredBass\n Octave 2\n Volume f", "1 2 1 100; 6 4 3 80; 7 2 5 95; 12 4 5 80"),
        ("Chord", "Voice Organ1\n Octave 5\n Volume mp", "1 2 80; 4 2 70; 7 2 80; 10 2 70"),
        ("Chord-Piano", "Voice Piano2\n Octave 5\n Volume p", _each([2, 3, 5, 6, 8, 9, 11, 12], 55, tail="4")),
    ),
    # West African 12/8: the standard bell pattern over a dotted-quarter pulse.
    "Afro128": _groove(
        "Afro128", 12, "12 8",
        ("Drum-Bell", "Tone CowBell\n Volume mf", _each([1, 3, 5, 6, 8, 10, 12], 90)),
        ("Drum-Low", "Tone LowConga\n Volume f", _each([1, 4, 7, 10], 100)),
        ("Drum-High", "Tone OpenHighConga\n Volume mp", _each([3, 6, 9, 12], 70)),
        ("Drum-Shaker", "Tone Shaker\n Volume p", _each(range(1, 13), 45)),
        ("Bass", "Voice FingeredBass\n Octave 2\n Volume f", "1 4 1 100; 6 4 5 80; 7 4 1 90"),
        ("Chord", "Voice Marimba\n Octave 5\n Volume mp", "1 4 80; 3 4 60; 7 4 80; 9 4 60"),
    ),
    # 5/4 funk, 3 + 2: slap bass, clavinet stabs off the beat.
    "Funk54": _groove(
        "Funk54", 5, "5 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 110; 2.5 0 80; 4 0 100"),
        ("Drum-Snare", "Tone SnareDrum1\n Volume f", "3 0 105; 5 0 105"),
        ("Drum-HH", "Tone ClosedHiHat\n Volume mp", _each(_steps(1, 6, 0.5), 60)),
        ("Bass", "Voice SlapBass1\n Octave 2\n Volume f", "1 8 1 110; 1.75 16 1 80; 2.5 8 5 90; 4 8 1 100; 4.5 8 3 80"),
        ("Chord", "Voice Clavinet\n Octave 5\n Volume mp", "1.5 16 80; 2.75 16 70; 4.5 16 80"),
    ),
    # 5/4 electro, 2 + 3: kick on every beat, open hat and bass on every off-beat.
    "Electro54": _groove(
        "Electro54", 5, "5 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", _each([1, 2, 3, 4, 5], 110)),
        ("Drum-Clap", "Tone HandClap\n Volume mp", _each([2, 4], 80)),
        ("Drum-OHH", "Tone OpenHiHat\n Volume f", _each([1.5, 2.5, 3.5, 4.5, 5.5], 100)),
        ("Bass", "Voice SynthBass2\n Octave 2\n Volume f", "; ".join(f"{b:g} 8 1 105" for b in (1.5, 2.5, 3.5, 4.5, 5.5))),
        ("Chord", "Voice HaloPad\n Octave 5\n Volume p", "1 2 60; 3 2 55"),
    ),
    # Fast 5/4 rock: ride eighths, guitar on 1, 3 and the "and" of 4.
    "Prog54": _groove(
        "Prog54", 5, "5 4",
        ("Drum-Kick", "Tone KickDrum2\n Volume f", "1 0 110; 3 0 90; 3.5 0 80"),
        ("Drum-Snare", "Tone SnareDrum1\n Volume f", "2 0 100; 4 0 100; 5 0 80"),
        ("Drum-Ride", "Tone RideCymbal1\n Volume mp", _each(_steps(1, 6, 0.5), 65)),
        ("Bass", "Voice PickedBass\n Octave 2\n Volume f", "; ".join(f"{b:g} 8 1 95" for b in _steps(1, 6, 0.5))),
        ("Chord", "Voice DistortionGuitar\n Octave 4\n Volume mf", "1 4 90; 3 4 80; 4.5 8 80"),
    ),
    # Slow 5/4 ballad: brushes, piano in eighths, strings.
    "Ballad54": _groove(
        "Ballad54", 5, "5 4",
        ("Drum-Kick", "Tone KickDrum1\n Volume mf", "1 0 100; 3.5 0 70"),
        ("Drum-Rim", "Tone SideKick\n Volume mp", "3 0 75; 5 0 75"),
        ("Drum-HH", "Tone PedalHiHat\n Volume p", _each([1, 2, 3, 4, 5], 50)),
        ("Bass", "Voice AcousticBass\n Octave 2\n Volume f", "1 2 1 100; 4 4 5 80"),
        ("Chord", "Voice Piano1\n Octave 5\n Volume mp", _each(_steps(1, 6, 0.5), 65, tail="8")),
        ("Chord-Strings", "Voice Strings\n Octave 5\n Volume p", "1 1 50"),
    ),
    # Rachenitsa, 2 + 2 + 3 eighths: accordion on the eighths between the long beats.
    "Rachenitsa78": _groove(
        "Rachenitsa78", 7, "7 8",
        ("Drum-Kick", "Tone KickDrum2\n Volume f", "1 0 110; 3 0 90; 5 0 100"),
        ("Drum-Tom", "Tone LowTom2\n Volume mf", "1 0 90; 3 0 80; 5 0 90"),
        ("Drum-Snare", "Tone SnareDrum2\n Volume mp", _each([2, 4, 6, 7], 60)),
        ("Bass", "Voice Tuba\n Octave 2\n Volume f", "1 2 1 100; 3 2 5 90; 5 2 1 100"),
        ("Chord", "Voice Accordion\n Octave 5\n Volume mf", _each([2, 4, 6, 7], 80, tail="4")),
    ),
    # 7/8 rock, 3 + 2 + 2 eighths.
    "Prog78": _groove(
        "Prog78", 7, "7 8",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 110; 4 0 90"),
        ("Drum-Snare", "Tone SnareDrum1\n Volume f", "6 0 100"),
        ("Drum-HH", "Tone ClosedHiHat\n Volume mp", _each(range(1, 8), 65)),
        ("Bass", "Voice FingeredBass\n Octave 2\n Volume f", "1 2 1 100; 4 2 5 90; 6 2 1 90"),
        ("Chord", "Voice OverDriveGuitar\n Octave 4\n Volume mf", "1 2 90; 4 2 80; 6 2 80"),
    ),
    # 7/8 electro, 2 + 2 + 3 eighths: hats and bass on the sixteenths between the beats.
    "Electro78": _groove(
        "Electro78", 7, "7 8",
        ("Drum-Kick", "Tone KickDrum1\n Volume f", "1 0 115; 3 0 105; 5 0 110"),
        ("Drum-Clap", "Tone HandClap\n Volume mp", "3 0 80; 6 0 80"),
        ("Drum-OHH", "Tone OpenHiHat\n Volume f", _each([1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5], 95)),
        ("Bass", "Voice SynthBass1\n Octave 2\n Volume f", "1.5 16 1 100; 3.5 16 1 100; 5.5 16 1 100; 6.5 16 5 90"),
        ("Chord", "Voice SweepPad\n Octave 5\n Volume p", "1 1 55"),
    ),
    # 7/8 ballad, 2 + 2 + 3 eighths: piano, ride and a soft kick.
    "Ballad78": _groove(
        "Ballad78", 7, "7 8",
        ("Drum-Kick", "Tone KickDrum1\n Volume mf", "1 0 100; 5 0 80"),
        ("Drum-Ride", "Tone RideCymbal2\n Volume mp", _each(range(1, 8), 55)),
        ("Drum-Rim", "Tone SideKick\n Volume p", "3 0 60"),
        ("Bass", "Voice AcousticBass\n Octave 2\n Volume f", "1 2 1 100; 5 2 5 80"),
        ("Chord", "Voice Piano2\n Octave 5\n Volume mp", "1 2 80; 3 2 70; 5 4 70"),
    ),
}
