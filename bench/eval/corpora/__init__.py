"""The evaluation corpora, by name. A corpus module names its pieces, grooves,
soundfont and random seed (or generates its files itself through `generate`);
the checksums of its files are stored beside it in NAME.sha256, so a render
that changes is noticed."""

from . import (gm_arranger, gm_csound, gm_drift, gm_grooves, gm_harmony, gm_jitter, gm_library, gm_nodrums, gm_tempi,
               groove_lab, robustness)

CORPORA = {m.NAME: m for m in (gm_grooves, gm_drift, groove_lab, robustness, gm_csound, gm_jitter, gm_tempi,
                                gm_harmony, gm_nodrums, gm_library, gm_arranger)}
# The corpora with ground truth, scored for accuracy; the others are robustness input.
# gm-grooves and gm-drift (the same pieces drifting in tempo, other timbres) are the
# ones engines are tuned on; groove-lab is kept apart for reporting. gm-csound (a third
# render of gm-drift's pieces), gm-jitter (gm-grooves' pieces with every note's timing
# jittered), gm-tempi (gm-grooves' pieces a fifth slower and faster), gm-harmony (gm-grooves'
# pieces with chords held two bars, and two chords a bar), gm-nodrums (gm-grooves' pieces
# without their drum kit), gm-library (library styles no other corpus plays) and gm-arranger
# (the styles of mma's add-on libraries) are development checks, scored by `bench.sh --checks` with our engine alone, not by its
# accuracy run.
MUSICAL = [gm_grooves.NAME, gm_drift.NAME, groove_lab.NAME]
# The development check renders, scored by `./bench.sh --checks` with our engine alone.
CHECKS = [gm_csound.NAME, gm_jitter.NAME, gm_tempi.NAME, gm_harmony.NAME, gm_nodrums.NAME, gm_library.NAME,
          gm_arranger.NAME]
