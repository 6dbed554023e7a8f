"""Beat, tempo and meter analysis with the ryvBEAT engine.

    >>> import ryvbeat
    >>> analysis = ryvbeat.analyze(samples, 44100)         # NumPy array
    >>> analysis = ryvbeat.analyze_file("song.flac")       # WAV, AIFF, FLAC, Ogg Vorbis
    >>> analysis.tempo, analysis.time_signature
    >>> mir_eval.beat.evaluate(reference, analysis.beats())

Every analysis runs the engine the way the demonstration application and the
command-line analyser do (the same 512-frame blocks, the same protocol and
error sentences), so the results are those of `ryvbeat analyze`.

Threads: the engine runs without the interpreter lock, so threads analyse in
parallel; one ``Analyzer`` belongs to one stream (calls on it from several
threads are serialised). The engine prints one diagnostic line per meter
estimate on the process's standard output (the C stream, not ``sys.stdout``).

Errors raise ``AnalysisError`` with the engine's or the reader's sentence; a
wrong dtype or shape raises ``TypeError``/``ValueError`` before the engine sees
anything; a signal shorter than 20 seconds gives an ``AnalysisWarning``.
For many files, on one machine or a Dask cluster, see ``ryvbeat.distributed``.
"""

from __future__ import annotations

import os
import warnings
from typing import Any, Dict, List, Optional, Tuple

import numpy as np

from . import _ryvbeat
from ._analysis import Analysis, AnalysisError, AnalysisWarning

__all__ = [
    "Analysis",
    "AnalysisError",
    "AnalysisWarning",
    "Analyzer",
    "analyze",
    "analyze_file",
    "engines",
    "beat_lists",
    "engine_version",
]

__version__ = "3.0.0"

_ACCEPTED_DTYPES = (np.dtype(np.float32), np.dtype(np.float64), np.dtype(np.int16))


def engines() -> List[str]:
    """Names of the engines this build offers ("v3", the application's, first)."""
    return _ryvbeat.engines()


def beat_lists() -> List[str]:
    """Names of the beat lists: "tracked" (each beat with its local tempo) and
    "straight" (an even grid at one tempo)."""
    return _ryvbeat.beat_lists()


def engine_version() -> str:
    """The engine's version text, as the analyser reports it ("3.1.8.211")."""
    return _ryvbeat.engine_version()


def _tempo_range(min_bpm: Optional[float], max_bpm: Optional[float]) -> Tuple[float, float]:
    if (min_bpm is None) != (max_bpm is None):
        raise ValueError("min_bpm and max_bpm go together: give both or neither")
    if min_bpm is None:
        return 0.0, 0.0
    low, high = float(min_bpm), float(max_bpm)
    why = _ryvbeat.tempo_range_error(low, high)
    if why:
        raise ValueError(why)
    return low, high


def _check_name(kind: str, name: Any, names: List[str]) -> str:
    if not isinstance(name, str):
        raise TypeError(f"{kind} must be a name ({', '.join(names)}), not {type(name).__name__}")
    if name not in names:
        raise ValueError(f"unknown {kind} {name!r} (choose from {', '.join(names)})")
    return name


def _sample_rate(sample_rate: Any) -> int:
    if isinstance(sample_rate, bool) or not isinstance(sample_rate, (int, float, np.integer, np.floating)):
        raise TypeError(f"sample_rate must be a number, not {type(sample_rate).__name__}")
    if not np.isfinite(sample_rate):
        raise ValueError("sample_rate must be finite")
    # The analyser hands the engine the file's rate rounded to whole hertz.
    return int(np.floor(float(sample_rate) + 0.5))


