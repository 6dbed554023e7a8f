"""Arrays of every accepted dtype and layout, streaming, argument checks and warnings."""

from __future__ import annotations

import warnings

import numpy as np
import pytest

import ryvbeat
from conftest import PATTERNS
import audio_fixtures as af

RATE = PATTERNS["four"].sample_rate


def same_marks(a: ryvbeat.Analysis, b: ryvbeat.Analysis) -> None:
    np.testing.assert_array_equal(a.positions, b.positions)
    np.testing.assert_array_equal(a.bpm, b.bpm)
    np.testing.assert_array_equal(a.probability, b.probability)
    assert (a.tempo, a.time_signature_index, a.first_downbeat) == (b.tempo, b.time_signature_index,
                                                                   b.first_downbeat)


@pytest.fixture(scope="module")
def stereo(signals) -> np.ndarray:
    return signals["four"]


@pytest.fixture(scope="module")
def reference(stereo) -> ryvbeat.Analysis:
    return ryvbeat.analyze(np.asfortranarray(stereo), RATE)


LAYOUTS = {
    "C order (interleaved)": lambda x: np.ascontiguousarray(x),
    "Fortran order (read in place)": lambda x: np.asfortranarray(x),
    "float64": lambda x: x.astype(np.float64),
    "float64 Fortran": lambda x: np.asfortranarray(x.astype(np.float64)),
    "big-endian float32": lambda x: x.astype(">f4"),
    "every second frame of a doubled array": lambda x: np.repeat(x, 2, axis=0)[::2],
    "channels reversed twice": lambda x: x[:, ::-1][:, ::-1],
    "list of lists": lambda x: x.astype(np.float64).tolist(),
}


@pytest.mark.parametrize("layout", LAYOUTS)
def test_every_layout_gives_the_same_marks(stereo, reference, layout):
    same_marks(ryvbeat.analyze(LAYOUTS[layout](stereo), RATE), reference)


def test_int16_is_scaled_as_pcm_files_are(stereo):
    pcm = af.to_int16(stereo)
    as_float = pcm.astype(np.float32) / 32768.0
    same_marks(ryvbeat.analyze(pcm, RATE), ryvbeat.analyze(as_float, RATE))


def test_mono_shapes_agree(stereo):
    mono = np.ascontiguousarray(stereo[:, 0])
    same_marks(ryvbeat.analyze(mono, RATE), ryvbeat.analyze(mono[:, np.newaxis], RATE))


def test_the_callers_array_is_left_untouched(stereo):
    samples = np.asfortranarray(stereo.copy())
    before = samples.copy()
    ryvbeat.analyze(samples, RATE)
    np.testing.assert_array_equal(samples, before)


@pytest.mark.parametrize("block", [1, 333, 4096])
def test_streaming_in_blocks_equals_one_call(signals, block):
    pattern = PATTERNS["waltz"]
    # Blocks of one frame are many Python calls: a signal just over 20 s keeps that quick.
    mono = signals["waltz"][: int(21 * pattern.sample_rate), 0]
    whole = ryvbeat.analyze(mono, pattern.sample_rate)
    analyzer = ryvbeat.Analyzer(pattern.sample_rate, 1)
    for start in range(0, len(mono), block):
        analyzer.push(mono[start:start + block])
    assert analyzer.frames == len(mono)
    same_marks(analyzer.finish(), whole)


def test_stream_blocks_of_mixed_types_and_layouts(stereo, reference):
    analyzer = ryvbeat.Analyzer(RATE, 2)
    kinds = [np.float32, np.float64]
    for n, start in enumerate(range(0, len(stereo), 10000)):
        block = stereo[start:start + 10000].astype(kinds[n % 2])
        analyzer.push(np.asfortranarray(block) if n % 3 else block)
    same_marks(analyzer.finish(), reference)


@pytest.mark.parametrize("samples, error", [
    (np.zeros(1000, np.int32), TypeError),
    (np.zeros(1000, np.complex64), TypeError),
    (np.zeros(1000, bool), TypeError),
    (np.array(["a", "b"]), TypeError),
    (np.zeros((10, 2, 2), np.float32), ValueError),
    (np.zeros((10, 0), np.float32), ValueError),
    (np.float32(1.0), ValueError),
])
def test_unusable_samples_are_refused_before_the_engine(samples, error):
    with pytest.raises(error):
        ryvbeat.analyze(samples, RATE)


@pytest.mark.parametrize("kwargs, error, message", [
    ({"engine": "v9"}, ValueError, "unknown engine 'v9'"),
    ({"engine": 3}, TypeError, "engine must be a name"),
    ({"beat_list": "wobbly"}, ValueError, "unknown beat list"),
    ({"min_bpm": 60}, ValueError, "give both or neither"),
    ({"min_bpm": 10, "max_bpm": 200}, ValueError, "30"),
    ({"min_bpm": 150, "max_bpm": 100}, ValueError, ""),
])
def test_unusable_options_are_refused(kwargs, error, message):
    with pytest.raises(error, match=message):
        ryvbeat.analyze(np.zeros(RATE, np.float32), RATE, **kwargs)


def test_stream_checks_channels_and_end():
    analyzer = ryvbeat.Analyzer(RATE, 2)
    with pytest.raises(ValueError, match="1 channels"):
        analyzer.push(np.zeros(100, np.float32))
    with pytest.warns(ryvbeat.AnalysisWarning):
        analyzer.finish()
    with pytest.raises(ValueError, match="finished"):
        analyzer.push(np.zeros((100, 2), np.float32))
    with pytest.raises(ValueError):
        analyzer.finish()


# The engine refuses rates of 11024 Hz and lower when it is created.
@pytest.mark.parametrize("rate, channels, code", [(8000, 1, 1000001), (11024, 2, 1000001)])
def test_engine_refusals_raise_its_sentence(rate, channels, code):
    sentence = f"CryvBEAT_If::CreateInstance() failed with error code {code}. "
    with pytest.raises(ryvbeat.AnalysisError) as caught:
        ryvbeat.analyze(np.zeros((rate * 30, channels), np.float32), rate)
    assert str(caught.value) == sentence


def test_a_short_signal_warns_and_still_answers(signals):
    short = signals["waltz"][: 10 * PATTERNS["waltz"].sample_rate]
    with pytest.warns(ryvbeat.AnalysisWarning, match="^Audio file must be longer than 20 seconds!$"):
        analysis = ryvbeat.analyze(short, PATTERNS["waltz"].sample_rate)
    assert analysis.warnings == ["Audio file must be longer than 20 seconds!"]
    assert analysis.to_dict()["status"] == "warning"


def test_a_long_enough_signal_does_not_warn(signals):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        analysis = ryvbeat.analyze(signals["waltz"], PATTERNS["waltz"].sample_rate)
    assert analysis.warnings == []


def test_silence_has_no_beats_and_no_error():
    analysis = ryvbeat.analyze(np.zeros(25 * RATE, np.float32), RATE)
    assert len(analysis) == 0 and analysis.beats().size == 0 and analysis.time_signature is None


def test_result_arrays_are_read_only(reference):
    with pytest.raises(ValueError):
        reference.positions[0] = 1


def test_standard_output_is_left_to_the_caller(capfd):
    # More than one 30 s meter segment: version 3 has a diagnostic line for each, which the
    # command-line analyser prints with --verbose but which must not reach a program's output here.
    signal = af.render(af.Pattern(bpm=120.0, beats_per_bar=4, seconds=65.0, seed=3))
    capfd.readouterr()
    analysis = ryvbeat.analyze(signal, 22050, engine="v3")
    assert len(analysis) > 0
    assert capfd.readouterr().out == ""
