"""The first evaluation corpus: accompaniment grooves of mma's standard
library, plus those written here because the library has none in that meter
(2/4, 5/4 rock, 7/8, 12/8 in eighths) or style (electronic dance music, folk
dances), rendered with the
FluidR3 General MIDI soundfont.

This is the development corpus: engines choose their methods and constants on
it. Its last pieces were added for that reason, after the first 41 had only a
handful of fast ones: fast grooves in 4/4, 3/4 and 2/4 (150-220 BPM), the class
whose metrical level is hardest, and a few moderate and slow ones so that the
slow side stays guarded. Then six pieces of electronic dance music whose
off-beats carry loud open hats or bass (some louder than the kick), the music
on which a tracker most easily takes the off-beats for the beats. They use
grooves and style families that the second corpus does not, so the two still
share none. Then 19 pieces because the compound, triple and duple classes were
too easy for choosing an engine's rules on: 12/8 in dotted quarters at 54-104
BPM (doo-wop, soul ballad, swamp pop, triplet pop; the corpus had none), 6/8
at 112-168 dotted quarters (chacarera, muineira, son jarocho), 3/4 felt one in
a bar (oberek at 210, jota at 190), a mazurka, a slow nocturne at 64, fast and
slow 2/4 (sirba at 224, hasapiko at 76) and tempo ramps over 8 to 16 beats in
12/8, 6/8, 3/4, 2/4, 5/4 and 7/8 (laendler, hasaposerviko, kalamatianos); all
grooves written here, in style families the second corpus does not use. New
pieces go at the end: a piece's seed is its index, and the earlier pieces keep
their bytes.

Every random choice is seeded: mma humanises timing, velocity and voicing
with Python's random generator, which `SEED` (plus the piece's index) fixes.
"""

from piece import piece as _p

NAME = "gm-grooves"
TITLE = "mma grooves, FluidR3 GM soundfont"
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SAMPLE_RATE = 44100
GAIN = 0.5
SEED = 20261213