def _as_frames(samples: Any, channels: Optional[int] = None) -> np.ndarray:
    """A (frames, channels) view of @samples, copied only when the dtype is not
    in native byte order; raises TypeError/ValueError for what the engine cannot take."""
    if not isinstance(samples, np.ndarray):
        samples = np.asarray(samples)
    dtype = samples.dtype
    if dtype.kind not in "fi" or dtype.newbyteorder("=") not in _ACCEPTED_DTYPES:
        raise TypeError(f"samples must be float32, float64 or int16, not {dtype}")
    if not dtype.isnative:
        samples = samples.astype(dtype.newbyteorder("="))
    if samples.ndim == 1:
        samples = samples[:, np.newaxis]
    elif samples.ndim != 2:
        raise ValueError(f"samples must have the shape (frames,) or (frames, channels), not {samples.shape}")
    if samples.shape[1] < 1:
        raise ValueError("samples have no channels")
    if channels is not None and samples.shape[1] != channels:
        raise ValueError(f"samples have {samples.shape[1]} channels, the analyzer was made for {channels}")
    return samples


def _warn(messages: List[str], stacklevel: int) -> None:
    for message in messages:
        warnings.warn(message, AnalysisWarning, stacklevel=stacklevel + 1)


class Analyzer:
    """Analyses audio that arrives in pieces: a stream, or a decoder of your own.

        analyzer = ryvbeat.Analyzer(48000, 2)
        for block in blocks:          # (frames, 2) arrays of any length
            analyzer.push(block)
        analysis = analyzer.finish()

    The pieces may have any length; the engine always sees the analyser's
    512-frame blocks, so the result equals one ``analyze`` call over the
    whole signal. ``push`` and ``finish`` run without the interpreter lock.
    Raises ``AnalysisError`` at once when the engine refuses the sample rate or
    channel count.
    """

    def __init__(self, sample_rate: float, channels: int, *, engine: str = "v3", beat_list: str = "tracked",
                 min_bpm: Optional[float] = None, max_bpm: Optional[float] = None) -> None:
        rate = _sample_rate(sample_rate)
        if isinstance(channels, bool) or not isinstance(channels, (int, np.integer)):
            raise TypeError(f"channels must be an int, not {type(channels).__name__}")
        if channels < 1:
            raise ValueError("channels must be at least 1")
        self._engine = _check_name("engine", engine, engines())
        self._beat_list = _check_name("beat list", beat_list, beat_lists())
        low, high = _tempo_range(min_bpm, max_bpm)
        self._core = _ryvbeat.StreamAnalyzer(rate, int(channels), self._engine, self._beat_list, low, high)
        if not self._core.started:
            raise AnalysisError(self._core.error)
        self._sample_rate = rate
        self._channels = int(channels)

    @property
    def sample_rate(self) -> int:
        return self._sample_rate

    @property
    def channels(self) -> int:
        return self._channels

    @property
    def frames(self) -> int:
        """Frames pushed so far."""
        return self._core.frames_pushed

    def push(self, block: Any) -> None:
        """Appends a block: (frames,) for one channel or (frames, channels);
        float32, float64 or int16 (int16 scaled by 1/32768, as PCM files are).
        Float32 blocks whose channels each lie contiguous (mono, or
        Fortran-ordered) are read in place; others are converted block by block."""
        if self._core.finished:
            raise ValueError("the analysis is finished; make a new Analyzer for more audio")
        self._core.push(_as_frames(block, self._channels))

    def finish(self) -> Analysis:
        """Ends the stream and returns the analysis. Raises ``AnalysisError``
        when the engine failed; warns with ``AnalysisWarning`` for a signal
        shorter than 20 seconds (the result is still returned)."""
        if self._core.finished:
            raise ValueError("finish() was called already")
        analysis = self._finish()
        _warn(analysis.warnings, stacklevel=2)
        return analysis

    def _finish(self) -> Analysis:
        raw = self._core.finish()
        if raw["error"]:
            raise AnalysisError(raw["error"])
        length = int(raw["length_samples"])
        notes = []
        if length / self._sample_rate < _ryvbeat.MINIMUM_LENGTH_SECONDS:
            notes.append(_ryvbeat.TOO_SHORT_TEXT)
        return Analysis(raw, sample_rate=self._sample_rate, channels=self._channels, length_samples=length,
                        engine=self._engine, beat_list=self._beat_list, warnings=notes)


