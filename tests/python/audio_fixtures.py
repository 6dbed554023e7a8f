"""Short synthetic drum patterns for the package's tests, written as audio files.

Each pattern is a kick on the first beat of a bar, a snare on the other beats
and a hi-hat on every eighth note, at a fixed tempo and meter with a little
seeded noise, so the engine finds a clear tempo and bar in a few seconds of
work. Everything is made here with NumPy; nothing is downloaded or stored.
"""

from __future__ import annotations

import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import aifc  # the standard library's AIFF writer (deprecated, still there in 3.11)
import shutil
import struct
import subprocess
import wave
from dataclasses import dataclass
from pathlib import Path

import numpy as np


@dataclass(frozen=True)
class Pattern:
    bpm: float
    beats_per_bar: int
    seconds: float = 24.0
    sample_rate: int = 22050
    channels: int = 1
    seed: int = 0


def _hit(rate: int, seconds: float, freq: float, decay: float, noise: float, rng: np.random.Generator) -> np.ndarray:
    t = np.arange(int(rate * seconds)) / rate
    tone = np.sin(2 * np.pi * freq * t) * (1 - noise)
    return (tone + noise * rng.uniform(-1, 1, t.size)) * np.exp(-t / decay)


def render(pattern: Pattern) -> np.ndarray:
    """float32 samples of shape (frames, channels), peak about 0.8."""
    rng = np.random.default_rng(pattern.seed)
    rate = pattern.sample_rate
    frames = int(pattern.seconds * rate)
    mono = np.zeros(frames)
    kick = _hit(rate, 0.25, 60.0, 0.06, 0.05, rng)
    snare = _hit(rate, 0.2, 200.0, 0.05, 0.7, rng)
    hat = _hit(rate, 0.05, 8000.0, 0.01, 1.0, rng) * 0.3
    eighth = 30.0 / pattern.bpm
    n = 0
    while n * eighth * rate < frames:
        start = int(round(n * eighth * rate))
        beat, offbeat = divmod(n, 2)
        sounds = [hat]
        if not offbeat:
            sounds.append(kick if beat % pattern.beats_per_bar == 0 else snare)
        for sound in sounds:
            end = min(frames, start + sound.size)
            mono[start:end] += sound[: end - start]
        n += 1
    mono += rng.normal(0, 0.003, frames)
    mono *= 0.8 / np.max(np.abs(mono))
    gains = np.linspace(1.0, 0.7, pattern.channels)
    return (mono[:, np.newaxis] * gains[np.newaxis, :]).astype(np.float32)


def to_int16(samples: np.ndarray) -> np.ndarray:
    return np.clip(np.round(samples * 32768.0), -32768, 32767).astype(np.int16)


def write_wav16(path: Path, samples: np.ndarray, rate: int) -> np.ndarray:
    """Writes 16-bit PCM; returns the int16 samples written."""
    pcm = to_int16(samples)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(pcm.shape[1])
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(pcm.astype("<i2").tobytes())
    return pcm


def write_wav_float(path: Path, samples: np.ndarray, rate: int) -> None:
    """Writes 32-bit float WAV (format tag 3), which the wave module cannot."""
    data = samples.astype("<f4").tobytes()
    channels = samples.shape[1]
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * channels * 4, channels * 4, 32)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        out.write(b"data" + struct.pack("<I", len(data)) + data)


def write_aiff16(path: Path, samples: np.ndarray, rate: int) -> None:
    pcm = to_int16(samples)
    with aifc.open(str(path), "wb") as out:
        out.aiff()
        out.setnchannels(pcm.shape[1])
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(pcm.astype(">i2").tobytes())


def write_flac(path: Path, samples: np.ndarray, rate: int) -> bool:
    """FLAC through the flac command-line encoder; False when it is missing."""
    if shutil.which("flac") is None:
        return False
    source = path.with_suffix(".source.wav")
    write_wav16(source, samples, rate)
    subprocess.run(["flac", "-s", "-f", "-o", str(path), str(source)], check=True)
    source.unlink()
    return True


def write_ogg(path: Path, samples: np.ndarray, rate: int) -> bool:
    """Ogg Vorbis through oggenc; False when it is missing."""
    if shutil.which("oggenc") is None:
        return False
    source = path.with_suffix(".source.wav")
    write_wav16(source, samples, rate)
    subprocess.run(["oggenc", "-Q", "-q", "4", "-o", str(path), str(source)], check=True)
    source.unlink()
    return True