PIECES = [
    # 4/4, many styles across the tempo range
    _p("rock50s_4-4_120", "50sRock", "4/4", 120, 40),
    _p("8beat_4-4_96", "8Beat", "4/4", 96, 36),
    _p("softrock_4-4_72", "SoftRock", "4/4", 72, 48),
    _p("funk_4-4_104", "BVFunk", "4/4", 104, 40),
    _p("swing_4-4_150", "Swing", "4/4", 150, 34),
    _p("bossa_4-4_132", "BossaNova", "4/4", 132, 38),
    _p("rhumba_4-4_110", "Rhumba", "4/4", 110, 44),
    _p("jazzrock_4-4_140", "JazzRock", "4/4", 140, 36),
    _p("popballad_4-4_64", "PopBallad", "4/4", 64, 46),
    _p("samba_4-4_168", "Samba", "4/4", 168, 32),
    _p("salsa_4-4_180", "Salsa", "4/4", 180, 32),
    _p("shuffle_4-4_124", "ShuffleBoggie", "4/4", 124, 40),
    _p("ska_4-4_160", "Ska", "4/4", 160, 34),
    _p("trance_4-4_136", "Trance", "4/4", 136, 40),
    _p("countryswing_4-4_88", "CountrySwing", "4/4", 88, 44),
    # 4/4 with a pickup
    _p("rock50s_4-4_100_pickup1", "50sRock", "4/4", 100, 40, pickup=1),
    _p("bossa_4-4_120_pickup2", "BossaNova", "4/4", 120, 40, pickup=2),
    _p("8beat_4-4_84_pickup3", "8Beat", "4/4", 84, 44, pickup=3),
    # 4/4 with tempo changes
    _p("softrock_4-4_90_step", "SoftRock", "4/4", 90, 48, changes=[(9, 104, 0)]),
    _p("swing_4-4_120_accel", "Swing", "4/4", 120, 44, changes=[(6, 138, 16)]),
    _p("popballad_4-4_76_rit", "PopBallad", "4/4", 76, 48, changes=[(12, 64, 12)]),
    # 3/4
    _p("waltz_3-4_90", "Waltz", "3/4", 90, 40),
    _p("jazzwaltz_3-4_150", "JazzWaltz", "3/4", 150, 34),
    _p("countrywaltz_3-4_120", "CountryWaltz", "3/4", 120, 36),
    _p("rockwaltz_3-4_66", "RockWaltz", "3/4", 66, 50),
    _p("frenchwaltz_3-4_170", "FrenchWaltz", "3/4", 170, 32),
    _p("modjazzwaltz_3-4_108_pickup1", "ModernJazzWaltz", "3/4", 108, 40, pickup=1),
    _p("waltz_3-4_100_step", "Waltz", "3/4", 100, 44, changes=[(12, 88, 0)]),
    # 2/4 (grooves written here)
    _p("polka_2-4_120", "", "2/4", 120, 36, custom="Polka24"),
    _p("march_2-4_112", "", "2/4", 112, 38, custom="March24"),
    _p("polka_2-4_150_pickup1", "", "2/4", 150, 32, pickup=1, custom="Polka24"),
    _p("rock_2-4_80", "", "2/4", 80, 42, custom="Rock24"),
    # 6/8, beat = dotted quarter
    _p("march68_6-8_66", "68March", "6/8q", 66, 44),
    _p("swing68_6-8_72", "68Swing", "6/8e", 72, 42),
    _p("blues68_6-8_60", "Blues68", "6/8e", 60, 50),
    _p("arpeggio68_6-8_84", "Arpeggio68", "6/8e", 84, 40),
    _p("march68_6-8_96_pickup1", "68March", "6/8q", 96, 36, pickup=1),
    # odd meters: 5/4 (quarter beats) and 7/8 (eighth beats)
    _p("jazz54_5-4_132", "Jazz54", "5/4", 132, 38),
    _p("rock54_5-4_100", "", "5/4", 100, 42, custom="Rock54"),
    _p("odd78_7-8_168", "", "7/8", 168, 36, custom="Odd78"),
    _p("odd78_7-8_180_step", "", "7/8", 180, 40, custom="Odd78", changes=[(10, 160, 0)]),
    # fast 4/4
    _p("60srock_4-4_168", "60sRock", "4/4", 168, 32),
    _p("bebop_4-4_200", "Bebop", "4/4", 200, 30),
    _p("twist_4-4_160_pickup1", "Twist", "4/4", 160, 32, pickup=1),
    _p("gypsyjazz_4-4_208", "GypsyJazz", "4/4", 208, 30),
    _p("ragtime_4-4_192", "RagTime", "4/4", 192, 30),
    _p("jazzcombo_4-4_176_step", "JazzCombo", "4/4", 176, 34, changes=[(10, 188, 0)]),
    _p("folkrock_4-4_184", "FolkRock", "4/4", 184, 30),
    _p("calypso_4-4_150", "Calypso", "4/4", 150, 32),
    # fast 3/4 and 2/4
    _p("jazzwaltz1_3-4_196", "JazzWaltz1", "3/4", 196, 30),
    _p("waltzwalk_3-4_180", "Waltz1Walk", "3/4", 180, 30),
    _p("frevo_2-4_176", "", "2/4", 176, 30, custom="Frevo24"),
    _p("csardas_2-4_216", "", "2/4", 216, 30, custom="Csardas24"),
    # moderate and slow 4/4
    _p("beguine_4-4_112", "Beguine", "4/4", 112, 36),
    _p("slowcountry_4-4_74", "SlowCountry", "4/4", 74, 42),
    _p("slowjazz_4-4_62", "SlowJazz", "4/4", 62, 46),
    # electronic dance music whose off-beats carry open hats or bass, some louder than the kick
    _p("hinrg_4-4_128", "", "4/4", 128, 34, custom="HiNRG44"),
    _p("eurodance_4-4_134", "", "4/4", 134, 32, custom="Eurodance44"),
    _p("synthpop_4-4_116", "", "4/4", 116, 34, custom="SynthPop44"),
    _p("electrofunk_4-4_110", "", "4/4", 110, 34, custom="ElectroFunk44"),
    _p("freestyle_4-4_120", "", "4/4", 120, 34, custom="Freestyle44"),
    _p("newbeat_4-4_112", "", "4/4", 112, 34, custom="NewBeat44"),
    # Added to the development corpus because its compound, triple and duple classes were too easy:
    # 12/8 shuffles and ballads in dotted quarters, fast 6/8, one-in-a-bar and slow 3/4, fast and
    # slow 2/4, and tempo ramps in 3/4, 6/8, 2/4, 12/8, 5/4 and 7/8 (grooves written here, in
    # style families the second corpus does not use).
    _p("doowop_12-8_66", "", "12/8e", 66, 36, custom="DooWop128"),
    _p("soulballad_12-8_54", "", "12/8e", 54, 40, custom="SoulBallad128"),
    _p("swamppop_12-8_84", "", "12/8e", 84, 34, custom="SwampPop128"),
    _p("tripletpop_12-8_104_pickup1", "", "12/8e", 104, 32, pickup=1, custom="TripletPop128"),
    _p("doowop_12-8_76_rit", "", "12/8e", 76, 38, custom="DooWop128", changes=[(5, 64, 8)]),
    _p("chacarera_6-8_132", "", "6/8e", 132, 30, custom="Chacarera68"),
    _p("muineira_6-8_150_pickup1", "", "6/8e", 150, 30, pickup=1, custom="Muineira68"),
    _p("sonjarocho_6-8_168", "", "6/8e", 168, 30, custom="SonJarocho68"),
    _p("chacarera_6-8_112_accel", "", "6/8e", 112, 34, custom="Chacarera68", changes=[(8, 140, 12)]),
    _p("oberek_3-4_210", "", "3/4", 210, 30, custom="Oberek34"),
    _p("jota_3-4_190", "", "3/4", 190, 30, custom="Jota34"),
    _p("mazurka_3-4_138_pickup1", "", "3/4", 138, 32, pickup=1, custom="Mazurka34"),
    _p("nocturne_3-4_64", "", "3/4", 64, 42, custom="Nocturne34"),
    _p("landler_3-4_126_accel", "", "3/4", 126, 34, custom="Landler34", changes=[(9, 152, 12)]),
    _p("sirba_2-4_224", "", "2/4", 224, 30, custom="Sirba24"),
    _p("hasapiko_2-4_76", "", "2/4", 76, 40, custom="Hasapiko24"),
    _p("hasaposerviko_2-4_126_accel", "", "2/4", 126, 34, custom="Hasaposerviko24", changes=[(9, 168, 16)]),
    _p("folk54_5-4_120_rit", "", "5/4", 120, 36, custom="Folk54", changes=[(6, 96, 10)]),
    _p("kalamatianos_7-8_150_accel", "", "7/8", 150, 34, custom="Kalamatianos78", changes=[(7, 182, 14)]),
]