def analyze(samples: Any, sample_rate: float, *, engine: str = "v3", beat_list: str = "tracked",
            min_bpm: Optional[float] = None, max_bpm: Optional[float] = None) -> Analysis:
    """Analyses a whole signal held in memory.

    ``samples``: a NumPy array (or anything ``numpy.asarray`` takes) of shape
    (frames,) or (frames, channels), float32, float64 or int16.
    ``sample_rate``: in hertz (rounded to whole hertz, as the analyser does).
    ``engine``: "v3" (the application's), "v0", "v4", or any name in ``engines()``.
    ``beat_list``: "tracked" or "straight".
    ``min_bpm``/``max_bpm``: an optional tempo range (30-300 BPM) that the
    first tempo estimate is moved into by factors of 2 (or 3) before tracking.

    Raises TypeError/ValueError for unusable arguments, ``AnalysisError`` when
    the engine fails; warns (``AnalysisWarning``) below 20 seconds.
    """
    frames = _as_frames(samples)
    analyzer = Analyzer(sample_rate, frames.shape[1], engine=engine, beat_list=beat_list,
                        min_bpm=min_bpm, max_bpm=max_bpm)
    analyzer._core.push(frames)
    analysis = analyzer._finish()
    _warn(analysis.warnings, stacklevel=2)
    return analysis


def _file_analysis(raw: Dict[str, Any]) -> Analysis:
    return Analysis(raw, sample_rate=raw["sample_rate"], channels=raw["channels"],
                    length_samples=raw["length_samples"], engine=raw["engine"], beat_list=raw["beat_list"],
                    warnings=raw["warnings"], path=raw["path"], format=raw["format"], cache=raw["cache"])


def _analyze_file_raw(path: Any, engine: str, beat_list: str, min_bpm: Optional[float],
                      max_bpm: Optional[float], cache_dir: Optional[Any], name: str = "") -> Dict[str, Any]:
    """The analyser's result for one file as the compiled core returns it
    (fields of ``Analysis`` plus "json", the analyser's JSON line); a file that
    fails comes back with "error" set. @name, when given, is the file's name
    in the result instead of @path."""
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError(f"path must be a str or os.PathLike, not {type(path).__name__}")
    engine = _check_name("engine", engine, engines())
    beat_list = _check_name("beat list", beat_list, beat_lists())
    low, high = _tempo_range(min_bpm, max_bpm)
    # Bytes, so that names the file system holds but UTF-8 cannot spell still open.
    folder = os.fsencode(cache_dir) if cache_dir is not None else b""
    return _ryvbeat.analyze_file(os.fsencode(path), engine, beat_list, low, high, folder, os.fsencode(name))


def analyze_file(path: Any, *, engine: str = "v3", beat_list: str = "tracked", min_bpm: Optional[float] = None,
                 max_bpm: Optional[float] = None, cache_dir: Optional[Any] = None) -> Analysis:
    """Analyses an audio file exactly as ``ryvbeat analyze`` does.

    WAV, AIFF, FLAC and Ogg Vorbis (and MP3) are recognised by their content,
    not their name, through the analyser's own readers. ``cache_dir`` names
    the analyser's first-pass cache folder (``ryvbeat analyze --cache``): a
    file analysed before is not decoded again. Other arguments as ``analyze``.

    Raises ``AnalysisError`` with the analyser's sentence when the file cannot
    be read or the engine fails; warns (``AnalysisWarning``) for a file shorter
    than 20 seconds or one cut short.
    """
    raw = _analyze_file_raw(path, engine, beat_list, min_bpm, max_bpm, cache_dir)
    if raw["error"]:
        raise AnalysisError(raw["error"], path=raw["path"])
    analysis = _file_analysis(raw)
    _warn(analysis.warnings, stacklevel=2)
    return analysis
