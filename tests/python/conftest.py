"""Shared fixtures: the analyser program to compare with, and generated audio files."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path
from typing import Dict, List

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).parent))
import audio_fixtures as af  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
if "RYVBEAT_PROGRAM" not in os.environ:
    # Run by hand from the checkout: the package and program of ./build.
    sys.path.insert(0, str(ROOT / "build" / "python"))
    os.environ["RYVBEAT_PROGRAM"] = str(ROOT / "build" / "tools" / "ryvbeat" / "ryvbeat")

# Patterns the engine finds a clear tempo in: two meters, two rates, mono and stereo.
PATTERNS = {
    "waltz": af.Pattern(bpm=96.0, beats_per_bar=3, sample_rate=44100, seed=1),
    "four": af.Pattern(bpm=124.0, beats_per_bar=4, channels=2, sample_rate=44100, seed=2),
}


@pytest.fixture(scope="session")
def program() -> str:
    path = os.environ["RYVBEAT_PROGRAM"]
    assert os.access(path, os.X_OK), f"the analyser program is missing: {path}"
    return path


def run_analyser(program: str, paths: List[Path], *extra: str) -> List[Dict]:
    """`ryvbeat analyze --format json` over @paths; the "files" entries in input order. The package's
    default engine is the application's (v3), the analyser's the newest: @extra may name another."""
    done = subprocess.run([program, "analyze", "--format", "json", "--quiet", "--engine", "v3", *extra,
                           *map(str, paths)],
                          capture_output=True, text=True)
    assert done.returncode in (0, 1), done.stderr
    return json.loads(done.stdout)["files"]


@pytest.fixture(scope="session")
def signals() -> Dict[str, np.ndarray]:
    return {name: af.render(p) for name, p in PATTERNS.items()}


@pytest.fixture(scope="session")
def audio_files(tmp_path_factory, signals) -> Dict[str, Path]:
    """One file per container the package must read, from the generated patterns."""
    folder = tmp_path_factory.mktemp("audio")
    files = {}
    waltz, four = signals["waltz"], signals["four"]
    rate_w, rate_f = PATTERNS["waltz"].sample_rate, PATTERNS["four"].sample_rate
    af.write_wav16(folder / "waltz.wav", waltz, rate_w)
    files["wav16"] = folder / "waltz.wav"
    af.write_wav_float(folder / "four-float.wav", four, rate_f)
    files["wav-float"] = folder / "four-float.wav"
    af.write_aiff16(folder / "four.aiff", four, rate_f)
    files["aiff"] = folder / "four.aiff"
    if af.write_flac(folder / "waltz.flac", waltz, rate_w):
        files["flac"] = folder / "waltz.flac"
    if af.write_ogg(folder / "four.ogg", four, rate_f):
        files["ogg"] = folder / "four.ogg"
    return files
