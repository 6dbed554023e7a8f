#!/usr/bin/env python3
"""Generates the evaluation corpus: accompaniment MIDI from `mma`, audio from
`fluidsynth` with a General MIDI soundfont, and ground truth (beat times with
their position in the bar, downbeats, meter, tempo) read from the MIDI tempo
map. The renderer's start offset is measured on a click rendered the same way
and added to every ground-truth time.

    make_corpus.py OUTDIR [--jobs N] [--only NAME...]

Writes OUTDIR/audio/NAME.wav, OUTDIR/midi/NAME.{mma,mid} and OUTDIR/corpus.json.
Pieces whose audio and truth (OUTDIR/audio/NAME.json) already exist with the
same description are kept.
"""

import argparse
import concurrent.futures
import hashlib
import json
import math
import os
import subprocess
import sys
import wave

import mido
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pieces import CUSTOM_GROOVES, PIECES, PROGRESSIONS  # noqa: E402

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SAMPLE_RATE = 44100
GAIN = 0.5
# Cut a pickup this long before the attack of its first beat, so the attack
# stays whole; the fade keeps the cut through sustained notes from clicking.
PICKUP_MARGIN_S = 0.010
PICKUP_FADE_S = 0.005
# An onset is the first sample above this fraction of the file's peak.
ONSET_FRACTION = 0.02
MAX_SECONDS = 60.0
GENERATOR_VERSION = 3


