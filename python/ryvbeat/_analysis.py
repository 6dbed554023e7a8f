"""The result of one analysis, and its conversions."""

from __future__ import annotations

import math
import os
from typing import Any, Dict, List, Optional, Sequence

import numpy as np

from . import _ryvbeat


class AnalysisError(RuntimeError):
    """The engine or the file reader failed.

    The message is the product's own sentence: the engine's error text (for
    example "CryvBEAT_If::CreateInstance() failed with error code 5000004. ")
    or why a file cannot be read ("File not found.", "Unsupported file format!").
    ``path`` names the file, when there was one.
    """

    def __init__(self, message: str, path: Optional[str] = None) -> None:
        super().__init__(message)
        self.path = path


class AnalysisWarning(UserWarning):
    """The analysis ran, but its result deserves care (for example "Audio
    file must be longer than 20 seconds!", or a file cut short)."""


def _json_float(value: float) -> Optional[float]:
    """A float as the analyser's JSON writes it (nine significant digits,
    null for NaN and infinity), so dictionaries compare equal to its output."""
    value = float(value)
    if not math.isfinite(value):
        return None
    return float("%.9g" % value)


def _json_fixed(value: float, decimals: int) -> Optional[float]:
    if not math.isfinite(value):
        return None
    return float("%.*f" % (decimals, value))


class Analysis:
    """Tempo, meter and beat marks of one signal.

    The engine hands out *marks* half a beat apart; every array below has one
    entry per mark, in order:

    - ``positions``: sample index from the first analysed sample (int32)
    - ``times``: ``positions / sample_rate`` in seconds (float64)
    - ``bpm``: local tempo at the mark (float32)
    - ``probability``: the tracker's confidence, 1 in the straight list (float32)
    - ``downbeat``: the mark starts a bar (bool)
    - ``on_beat``: the mark is a beat in the analyser's numbering (bool)
    - ``beat_in_bar``: the beat's number in its bar, 0 when no bar was found (int32)

    ``tempo`` is the overall tempo of the tracked list, ``tempo_straight`` that
    of the straight grid and ``initial_tempo`` the first estimate, all in beats
    per minute. ``time_signature_index`` counts marks (eighth notes) per bar,
    0 when no bar period was found; ``time_signature`` is its display text
    ("4/4", "7/8") or None. ``first_downbeat`` is the index of the first mark
    that is a downbeat.
    """

    def __init__(self, raw: Dict[str, Any], *, sample_rate: float, channels: int, length_samples: int,
                 engine: str, beat_list: str, warnings: Sequence[str] = (), path: Optional[str] = None,
                 format: Optional[str] = None, cache: str = "off") -> None:
        self.tempo: float = float(raw["tempo"])
        self.tempo_straight: float = float(raw["tempo_straight"])
        self.initial_tempo: float = float(raw["initial_tempo"])
        self.time_signature_index: int = int(raw["time_signature_index"])
        self.time_signature: Optional[str] = raw["time_signature"]
        self.first_downbeat: int = int(raw["first_downbeat"])
        self.positions: np.ndarray = raw["positions"]
        self.bpm: np.ndarray = raw["bpm"]
        self.probability: np.ndarray = raw["probability"]
        self.downbeat: np.ndarray = raw["downbeat"]
        self.on_beat: np.ndarray = raw["on_beat"]
        self.beat_in_bar: np.ndarray = raw["beat_in_bar"]
        self.sample_rate: float = float(sample_rate)
        self.times: np.ndarray = (self.positions / self.sample_rate if self.sample_rate > 0
                                  else np.zeros(len(self.positions)))
        self.channels: int = int(channels)
        self.length_samples: int = int(length_samples)
        self.engine: str = engine
        self.engine_version: str = raw.get("engine_version") or _ryvbeat.engine_version()
        self.beat_list: str = beat_list
        self.warnings: List[str] = list(warnings)
        self.path: Optional[str] = path
        self.format: Optional[str] = format
        self.cache: str = cache
        for array in (self.positions, self.bpm, self.probability, self.downbeat, self.on_beat,
                      self.beat_in_bar, self.times):
            array.flags.writeable = False

    @property
    def duration(self) -> float:
        """Length of the analysed signal in seconds."""
        return self.length_samples / self.sample_rate if self.sample_rate > 0 else 0.0

    @property
    def tempo_text(self) -> str:
        """The tempo as the application shows it, e.g. "120.0 BPM"."""
        return _ryvbeat.format_tempo(self.tempo)

    def beats(self) -> np.ndarray:
        """Beat times in seconds, the way mir_eval expects them: every second
        mark, in the phase of the first downbeat (marks lie half a beat apart),
        pickup marks before it included."""
        index = np.arange(len(self.positions))
        return self.times[(index - self.first_downbeat) % 2 == 0]

    def downbeats(self) -> np.ndarray:
        """Downbeat times in seconds; empty when no bar period was found."""
        return self.times[self.downbeat]

    def to_dict(self) -> Dict[str, Any]:
        """The analyser's JSON object for this analysis (`ryvbeat analyze
        --format json`, one entry of "files"), with the same fields and
        values; "file" and "format" are None for audio given as an array."""
        marks = []
        for i in range(len(self.positions)):
            beat = int(self.beat_in_bar[i])
            marks.append({
                "index": i,
                "position": int(self.positions[i]),
                "time_s": _json_fixed(float(self.times[i]), 6),
                "bpm": _json_float(self.bpm[i]),
                "probability": _json_float(self.probability[i]),
                "downbeat": bool(self.downbeat[i]),
                "on_beat": bool(self.on_beat[i]),
                "beat_in_bar": beat if beat > 0 else None,
            })
        beats = [_json_fixed(float(t), 6) for t in self.times[self.on_beat]]
        return {
            # Bytes that are not UTF-8 read as U+FFFD, as in the analyser's JSON.
            "file": os.fsencode(self.path).decode("utf-8", "replace") if self.path is not None else None,
            "status": "warning" if self.warnings else "ok",
            "error": None,
            "warnings": list(self.warnings),
            "format": self.format,
            "duration_s": _json_fixed(self.duration, 6),
            "length_samples": self.length_samples,
            "sample_rate": int("%.0f" % self.sample_rate),
            "channels": self.channels,
            "engine": self.engine,
            "engine_version": self.engine_version,
            "tempo_bpm": _json_float(self.tempo),
            "tempo_text": self.tempo_text,
            "tempo_straight_bpm": _json_float(self.tempo_straight),
            "initial_tempo_bpm": _json_float(self.initial_tempo),
            "time_signature_index": self.time_signature_index,
            "time_signature": self.time_signature,
            "first_downbeat": self.first_downbeat,
            "beat_list": self.beat_list,
            "mark_count": len(marks),
            "marks": marks,
            "beat_count": len(beats),
            "beats": beats,
            "cache": self.cache,
        }

    def __len__(self) -> int:
        return len(self.positions)

    def __repr__(self) -> str:
        signature = self.time_signature or "no bar found"
        where = f", {self.path!r}" if self.path else ""
        return f"<Analysis {self.tempo_text}, {signature}, {len(self)} marks{where}>"
