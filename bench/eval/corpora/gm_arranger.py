"""A ninth development render: 65 pieces on the styles of mma's add-on libraries (arranger
keyboards, drum machines and contributed sets: casio, zoom, yamaha, kara, pflib, alexis), which
no other corpus here plays (gm-grooves, gm-library and the held-out groove-lab use the standard
library only). Each style at a tempo usual for its kind, not one chosen for how an engine fares:
eighteen slow pieces in 4/4 (ballads, slow rock, slow swing, reggae, trip hop at 62-90 BPM), 31
moderate, eight fast, five waltzes and three 6/8 pieces the libraries write in eighths. Other
chord progressions, one chord a bar; another soundfont (MuseScore General, the full one) at
44.1 kHz. A development check: scored by ./bench.sh --checks, never part of the accuracy run."""

from piece import piece as _p

NAME = "gm-arranger"
TITLE = "mma add-on library styles (arranger keyboards, drum machines), MuseScore General soundfont"
SOUNDFONT = "/usr/share/sounds/sf3/MuseScore_General.sf3"
SAMPLE_RATE = 44100
GAIN = 0.5
SEED = 20261219

# (piece name, library file, groove it defines, layout, tempo, seconds)
_STYLES = [
    # Slow
    ("c8beatballad1_4-4_66", "casio/8beatballad1", "8BeatBallad1", "4/4", 66, 44),
    ("c8beatballad2_4-4_72", "casio/8beatballad2", "8BeatBallad2", "4/4", 72, 40),
    ("c16beatballad1_4-4_64", "casio/16beatballad1", "16BeatBallad1", "4/4", 64, 44),
    ("c16beatballad2_4-4_70", "casio/16beatballad2", "16BeatBallad2", "4/4", 70, 42),
    ("coldieballad_4-4_68", "casio/oldieballad", "OldieBallad", "4/4", 68, 42),
    ("cpopballad_4-4_74", "casio/popballad", "PopBallad", "4/4", 74, 40),
    ("cslowrock_4-4_62", "casio/slowrock", "SlowRock", "4/4", 62, 46),
    ("cserenade_4-4_70", "casio/serenade", "Serenade", "4/4", 70, 42),
    ("cslow16beat_4-4_76", "casio/slow16beat", "Slow16Beat", "4/4", 76, 40),
    ("cslowbigband_4-4_80", "casio/slowbigband", "SlowBigBand", "4/4", 80, 38),
    ("cslowswing_4-4_72", "casio/slowswing", "SlowSwing", "4/4", 72, 40),
    ("cmellowrb_4-4_76", "casio/mellowrb", "MellowRB", "4/4", 76, 40),
    ("ctriphop_4-4_84", "casio/triphop", "TripHop", "4/4", 84, 38),
    ("kwestballad_4-4_65", "kara/kwestballad", "kwestballadIntroA", "4/4", 65, 44),
    ("zbald_4-4_70", "zoom/bald", "BALD01", "4/4", 70, 42),
    ("pslowrock_4-4_66", "pflib/slowrock", "slowrockA", "4/4", 66, 44),
    ("aHipHop_4-4_90", "alexis/hiphop", "HipHop", "4/4", 90, 36),
    ("creggae_4-4_76", "zoom/reggae", "REGG01", "4/4", 76, 40),
    # Moderate
    ("c8beat1_4-4_112", "casio/8beat1", "8Beat1", "4/4", 112, 34),
    ("c16beat1_4-4_100", "casio/16beat1", "16Beat1", "4/4", 100, 36),
    ("c60spop_4-4_120", "casio/60spop", "60sPop", "4/4", 120, 34),
    ("c60srock_4-4_132", "casio/60srock", "60sRock", "4/4", 132, 32),
    ("c60ssoul_4-4_108", "casio/60ssoul", "60sSoul", "4/4", 108, 34),
    ("c80spop_4-4_118", "casio/80spop", "80sPop", "4/4", 118, 34),
    ("c8beatpop1_4-4_116", "casio/8beatpop1", "8BeatPop1", "4/4", 116, 34),
    ("c16shuffle1_4-4_98", "casio/16shuffle1", "16Shuffle1", "4/4", 98, 36),
    ("cpopshuffle1_4-4_112", "casio/popshuffle1", "PopShuffle1", "4/4", 112, 34),
    ("cblues_4-4_96", "casio/blues", "Blues", "4/4", 96, 36),
    ("cdiscosoul_4-4_116", "casio/discosoul", "DiscoSoul", "4/4", 116, 34),
    ("cfunk1_4-4_104", "casio/funk1", "Funk1", "4/4", 104, 36),
    ("cfusion_4-4_110", "casio/fusion", "Fusion", "4/4", 110, 34),
    ("chouse_4-4_124", "casio/house", "House", "4/4", 124, 32),
    ("clatinhouse_4-4_124", "casio/latinhouse", "LatinHouse", "4/4", 124, 32),
    ("csoul_4-4_104", "casio/soul", "Soul", "4/4", 104, 36),
    ("cshufflerock_4-4_120", "casio/shufflerock", "ShuffleRock", "4/4", 120, 34),
    ("cfoxtrot_4-4_116", "casio/foxtrot", "Foxtrot", "4/4", 116, 34),
    ("ctechno_4-4_135", "casio/techno", "Techno", "4/4", 135, 32),
    ("ctrance1_4-4_138", "casio/trance1", "Trance1", "4/4", 138, 32),
    ("z08beat_4-4_120", "zoom/beat8", "08Beat01", "4/4", 120, 34),
    ("zfunk_4-4_100", "zoom/funk", "FUNK01", "4/4", 100, 36),
    ("zbossa_4-4_130", "zoom/bossa", "BOSSA01", "4/4", 130, 32),
    ("zlatin_4-4_110", "zoom/latin", "LATN01", "4/4", 110, 34),
    ("zhrk_4-4_140", "zoom/hrk", "HRK01", "4/4", 140, 32),
    ("yjazzbasie_4-4_120", "yamaha/jazzbasie", "JazzBasieA", "4/4", 120, 34),
    ("yjazzbossa_4-4_130", "yamaha/jazzbossa", "JazzBossaA", "4/4", 130, 32),
    ("ywestern_4-4_110", "yamaha/western", "WesternMainA", "4/4", 110, 34),
    ("kfunk1_4-4_100", "kara/Kfunk1", "Kfunk1A", "4/4", 100, 36),
    ("kfasttwist_4-4_130", "kara/fasttwist", "fasttwistA", "4/4", 130, 32),
    ("p8beat1_4-4_110", "pflib/8beat1", "8beat1A", "4/4", 110, 34),
    # Fast
    ("cquickstep_4-4_188", "casio/quickstep", "QuickStep", "4/4", 188, 30),
    ("cfastbigband_4-4_210", "casio/fastbigband", "FastBigBand", "4/4", 210, 30),
    ("cswing_4-4_168", "casio/swing", "Swing", "4/4", 168, 30),
    ("zpunk_4-4_190", "zoom/punk", "PUNK01", "4/4", 190, 30),
    ("zdnb_4-4_172", "zoom/dnb", "DnB01", "4/4", 172, 30),
    ("zjazz_4-4_200", "zoom/jazz", "JAZZ01", "4/4", 200, 30),
    ("ymambo_4-4_184", "yamaha/mambo", "MamboMainA", "4/4", 184, 30),
    ("pmetal1_4-4_160", "pflib/metal1", "metal1A", "4/4", 160, 30),
    # 3/4
    ("cjazzwaltz_3-4_150", "casio/jazzwaltz", "JazzWaltz", "3/4", 150, 32),
    ("cpopwaltz_3-4_112", "casio/popwaltz", "PopWaltz", "3/4", 112, 34),
    ("yjazzwaltz_3-4_132", "yamaha/jazzwaltz", "JazzWaltzMainA", "3/4", 132, 34),
    ("zbald34_3-4_84", "zoom/bald34", "BALD05", "3/4", 84, 38),
    ("zrock34_3-4_120", "zoom/rock34", "ROCK28", "3/4", 120, 34),
    # 6/8 written in eighths
    ("c68ballad_6-8_56", "casio/68ballad", "68Ballad", "6/8e", 56, 40),
    ("zblues68_6-8_52", "zoom/blues68", "68BLUS", "6/8e", 52, 42),
    ("zblues34_6-8_60", "zoom/blues34", "BLUS04", "6/8e", 60, 40),
]

# Each piece loads its library file and names the groove that file defines after the file
# (names such as PopBallad or JazzWaltz exist in the standard library as well).
def _key(path):
    return path.replace("/", "_").replace("-", "_")


CUSTOM_GROOVES = {_key(path): f"Use {path}\nGroove {groove}\nDefGroove {_key(path)}" for _, path, groove, *_ in _STYLES}

PIECES = [_p(name, groove, layout, tempo, seconds, custom=_key(path))
          for name, path, groove, layout, tempo, seconds in _STYLES]

PROGRESSIONS = [
    ["C", "Am", "F", "G7"],
    ["Em", "Am", "D7", "G"],
    ["F", "Bb", "C7", "F"],
    ["D", "G", "A7", "D"],
    ["Am", "Dm", "E7", "Am"],
]
