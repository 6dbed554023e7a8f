"""Files analysed by the package give exactly what `ryvbeat analyze --format json` gives."""

from __future__ import annotations

import json
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

import ryvbeat
from conftest import PATTERNS, run_analyser
import audio_fixtures as af


@pytest.mark.parametrize("engine", ryvbeat.engines())
def test_every_container_matches_the_analyser(program, audio_files, engine):
    kinds = sorted(audio_files)
    expected = run_analyser(program, [audio_files[k] for k in kinds], "--engine", engine)
    for kind, cli in zip(kinds, expected):
        analysis = ryvbeat.analyze_file(audio_files[kind], engine=engine)
        assert cli["status"] == "ok", (kind, cli["error"])
        assert analysis.to_dict() == cli, kind
        assert len(analysis) > 20, kind


@pytest.mark.parametrize("options, flags", [
    ({"beat_list": "straight"}, ["--list", "straight"]),
    ({"min_bpm": 140, "max_bpm": 280}, ["--min-bpm", "140", "--max-bpm", "280"]),
])
def test_options_match_the_analyser(program, audio_files, options, flags):
    cli = run_analyser(program, [audio_files["wav16"]], *flags)[0]
    assert ryvbeat.analyze_file(audio_files["wav16"], **options).to_dict() == cli


def test_the_analysers_json_line_is_handed_through(audio_files):
    raw = ryvbeat._analyze_file_raw(audio_files["aiff"], "v3", "tracked", None, None, None)
    analysis = ryvbeat._file_analysis(raw)
    assert json.loads(raw["json"]) == analysis.to_dict()


def test_an_array_gives_the_files_beats(audio_files):
    """The same samples give the same marks from memory as from the file."""
    pattern = PATTERNS["waltz"]
    pcm = af.to_int16(af.render(pattern))
    from_file = ryvbeat.analyze_file(audio_files["wav16"])
    from_array = ryvbeat.analyze(pcm, pattern.sample_rate)
    np.testing.assert_array_equal(from_array.positions, from_file.positions)
    np.testing.assert_array_equal(from_array.bpm, from_file.bpm)
    np.testing.assert_array_equal(from_array.probability, from_file.probability)
    as_dict, file_dict = from_array.to_dict(), from_file.to_dict()
    for key in ("file", "format"):
        as_dict.pop(key), file_dict.pop(key)
    assert as_dict == file_dict


def test_results_describe_the_signal(audio_files):
    analysis = ryvbeat.analyze_file(audio_files["wav16"])
    assert abs(analysis.tempo - PATTERNS["waltz"].bpm) < 2.0
    assert analysis.sample_rate == PATTERNS["waltz"].sample_rate
    assert analysis.format == "WAV file"
    # Marks lie half a beat apart; mir_eval's beats are every second one.
    beats = analysis.beats()
    assert abs(np.median(np.diff(beats)) - 60.0 / PATTERNS["waltz"].bpm) < 0.02
    assert analysis.time_signature is not None
    assert len(analysis.downbeats()) > 0
    assert np.isin(analysis.downbeats(), beats).all()


def test_unreadable_files_raise_the_analysers_sentence(tmp_path, program):
    missing = tmp_path / "missing.wav"
    text = tmp_path / "notes.wav"
    text.write_text("not audio at all\n" * 100)
    for path in (missing, text):
        cli = run_analyser(program, [path])[0]
        with pytest.raises(ryvbeat.AnalysisError) as caught:
            ryvbeat.analyze_file(path)
        assert str(caught.value) == cli["error"]
        assert caught.value.path == str(path)
    with pytest.raises(ryvbeat.AnalysisError, match="^File not found.$"):
        ryvbeat.analyze_file(missing)


def test_a_short_file_warns_as_the_analyser_does(tmp_path, program):
    short = af.Pattern(bpm=120.0, beats_per_bar=4, seconds=8.0)
    path = tmp_path / "short.wav"
    af.write_wav16(path, af.render(short), short.sample_rate)
    cli = run_analyser(program, [path])[0]
    with pytest.warns(ryvbeat.AnalysisWarning, match="Audio file must be longer than 20 seconds!"):
        analysis = ryvbeat.analyze_file(path)
    assert analysis.to_dict() == cli
    assert cli["status"] == "warning"


def test_a_name_that_is_not_utf8_still_opens(tmp_path, program, signals):
    """File names are bytes; Python hands undecodable ones over with surrogate escapes."""
    folder = os.fsencode(tmp_path)
    raw_name = os.path.join(folder, b"caf\xe9.wav")
    pattern = PATTERNS["four"]
    af.write_wav16(Path(os.fsdecode(raw_name)), signals["four"], pattern.sample_rate)
    done = subprocess.run([os.fsencode(program), b"analyze", b"--format", b"json", b"--quiet", b"--engine", b"v3", raw_name],
                          capture_output=True, check=True)
    cli = json.loads(done.stdout)["files"][0]
    analysis = ryvbeat.analyze_file(os.fsdecode(raw_name))
    assert analysis.path == os.fsdecode(raw_name)
    assert analysis.to_dict() == cli
