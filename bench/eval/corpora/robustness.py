"""Robustness files: input without a beat, on which a tracker should find no
tempo. Half a minute of digital silence and of white noise (seeded), both
44.1 kHz stereo 16-bit like the musical corpora."""

import os
import wave

import numpy as np

NAME = "robustness"
TITLE = "silence and white noise"
SAMPLE_RATE = 44100
SEED = 20261213
SECONDS = 30.0
# White noise at -20 dBFS RMS, far from clipping (Gaussian peaks stay under 0 dBFS)
NOISE_RMS = 0.1


def _write(path, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(frames.shape[1])
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(np.ascontiguousarray(frames, dtype="<i2").tobytes())


def generate(outdir):
    """Writes the files and returns their descriptions."""
    os.makedirs(os.path.join(outdir, "audio"), exist_ok=True)
    n = int(SECONDS * SAMPLE_RATE)
    rng = np.random.Generator(np.random.PCG64(SEED))
    noise = np.clip(np.round(rng.normal(0.0, NOISE_RMS * 32767, size=(n, 2))), -32768, 32767)
    files = {"silence": np.zeros((n, 2)), "white_noise": noise}
    out = []
    for name, frames in files.items():
        rel = os.path.join("audio", name + ".wav")
        _write(os.path.join(outdir, rel), frames.astype(np.int16))
        out.append({"name": name, "file": rel, "duration_s": SECONDS, "sample_rate": SAMPLE_RATE, "channels": 2})
    return out
