"""The evaluation corpora, by name. A corpus module names its pieces, grooves,
soundfont and random seed (or generates its files itself through `generate`);
the checksums of its files are stored beside it in NAME.sha256, so a render
that changes is noticed."""

from . import gm_grooves, robustness

CORPORA = {m.NAME: m for m in (gm_grooves, robustness)}
# The corpora with ground truth, scored for accuracy; the others are robustness input.
MUSICAL = [gm_grooves.NAME]
