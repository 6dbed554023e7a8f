"""An eighth development render, for checking only: 44 pieces on styles of mma's standard library
that no other corpus here plays (neither gm-grooves nor the held-out groove-lab), most in 4/4:
fourteen slow ones (ballads, a hymn, spirituals, slow jazz at 58-84 BPM), the class whose metrical
level the rules find hardest, 21 moderate, five fast, and four marches and polkas in 2/4 that the
library writes as bars of four eighths. Other chord progressions than gm-grooves' (I IV V I,
ii V I, I V vi IV, ...), still one chord a bar. Same soundfont and rate as gm-grooves, another
seed and gain. Not part of ./bench.sh --accuracy."""

from piece import piece as _p

NAME = "gm-library"
TITLE = "mma library styles no other corpus plays, FluidR3 GM soundfont"
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SAMPLE_RATE = 44100
GAIN = 0.5
SEED = 20261218

PIECES = [
    # Slow 4/4
    _p("folkballad_4-4_72", "FolkBallad", "4/4", 72, 40),
    _p("guitarballad_4-4_66", "GuitarBallad", "4/4", 66, 44),
    _p("pianoballad_4-4_60", "PianoBallad", "4/4", 60, 48),
    _p("rbballad_4-4_70", "R&B-Ballad", "4/4", 70, 44),
    _p("rockballad_4-4_76", "RockBallad", "4/4", 76, 40),
    _p("stringballad_4-4_64", "StringBallad", "4/4", 64, 44),
    _p("lullaby_4-4_80", "Lullaby", "4/4", 80, 40),
    _p("slowbolero_4-4_84", "SlowBolero", "4/4", 84, 40),
    _p("slowbroadway_4-4_72", "SlowBroadway", "4/4", 72, 40),
    _p("slowspiritual_4-4_62", "SlowSpiritual", "4/4", 62, 46),
    _p("hymn_4-4_76", "Hymn", "4/4", 76, 40),
    _p("mellowjazz_4-4_60", "MellowJazz", "4/4", 60, 48),
    _p("nitejazz_4-4_58", "NiteJazz", "4/4", 58, 48),
    _p("popspiritual_4-4_74", "PopSpiritual", "4/4", 74, 40),
    # Moderate 4/4
    _p("bolero_4-4_104", "Bolero", "4/4", 104, 36),
    _p("bubblerock_4-4_128", "BubbleRock", "4/4", 128, 34),
    _p("chacha_4-4_118", "ChaCha", "4/4", 118, 34),
    _p("countryblues_4-4_96", "CountryBlues", "4/4", 96, 36),
    _p("cubanguitar_4-4_110", "CubanGuitar", "4/4", 110, 36),
    _p("descendingjazz_4-4_126", "DescendingJazz", "4/4", 126, 34),
    _p("desert_4-4_100", "Desert", "4/4", 100, 36),
    _p("dsoul_4-4_94", "DSoul", "4/4", 94, 36),
    _p("easyswing_4-4_120", "EasySwing", "4/4", 120, 34),
    _p("evansish_4-4_108", "Evansish", "4/4", 108, 36),
    _p("folk_4-4_104", "Folk", "4/4", 104, 36),
    _p("folkyjazz_4-4_130", "FolkyJazzGuitar", "4/4", 130, 34),
    _p("hillcountry_4-4_120", "HillCountry", "4/4", 120, 34),
    _p("jazzrhumba_4-4_112", "JazzRhumba", "4/4", 112, 36),
    _p("lfusion_4-4_100", "LFusion", "4/4", 100, 36),
    _p("lighttango_4-4_120", "LightTango", "4/4", 120, 34),
    _p("rb_4-4_100", "R&B", "4/4", 100, 36),
    _p("showtune_4-4_132", "ShowTune", "4/4", 132, 34),
    _p("softshoe_4-4_116", "Softshoe", "4/4", 116, 34),
    _p("son_4-4_104", "Son", "4/4", 104, 36),
    _p("strut_4-4_96", "Strut", "4/4", 96, 36),
    # Fast 4/4
    _p("spiritual_4-4_168", "Spiritual", "4/4", 168, 30),
    _p("fastblues_4-4_176", "FastBlues", "4/4", 176, 30),
    _p("jazzguitar_4-4_190", "JazzGuitar", "4/4", 190, 30),
    _p("westernswing_4-4_180", "WesternSwing", "4/4", 180, 30),
    _p("dixiemarch_4-4_200", "DixieMarch", "4/4", 200, 30),
    # 2/4 written as bars of four eighths
    _p("polka_2-4_118", "Polka", "2/4e", 118, 30),
    _p("bwmarch_2-4_124", "BWMarch", "2/4e", 124, 30),
    _p("broadway_2-4_140", "Broadway", "2/4e", 140, 30),
    _p("march_2-4_110", "March", "2/4e", 110, 30),
]

PROGRESSIONS = [
    ["C", "F", "G7", "C"],
    ["Dm7", "G7", "Cmaj7", "Cmaj7"],
    ["G", "D", "Em", "C"],
    ["A", "D", "A", "E7"],
    ["Bb", "Eb", "F7", "Bb"],
]

CUSTOM_GROOVES = {}