def render(mid_path, wav_path):
    subprocess.run(["fluidsynth", "-ni", "-q", "-F", wav_path, "-r", str(SAMPLE_RATE),
                    "-g", str(GAIN), SOUNDFONT, mid_path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, "fluidsynth renders 16-bit"
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels()), w.getframerate()


def write_wav(path, frames, rate):
    with wave.open(path, "wb") as w:
        w.setnchannels(frames.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(np.ascontiguousarray(frames, dtype="<i2").tobytes())


def first_onset_s(frames, rate):
    mono = np.abs(frames.astype(np.float64)).max(axis=1)
    peak = mono.max()
    if peak <= 0:
        return None
    return int(np.argmax(mono > ONSET_FRACTION * peak)) / rate


def measure_render_offset(workdir):
    """Renders one wood-block hit at exactly 1 s and returns how much later
    the renderer puts it into the audio (seconds)."""
    tpq, hit_s = 480, 1.0
    mid = mido.MidiFile(ticks_per_beat=tpq)
    tr = mido.MidiTrack()
    mid.tracks.append(tr)
    tr.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    tr.append(mido.Message("note_on", channel=9, note=76, velocity=120, time=int(hit_s * 2 * tpq)))
    tr.append(mido.Message("note_off", channel=9, note=76, velocity=0, time=tpq))
    path = os.path.join(workdir, "calibration.mid")
    mid.save(path)
    wav = os.path.join(workdir, "calibration.wav")
    render(path, wav)
    frames, rate = read_wav(wav)
    return first_onset_s(frames, rate) - hit_s


class TempoMap:
    def __init__(self, mid):
        self.tpq = mid.ticks_per_beat
        events = []
        for track in mid.tracks:
            tick = 0
            for msg in track:
                tick += msg.time
                if msg.type == "set_tempo":
                    events.append((tick, msg.tempo))
        events.sort()
        if not events or events[0][0] != 0:
            events.insert(0, (0, 500000))
        # (tick, seconds at that tick, microseconds per quarter from there)
        self.points = []
        seconds, last_tick, last_tempo = 0.0, 0, events[0][1]
        for tick, tempo in events:
            seconds += (tick - last_tick) * last_tempo / 1e6 / self.tpq
            self.points.append((tick, seconds, tempo))
            last_tick, last_tempo = tick, tempo

    def seconds(self, tick):
        base = self.points[0]
        for p in self.points:
            if p[0] <= tick:
                base = p
        return base[1] + (tick - base[0]) * base[2] / 1e6 / self.tpq


def first_note_s(mid, tempo_map):
    first = None
    for track in mid.tracks:
        tick = 0
        for msg in track:
            tick += msg.time
            if msg.type == "note_on" and msg.velocity > 0:
                first = tick if first is None else min(first, tick)
                break
    return tempo_map.seconds(first)


def mma_source(piece, index):
    n_bars = math.ceil(piece.seconds * piece.tempo / 60.0 / piece.bpb)
    changes = {bar: (tempo, ramp) for bar, tempo, ramp in piece.changes}
    # Bars before a tempo change run at the old tempo, so stretch or shrink
    # the bar count to keep the length near the target.
    if piece.changes:
        bar, tempo, _ = piece.changes[0]
        rest_s = piece.seconds - (bar - 1) * piece.bpb * 60.0 / piece.tempo
        n_bars = (bar - 1) + max(1, math.ceil(rest_s * tempo / 60.0 / piece.bpb))
    if piece.pickup:
        n_bars += 1  # the first bar is cut down to its last beats
    lines = [f"// {piece.name}"]
    if piece.custom:
        lines.append(CUSTOM_GROOVES[piece.custom])
        groove = piece.custom
    else:
        groove = piece.groove
    lines.append(f"Tempo {piece.tempo * piece.unit:g}")
    lines.append(f"Groove {groove}")
    prog = PROGRESSIONS[index % len(PROGRESSIONS)]
    for bar in range(1, n_bars + 1):
        if bar in changes:
            tempo, ramp = changes[bar]
            ramp_q = ramp * piece.unit
            lines.append(f"Tempo {tempo * piece.unit:g}" + (f" {ramp_q:g}" if ramp else ""))
        lines.append(f"{bar} {prog[(bar - 1) % len(prog)]}")
    return "\n".join(lines) + "\n", n_bars


def describe(piece, index):
    text = json.dumps([GENERATOR_VERSION, piece.__dict__, index, SAMPLE_RATE, GAIN], sort_keys=True)
    return hashlib.sha1(text.encode()).hexdigest()


def make_piece(piece, index, outdir, render_offset):
    key = describe(piece, index)
    wav_path = os.path.join(outdir, "audio", piece.name + ".wav")
    truth_path = os.path.join(outdir, "audio", piece.name + ".json")
    if os.path.exists(wav_path) and os.path.exists(truth_path):
        with open(truth_path) as f:
            cached = json.load(f)
        if cached.get("key") == key:
            return cached
    mma_path = os.path.join(outdir, "midi", piece.name + ".mma")
    mid_path = os.path.join(outdir, "midi", piece.name + ".mid")
    text, n_bars = mma_source(piece, index)
    with open(mma_path, "w") as f:
        f.write(text)
    subprocess.run(["mma", "-f", mid_path, mma_path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mid = mido.MidiFile(mid_path)
    tmap = TempoMap(mid)
    raw_wav = wav_path + ".raw.wav"
    render(mid_path, raw_wav)
    frames, rate = read_wav(raw_wav)
    os.remove(raw_wav)

    # Check the offset on this file too: the first note's attack.
    note_s = first_note_s(mid, tmap)
    onset_s = first_onset_s(frames, rate)
    onset_check_s = (onset_s - note_s) if onset_s is not None else None

    beat_ticks = [k * piece.unit * tmap.tpq for k in range(n_bars * piece.bpb)]
    beats = [tmap.seconds(t) + render_offset for t in beat_ticks]
    positions = [k % piece.bpb + 1 for k in range(len(beats))]

    start_s = 0.0
    if piece.pickup:
        first = piece.bpb - piece.pickup
        start_s = max(0.0, beats[first] - PICKUP_MARGIN_S)
        start = int(round(start_s * rate))
        frames = frames[start:].copy()
        fade = min(len(frames), int(PICKUP_FADE_S * rate))
        frames[:fade] = (frames[:fade] * np.linspace(0, 1, fade)[:, None]).astype(np.int16)
        start_s = start / rate
        beats, positions = beats[first:], positions[first:]
    beats = [b - start_s for b in beats]
    # Long release tails may push a piece past the corpus' longest length.
    frames = frames[:int(MAX_SECONDS * rate)]
    keep = [i for i, b in enumerate(beats) if b < len(frames) / rate]
    beats, positions = [beats[i] for i in keep], [positions[i] for i in keep]
    write_wav(wav_path, frames, rate)
    duration = len(frames) / rate

    ibi = np.diff(beats)
    truth = {
        "key": key,
        "name": piece.name,
        "file": os.path.relpath(wav_path, outdir),
        "style": piece.custom or piece.groove,
        "meter": piece.meter,
        "beats_per_bar": piece.bpb,
        "tempo_start_bpm": piece.tempo,
        "tempo_bpm": float(60.0 / np.median(ibi)),
        "tempo_changes": bool(piece.changes),
        "pickup_beats": piece.pickup,
        "duration_s": duration,
        "sample_rate": rate,
        "channels": int(frames.shape[1]),
        "render_offset_s": render_offset,
        "first_note_offset_s": onset_check_s,
        "beats": [round(b, 6) for b in beats],
        "beat_positions": positions,
        "downbeats": [round(b, 6) for b, p in zip(beats, positions) if p == 1],
    }
    with open(truth_path, "w") as f:
        json.dump(truth, f)
    return truth


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("outdir")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--only", nargs="*")
    args = ap.parse_args()
    for sub in ("audio", "midi"):
        os.makedirs(os.path.join(args.outdir, sub), exist_ok=True)
    manifest_path = os.path.join(args.outdir, "corpus.json")

    offset = measure_render_offset(os.path.join(args.outdir, "midi"))
    print(f"corpus: renderer start offset {offset * 1000:.2f} ms (measured on a click)", file=sys.stderr)
    wanted = [(i, p) for i, p in enumerate(PIECES) if not args.only or p.name in args.only]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(make_piece, p, i, args.outdir, offset): p for i, p in wanted}
        for n, fut in enumerate(concurrent.futures.as_completed(futures), 1):
            piece = futures[fut]
            results[piece.name] = fut.result()
            r = results[piece.name]
            check = r["first_note_offset_s"]
            print(f"corpus: [{n}/{len(wanted)}] {piece.name}: {r['duration_s']:.1f} s, {len(r['beats'])} beats"
                  + (f", first-note onset {check * 1000:+.1f} ms" if check is not None else ""), file=sys.stderr)
    pieces = [results[p.name] for _, p in wanted]
    for p in pieces:
        if not 30.0 <= p["duration_s"] <= MAX_SECONDS:
            print(f"corpus: warning: {p['name']} lasts {p['duration_s']:.1f} s", file=sys.stderr)
    with open(manifest_path, "w") as f:
        json.dump({"render_offset_s": offset, "sample_rate": SAMPLE_RATE, "soundfont": SOUNDFONT,
                   "pieces": pieces}, f, indent=1)
    print(f"corpus: {len(pieces)} pieces in {args.outdir}", file=sys.stderr)


if __name__ == "__main__":
    main()