# Chord cycles per meter family; one chord per bar.
PROGRESSIONS = [
    ["C", "Am", "F", "G"],
    ["G", "Em", "C", "D7"],
    ["F", "Dm", "Bb", "C7"],
    ["D", "Bm", "G", "A7"],
    ["A", "F#m", "D", "E7"],
]

CUSTOM_GROOVES = {
    "Polka24": """
SeqClear
Time 2
Timesig 2 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Rtime 4
 Sequence {1 0 100}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume mf
 Rtime 4
 Sequence {2 0 90}
End
Begin Drum-HH
 Tone ClosedHiHat
 Volume mp
 Sequence {1.5 0 70; 2.5 0 70}
End
Begin Bass
 Voice Tuba
 Octave 3
 Volume f
 Sequence {1 4 1 100}
End
Begin Chord
 Voice Accordion
 Octave 5
 Volume mf
 Sequence {1.5 8 80; 2 8 90; 2.5 8 80}
End
DefGroove Polka24
""",
    "March24": """
SeqClear
Time 2
Timesig 2 4
SeqSize 2
Begin Drum-Bass
 Tone KickDrum2
 Volume f
 Sequence {1 0 100; 2 0 80} {1 0 100}
End
Begin Drum-Snare
 Tone SnareDrum2
 Volume mf
 Sequence {1 0 70; 1.75 0 50; 2 0 80; 2.5 0 60} {1 0 70; 2 0 80; 2.25 0 50; 2.5 0 60}
End
Begin Drum-Cym
 Tone CrashCymbal1
 Volume mp
 Sequence {1 0 80} z
End
Begin Bass
 Voice Trombone
 Octave 3
 Volume mf
 Sequence {1 4 1 100; 2 4 5 80}
End
Begin Chord
 Voice Trumpet
 Octave 5
 Volume mp
 Sequence {1.5 8 80; 2.5 8 80}
End
DefGroove March24
""",
    "Rock24": """
SeqClear
Time 2
Timesig 2 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Sequence {1 0 100; 1.75 0 70}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume f
 Sequence {2 0 100}
End
Begin Drum-HH
 Tone ClosedHiHat
 Volume mp
 Sequence {1 0 80; 1.5 0 60; 2 0 80; 2.5 0 60}
End
Begin Bass
 Voice FingeredBass
 Octave 3
 Volume mf
 Sequence {1 8 1 100; 1.5 8 1 80; 2 8 5 90; 2.5 8 1 80}
End
Begin Chord
 Voice OverDriveGuitar
 Octave 5
 Volume mp
 Sequence {1 4 80; 2 4 70}
End
DefGroove Rock24
""",
    "Rock54": """
SeqClear
Time 5
Timesig 5 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Sequence {1 0 100; 3.5 0 80}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume f
 Sequence {2 0 90; 4 0 90; 5 0 70}
End
Begin Drum-HH
 Tone ClosedHiHat
 Volume mp
 Sequence {1 0 80; 1.5 0 60; 2 0 70; 2.5 0 60; 3 0 70; 3.5 0 60; 4 0 70; 4.5 0 60; 5 0 70; 5.5 0 60}
End
Begin Bass
 Voice PickedBass
 Octave 3
 Volume mf
 Sequence {1 4 1 100; 3 4 5 80; 4 8 1 80; 5 4 3 80}
End
Begin Chord
 Voice Piano2
 Octave 5
 Volume mp
 Sequence {1 2 90; 3.5 4 70}
End
DefGroove Rock54
""",
    "Odd78": """
SeqClear
Time 7
Timesig 7 8
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Sequence {1 0 100; 5 0 90}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume mf
 Sequence {3 0 90; 7 0 80}
End
Begin Drum-HH
 Tone ClosedHiHat
 Volume mp
 Sequence {1 0 80; 2 0 60; 3 0 70; 4 0 60; 5 0 70; 6 0 60; 7 0 60}
End
Begin Bass
 Voice FingeredBass
 Octave 3
 Volume mf
 Sequence {1 4 1 100; 3 4 5 80; 5 4 1 90}
End
Begin Chord
 Voice Piano1
 Octave 5
 Volume mp
 Sequence {1 2 90; 5 4 70}
End
DefGroove Odd78
""",
    "Frevo24": """
SeqClear
Time 2
Timesig 2 4
SeqSize 1
Begin Drum-Surdo
 Tone KickDrum2
 Volume f
 Rtime 3
 Sequence {1 0 70; 2 0 110}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume mf
 Rtime 3
 Sequence {1 0 90; 1.25 0 50; 1.5 0 60; 1.75 0 80; 2 0 60; 2.25 0 50; 2.5 0 90; 2.75 0 50}
End
Begin Drum-Tamb
 Tone Tambourine
 Volume mp
 Sequence {1.5 0 70; 2.5 0 70}
End
Begin Bass
 Voice Tuba
 Octave 3
 Volume f
 Sequence {1 8 1 100; 1.5 8 5 80; 2 8 1 90; 2.5 8 5 80}
End
Begin Chord
 Voice Trombone
 Octave 5
 Volume mf
 Sequence {1.75 16 90; 2.5 8 90}
End
DefGroove Frevo24
""",
    "Csardas24": """
SeqClear
Time 2
Timesig 2 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Rtime 4
 Sequence {1 0 100; 2 0 85}
End
Begin Drum-Tamb
 Tone Tambourine
 Volume mp
 Sequence {1 0 70; 1.5 0 60; 2 0 70; 2.5 0 60}
End
Begin Bass
 Voice AcousticBass
 Octave 3
 Volume f
 Sequence {1 8 1 100; 2 8 5 90}
End
Begin Chord
 Voice PizzicatoString
 Octave 5
 Volume mf
 Sequence {1.5 8 90; 2.5 8 90}
End
Begin Arpeggio
 Voice Violin
 Octave 5
 Volume mp
 Sequence {1 16 80; 1.25 16 60; 1.5 16 70; 1.75 16 60; 2 16 80; 2.25 16 60; 2.5 16 70; 2.75 16 60}
End
DefGroove Csardas24
""",
    "HiNRG44": """
SeqClear
Time 4
Timesig 4 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume mf
 Sequence {1 0 90; 2 0 90; 3 0 90; 4 0 90}
End
Begin Drum-Clap
 Tone HandClap
 Volume mf
 Sequence {2 0 90; 4 0 90}
End
Begin Drum-OHH
 Tone OpenHiHat
 Volume f
 Sequence {1.5 0 100; 2.5 0 100; 3.5 0 100; 4.5 0 100}
End
Begin Bass
 Voice SynthBass2
 Octave 3
 Volume ff
 Sequence {1.5 8 1+ 120; 2.5 8 1+ 120; 3.5 8 1+ 120; 4.5 8 1+ 120}
End
Begin Chord
 Voice SynthBrass1
 Octave 5
 Volume mp
 Sequence {1 2 80; 3 2 70}
End
DefGroove HiNRG44
""",
    "Eurodance44": """
SeqClear
Time 4
Timesig 4 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum2
 Volume mp
 Sequence {1 0 80; 2 0 80; 3 0 80; 4 0 80}
End
Begin Drum-Snare
 Tone SnareDrum2
 Volume mp
 Sequence {2 0 80; 4 0 80}
End
Begin Drum-OHH
 Tone OpenHiHat
 Volume ff
 Sequence {1.5 0 127; 2.5 0 127; 3.5 0 127; 4.5 0 127}
End
Begin Bass
 Voice SynthBass1
 Octave 3
 Volume f
 Sequence {1.5 8 1 110; 2.5 8 1 110; 3.5 8 1 110; 4.5 8 1 110}
End
Begin Chord
 Voice PolySynth
 Octave 5
 Volume mf
 Sequence {1.5 16 90; 2.5 16 90; 3.5 16 90; 4.5 16 90}
End
DefGroove Eurodance44
""",
    "SynthPop44": """
SeqClear
Time 4
Timesig 4 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Sequence {1 0 100; 2.75 0 80; 3.5 0 90}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume f
 Sequence {2 0 100; 4 0 100}
End
Begin Drum-CHH
 Tone ClosedHiHat
 Volume p
 Sequence {1 0 60; 1.25 0 50; 1.75 0 50; 2 0 60; 2.25 0 50; 2.75 0 50; 3 0 60; 3.25 0 50; 3.75 0 50; 4 0 60; 4.25 0 50; 4.75 0 50}
End
Begin Drum-OHH
 Tone OpenHiHat
 Volume mf
 Sequence {1.5 0 90; 2.5 0 90; 3.5 0 90; 4.5 0 90}
End
Begin Bass
 Voice SynthBass1
 Octave 3
 Volume f
 Sequence {1 8 1 80; 1.5 8 1 110; 2 8 1 80; 2.5 8 1 110; 3 8 1 80; 3.5 8 1 110; 4 8 1 80; 4.5 8 1 110}
End
Begin Chord
 Voice WarmPad
 Octave 5
 Volume mp
 Sequence {1 1 80}
End
DefGroove SynthPop44
""",
    "ElectroFunk44": """
SeqClear
Time 4
Timesig 4 4
SeqSize 2
Begin Drum-Kick
 Tone KickDrum1
 Volume mf
 Sequence {1 0 90; 1.75 0 70; 3.5 0 80} {1 0 90; 2.75 0 70; 3.5 0 80}
End
Begin Drum-Clap
 Tone HandClap
 Volume f
 Sequence {2 0 100; 4 0 100}
End
Begin Drum-Cowbell
 Tone CowBell
 Volume mf
 Sequence {1.5 0 90; 2.5 0 90; 3.5 0 90; 4.5 0 90}
End
Begin Drum-CHH
 Tone ClosedHiHat
 Volume mp
 Sequence {1 0 70; 1.5 0 90; 2 0 70; 2.5 0 90; 3 0 70; 3.5 0 90; 4 0 70; 4.5 0 90}
End
Begin Bass
 Voice SlapBass1
 Octave 3
 Volume ff
 Sequence {1.5 8 1 120; 2.5 8 5 110; 3.5 8 1+ 120; 4.5 8 1 110}
End
Begin Chord
 Voice Clavinet
 Octave 5
 Volume mp
 Sequence {1.5 16 80; 3.5 16 80}
End
DefGroove ElectroFunk44
""",
    "Freestyle44": """
SeqClear
Time 4
Timesig 4 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Sequence {1 0 100; 1.75 0 80; 3 0 90; 3.75 0 70}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume f
 Sequence {2 0 100; 4 0 100}
End
Begin Drum-OHH
 Tone OpenHiHat
 Volume ff
 Sequence {1.5 0 120; 2.5 0 120; 3.5 0 120; 4.5 0 120}
End
Begin Drum-Timb
 Tone HighTimbale
 Volume mp
 Sequence {2.5 0 80; 4.5 0 80}
End
Begin Bass
 Voice SynthBass2
 Octave 3
 Volume f
 Sequence {1 8 1 90; 1.5 8 1+ 110; 2.5 8 1+ 110; 3 8 5 90; 3.5 8 1+ 110; 4.5 8 1+ 110}
End
Begin Chord
 Voice PolySynth
 Octave 5
 Volume mp
 Sequence {1 4 80; 2.5 4 70}
End
DefGroove Freestyle44
""",
    "NewBeat44": """
SeqClear
Time 4
Timesig 4 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum2
 Volume ff
 Sequence {1 0 120; 2 0 120; 3 0 120; 4 0 120}
End
Begin Drum-Snare
 Tone SnareDrum2
 Volume mf
 Sequence {2 0 90; 4 0 90}
End
Begin Drum-OHH
 Tone OpenHiHat
 Volume mp
 Sequence {1.5 0 80; 2.5 0 80; 3.5 0 80; 4.5 0 80}
End
Begin Bass
 Voice SynthBass1
 Octave 3
 Volume mf
 Sequence {1.5 8 1 100; 2.5 8 1 100; 3.5 8 1 100; 4.5 8 1 100}
End
Begin Chord
 Voice SynthStrings1
 Octave 5
 Volume mp
 Sequence {1 2 70; 3 2 70}
End
DefGroove NewBeat44
""",
    "DooWop128": """
SeqClear
Time 12
Timesig 12 8
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume mf
 Sequence {1 0 100; 7 0 90}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume mf
 Sequence {4 0 100; 10 0 100}
End
Begin Drum-Ride
 Tone RideCymbal1
 Volume mp
 Sequence {1 0 80; 2 0 50; 3 0 55; 4 0 75; 5 0 50; 6 0 55; 7 0 80; 8 0 50; 9 0 55; 10 0 75; 11 0 50; 12 0 55}
End
Begin Bass
 Voice AcousticBass
 Octave 3
 Volume f
 Sequence {1 2 1 100; 4 2 3 85; 7 2 5 95; 10 2 6 85}
End
Begin Chord
 Voice Piano1
 Octave 5
 Volume mf
 Sequence {1 4 90; 2 4 60; 3 4 60; 4 4 80; 5 4 60; 6 4 60; 7 4 85; 8 4 60; 9 4 60; 10 4 80; 11 4 60; 12 4 60}
End
Begin Chord-Sax
 Voice TenorSax
 Octave 4
 Volume mp
 Sequence {1 1 70; 7 1 70}
End
DefGroove DooWop128
""",
    "SoulBallad128": """
SeqClear
Time 12
Timesig 12 8
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Rtime 3
 Sequence {1 0 100; 6 0 60; 7 0 85}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume mf
 Rtime 3
 Sequence {4 0 90; 10 0 100}
End
Begin Drum-HH
 Tone ClosedHiHat
 Volume p
 Sequence {1 0 60; 2 0 40; 3 0 45; 4 0 60; 5 0 40; 6 0 45; 7 0 60; 8 0 40; 9 0 45; 10 0 60; 11 0 40; 12 0 45}
End
Begin Bass
 Voice FingeredBass
 Octave 3
 Volume f
 Sequence {1 2 1 100; 6 4 5 70; 7 2 1 90; 12 4 5 70}
End
Begin Chord
 Voice EPiano
 Octave 5
 Volume mp
 Sequence {1 2 80; 4 4 60; 7 2 75; 10 4 60}
End
Begin Chord-Organ
 Voice Organ2
 Octave 4
 Volume p
 Sequence {1 1 60; 7 1 60}
End
Begin Arpeggio
 Voice Strings
 Octave 5
 Volume p
 Sequence {1 4 60; 2 4 45; 3 4 50; 4 4 55; 5 4 45; 6 4 50; 7 4 60; 8 4 45; 9 4 50; 10 4 55; 11 4 45; 12 4 50}
End
DefGroove SoulBallad128
""",
    "SwampPop128": """
SeqClear
Time 12
Timesig 12 8
SeqSize 1
Begin Drum-Kick
 Tone KickDrum2
 Volume f
 Sequence {1 0 100; 7 0 95}
End
Begin Drum-Snare
 Tone SnareDrum2
 Volume mf
 Sequence {4 0 95; 10 0 95; 12 0 50}
End
Begin Drum-Tamb
 Tone Tambourine
 Volume mp
 Sequence {2 0 60; 3 0 70; 5 0 60; 6 0 70; 8 0 60; 9 0 70; 11 0 60; 12 0 70}
End
Begin Bass
 Voice PickedBass
 Octave 3
 Volume f
 Sequence {1 2 1 100; 3 4 1 70; 4 2 3 90; 6 4 5 70; 7 2 5 95; 9 4 5 70; 10 2 6 90; 12 4 5 70}
End
Begin Chord
 Voice Piano3
 Octave 5
 Volume mf
 Sequence {2 4 80; 3 4 80; 5 4 80; 6 4 80; 8 4 80; 9 4 80; 11 4 80; 12 4 80}
End
Begin Chord-Sax
 Voice BaritoneSax
 Octave 4
 Volume mp
 Sequence {1 2 80; 7 2 80}
End
DefGroove SwampPop128
""",
    "TripletPop128": """
SeqClear
Time 12
Timesig 12 8
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Sequence {1 0 100; 6 0 70; 7 0 100}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume f
 Sequence {4 0 100; 10 0 100}
End
Begin Drum-HH
 Tone ClosedHiHat
 Volume mp
 Sequence {1 0 80; 3 0 60; 4 0 80; 6 0 60; 7 0 80; 9 0 60; 10 0 80; 12 0 60}
End
Begin Bass
 Voice FingeredBass
 Octave 3
 Volume f
 Sequence {1 4 1 100; 3 4 1 70; 4 4 5 90; 6 4 5 70; 7 4 1 100; 9 4 1 70; 10 4 5 90; 12 4 3 70}
End
Begin Chord
 Voice SteelGuitar
 Octave 5
 Volume mf
 Sequence {1 2 85; 4 2 70; 7 2 85; 10 2 70}
End
DefGroove TripletPop128
""",
    "Chacarera68": """
SeqClear
Time 6
Timesig 6 8
SeqSize 1
Begin Drum-Bombo
 Tone LowTom2
 Volume f
 Rtime 3
 Sequence {1 0 100; 3 0 70; 4 0 90; 6 0 60}
End
Begin Drum-Rim
 Tone SideKick
 Volume mp
 Rtime 3
 Sequence {2 0 60; 5 0 70}
End
Begin Bass
 Voice AcousticBass
 Octave 3
 Volume f
 Sequence {1 2 1 100; 4 2 5 90}
End
Begin Chord
 Voice NylonGuitar
 Octave 5
 Volume mf
 Sequence {1 4 90; 3 4 70; 4 4 85; 5 4 60; 6 4 70}
End
Begin Arpeggio
 Voice Violin
 Octave 5
 Volume mp
 Sequence {1 4 80; 2 4 60; 3 4 65; 4 4 75; 5 4 60; 6 4 65}
End
DefGroove Chacarera68
""",
    "Muineira68": """
SeqClear
Time 6
Timesig 6 8
SeqSize 2
Begin Drum-Bombo
 Tone KickDrum2
 Volume f
 Sequence {1 0 100; 4 0 90} {1 0 100; 4 0 80; 6 0 60}
End
Begin Drum-Caixa
 Tone SnareDrum2
 Volume mp
 Rtime 2
 Sequence {1 0 90; 2 0 50; 3 0 60; 4 0 85; 5 0 50; 6 0 60} {1 0 90; 2.5 0 50; 3 0 60; 4 0 85; 5.5 0 50; 6 0 60}
End
Begin Bass
 Voice Bassoon
 Octave 3
 Volume mf
 Sequence {1 2 1 100; 4 2 5 85}
End
Begin Chord
 Voice Accordion
 Octave 5
 Volume mp
 Sequence {1 2 80; 4 2 75}
End
Begin Arpeggio
 Voice BagPipe
 Octave 5
 Volume mf
 Sequence {1 4 90; 2 4 70; 3 4 70; 4 4 85; 5 4 70; 6 4 70}
End
DefGroove Muineira68
""",
    "SonJarocho68": """
SeqClear
Time 6
Timesig 6 8
SeqSize 2
Begin Drum-Tarima
 Tone HighWoodBlock
 Volume mf
 Rtime 3
 Sequence {1 0 90; 2 0 50; 3 0 60; 4 0 90; 5 0 50; 6 0 60} {1 0 90; 2 0 50; 3 0 80; 4 0 50; 5 0 80; 6 0 50}
End
Begin Drum-Cajon
 Tone LowConga
 Volume mf
 Sequence {1 0 100; 4 0 90} {1 0 100; 3 0 70; 5 0 70}
End
Begin Bass
 Voice AcousticBass
 Octave 3
 Volume f
 Sequence {1 2 1 100; 4 2 5 90} {1 2 1 100; 3 2 5 80; 5 2 1 80}
End
Begin Chord
 Voice SteelGuitar
 Octave 5
 Volume mf
 Sequence {1 4 95; 2 4 55; 3 4 60; 4 4 90; 5 4 55; 6 4 60} {1 4 95; 2 4 50; 3 4 85; 4 4 50; 5 4 85; 6 4 50}
End
Begin Arpeggio
 Voice OrchestralHarp
 Octave 5
 Volume mp
 Sequence {1 4 80; 2 4 60; 3 4 65; 4 4 75; 5 4 60; 6 4 65}
End
DefGroove SonJarocho68
""",
    "Oberek34": """
SeqClear
Time 3
Timesig 3 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Rtime 3
 Sequence {1 0 100}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume mp
 Rtime 3
 Sequence {2 0 60; 3 0 80}
End
Begin Bass
 Voice Tuba
 Octave 3
 Volume f
 Sequence {1 4 1 110}
End
Begin Chord
 Voice Accordion
 Octave 5
 Volume mf
 Sequence {2 8 80; 3 8 85}
End
Begin Arpeggio
 Voice Violin
 Octave 5
 Volume mp
 Sequence {1 8 80; 1.5 8 60; 2 8 70; 2.5 8 60; 3 8 80; 3.5 8 60}
End
DefGroove Oberek34
""",
    "Jota34": """
SeqClear
Time 3
Timesig 3 4
SeqSize 1
Begin Drum-Block
 Tone HighWoodBlock
 Volume mf
 Rtime 3
 Sequence {1 0 90; 1.5 0 60; 2 0 80; 3 0 80; 3.5 0 60}
End
Begin Drum-Tamb
 Tone Tambourine
 Volume mp
 Sequence {1 0 80}
End
Begin Bass
 Voice AcousticBass
 Octave 3
 Volume f
 Sequence {1 4 1 100; 3 4 5 80}
End
Begin Chord
 Voice NylonGuitar
 Octave 5
 Volume mf
 Sequence {1 4 100; 2 4 80; 3 4 80}
End
Begin Arpeggio
 Voice Banjo
 Octave 5
 Volume mp
 Sequence {1 8 80; 1.5 8 60; 2 8 70; 2.5 8 60; 3 8 75; 3.5 8 60}
End
DefGroove Jota34
""",
    "Mazurka34": """
SeqClear
Time 3
Timesig 3 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume mf
 Sequence {1 0 80}
End
Begin Drum-Snare
 Tone SnareDrum2
 Volume mf
 Sequence {2 0 100; 3 0 60}
End
Begin Bass
 Voice Cello
 Octave 3
 Volume mf
 Sequence {1 4 1 90}
End
Begin Chord
 Voice Piano2
 Octave 5
 Volume mf
 Sequence {2 4 100; 3 4 70}
End
Begin Arpeggio
 Voice Clarinet
 Octave 5
 Volume mp
 Sequence {1 8 80; 1.75 16 60; 2 4 90; 3 4 70}
End
DefGroove Mazurka34
""",
    "Nocturne34": """
SeqClear
Time 3
Timesig 3 4
SeqSize 1
Begin Drum-Ride
 Tone RideCymbal1
 Volume p
 Sequence {1 0 60; 2 0 40; 3 0 40}
End
Begin Bass
 Voice AcousticBass
 Octave 3
 Volume mf
 Sequence {1 2 1 90; 3 4 5 60}
End
Begin Chord
 Voice SlowStrings
 Octave 5
 Volume mp
 Sequence {1 2 60}
End
Begin Arpeggio
 Voice Piano1
 Octave 5
 Volume mf
 Sequence {1 8 80; 1.5 8 50; 2 8 60; 2.5 8 50; 3 8 60; 3.5 8 50}
End
DefGroove Nocturne34
""",
    "Landler34": """
SeqClear
Time 3
Timesig 3 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum2
 Volume f
 Sequence {1 0 100}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume p
 Sequence {2 0 60; 3 0 60}
End
Begin Bass
 Voice Tuba
 Octave 3
 Volume f
 Sequence {1 4 1 100}
End
Begin Chord
 Voice Accordion
 Octave 5
 Volume mf
 Sequence {2 4 80; 3 4 80}
End
Begin Arpeggio
 Voice Clarinet
 Octave 5
 Volume mp
 Sequence {1 8 80; 1.5 8 60; 2 8 70; 2.5 8 60; 3 4 70}
End
DefGroove Landler34
""",
    "Sirba24": """
SeqClear
Time 2
Timesig 2 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Rtime 3
 Sequence {1 0 100; 2 0 90}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume mp
 Rtime 3
 Sequence {1.5 0 60; 2.5 0 70}
End
Begin Bass
 Voice Tuba
 Octave 3
 Volume f
 Sequence {1 8 1 100; 2 8 5 90}
End
Begin Chord
 Voice Accordion
 Octave 5
 Volume mf
 Sequence {1.5 8 80; 2.5 8 80}
End
Begin Arpeggio
 Voice Violin
 Octave 5
 Volume mp
 Sequence {1 8 80; 1.5 8 60; 2 8 75; 2.5 8 60}
End
DefGroove Sirba24
""",
    "Hasapiko24": """
SeqClear
Time 2
Timesig 2 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume mf
 Sequence {1 0 90}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume mp
 Sequence {2 0 70}
End
Begin Drum-Tamb
 Tone Tambourine
 Volume p
 Sequence {1 0 60; 1.5 0 50; 2 0 60; 2.5 0 50}
End
Begin Bass
 Voice AcousticBass
 Octave 3
 Volume mf
 Sequence {1 4 1 90; 2 4 5 80}
End
Begin Chord
 Voice NylonGuitar
 Octave 5
 Volume mp
 Sequence {1.5 8 70; 2 8 80; 2.5 8 70}
End
Begin Arpeggio
 Voice Banjo
 Octave 5
 Volume mp
 Sequence {1 16 80; 1.25 16 55; 1.5 16 65; 1.75 16 55; 2 16 75; 2.25 16 55; 2.5 16 65; 2.75 16 55}
End
DefGroove Hasapiko24
""",
    "Hasaposerviko24": """
SeqClear
Time 2
Timesig 2 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Sequence {1 0 100; 2 0 80}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume mp
 Sequence {1.5 0 60; 2.5 0 70}
End
Begin Bass
 Voice AcousticBass
 Octave 3
 Volume f
 Sequence {1 8 1 100; 2 8 5 90}
End
Begin Chord
 Voice SteelGuitar
 Octave 5
 Volume mf
 Sequence {1.5 8 80; 2.5 8 80}
End
Begin Arpeggio
 Voice Banjo
 Octave 5
 Volume mp
 Sequence {1 8 80; 1.5 8 60; 2 8 75; 2.5 8 60}
End
DefGroove Hasaposerviko24
""",
    "Folk54": """
SeqClear
Time 5
Timesig 5 4
SeqSize 1
Begin Drum-Kick
 Tone KickDrum1
 Volume f
 Sequence {1 0 100; 4 0 90}
End
Begin Drum-Snare
 Tone SnareDrum1
 Volume mp
 Sequence {3 0 70; 5 0 70}
End
Begin Drum-Tamb
 Tone Tambourine
 Volume p
 Sequence {1 0 60; 2 0 50; 3 0 55; 4 0 60; 5 0 50}
End
Begin Bass
 Voice AcousticBass
 Octave 3
 Volume mf
 Sequence {1 4 1 100; 4 4 5 90}
End
Begin Chord
 Voice SteelGuitar
 Octave 5
 Volume mf
 Sequence {1 4 90; 2 4 60; 3 4 65; 4 4 85; 5 4 60}
End
DefGroove Folk54
""",
    "Kalamatianos78": """
SeqClear
Time 7
Timesig 7 8
SeqSize 1
Begin Drum-Doumbek
 Tone LowConga
 Volume f
 Rtime 3
 Sequence {1 0 100; 4 0 80; 6 0 80}
End
Begin Drum-Tek
 Tone HighBongo
 Volume mp
 Rtime 3
 Sequence {2 0 50; 3 0 60; 5 0 60; 7 0 60}
End
Begin Bass
 Voice AcousticBass
 Octave 3
 Volume f
 Sequence {1 4 1 100; 4 4 5 85; 6 4 1 85}
End
Begin Chord
 Voice NylonGuitar
 Octave 5
 Volume mf
 Sequence {1 4 90; 4 4 75; 6 4 75}
End
Begin Arpeggio
 Voice Clarinet
 Octave 5
 Volume mp
 Sequence {1 4 80; 2 4 60; 3 4 65; 4 4 75; 5 4 60; 6 4 70; 7 4 60}
End
DefGroove Kalamatianos78
""",
}
