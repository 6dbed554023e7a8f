#!/usr/bin/env python3
"""Generates one evaluation corpus: accompaniment MIDI from `mma`, audio from
`fluidsynth` with a General MIDI soundfont, and ground truth (beat times with
their position in the bar, downbeats, meter, tempo) read from the MIDI tempo
map. The renderer's start offset is measured on a click rendered the same way
and added to every ground-truth time.

    make_corpus.py CORPUS OUTDIR [--jobs N] [--only NAME...] [--update-checksums]

CORPUS names a module of corpora/. Writes OUTDIR/audio/NAME.wav and NAME.json
(truth), OUTDIR/midi/NAME.{mma,mid}, OUTDIR/corpus.json and
OUTDIR/checksums.json. Every file is rendered anew and must match the
checksums stored in corpora/CORPUS.sha256: the renders are deterministic
(seeded humanisation, fixed renderer settings), so a changed checksum means a
changed tool or corpus and is reported as such. --update-checksums stores the
new ones.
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

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from corpora import CORPORA  # noqa: E402
# Cut a pickup this long before the attack of its first beat, so the attack
# stays whole; the fade keeps the cut through sustained notes from clicking.
PICKUP_MARGIN_S = 0.010
PICKUP_FADE_S = 0.005
# An onset is the first sample above this fraction of the file's peak.
ONSET_FRACTION = 0.02
MAX_SECONDS = 60.0
GENERATOR_VERSION = 4
# fluidsynth's settings, pinned so that neither a user's configuration file
# (-f /dev/null skips ~/.fluidsynth) nor a changed default moves a render: the
# player clocked by samples, not the system clock; one synthesis thread; all
# samples loaded up front; 16-bit little-endian WAV (its dither table is fixed
# within the process).
FLUIDSYNTH_SETTINGS = ["-f", "/dev/null", "-o", "player.timing-source=sample", "-o", "synth.cpu-cores=1",
                       "-o", "synth.dynamic-sample-loading=0"]
FLUIDSYNTH_OUTPUT = ["-T", "wav", "-O", "s16", "-E", "little"]
# The effects of a corpus that names none: reverb and chorus on at fluidsynth's
# defaults (both deterministic). A corpus may set EFFECTS, a list of
# "setting=value" strings, to render through another room.
DEFAULT_EFFECTS = ["synth.reverb.active=1", "synth.chorus.active=1"]
# A note's random shift is cut at this many standard deviations: a rare draw
# of the normal distribution would move it further than any player would.
JITTER_LIMIT_SIGMAS = 2.5
# A tempo drift moves in segments of one of these lengths (bars, a seeded
# choice), each a linear ramp: slow enough to be rubato, not a tempo change.
DRIFT_SEGMENT_BARS = (2, 3, 4)
# Names the drift's random stream among a piece's seeded generators.
DRIFT_STREAM = 7
# The grid of a file rendered at one constant tempo (see flat_tempo_copy):
# 120 BPM at 960 ticks per quarter, a tick of 0.52 ms.
FLAT_TEMPO = 500000
FLAT_TICKS_PER_QUARTER = 960


def effects(corpus):
    return getattr(corpus, "EFFECTS", DEFAULT_EFFECTS)


def render(corpus, mid_path, wav_path):
    # A corpus may add synthesiser settings of its own (SYNTH_SETTINGS, "setting=value" strings).
    settings = effects(corpus) + getattr(corpus, "SYNTH_SETTINGS", [])
    options = [arg for setting in settings for arg in ("-o", setting)]
    subprocess.run(["fluidsynth", "-ni", "-q", *FLUIDSYNTH_SETTINGS, *options, *FLUIDSYNTH_OUTPUT, "-F", wav_path,
                    "-r", str(corpus.SAMPLE_RATE), "-g", str(corpus.GAIN), corpus.SOUNDFONT, mid_path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_mma(mma_path, mid_path):
    """mma writes its input file name and credits into the MIDI file, and
    seeds nothing by itself (the source's RndSeed does): run it in the file's
    folder without credits and with a fixed hash seed, so the MIDI bytes do not
    depend on where the corpus lives."""
    env = dict(os.environ, PYTHONHASHSEED="0")
    subprocess.run(["mma", "-xNOCREDIT", "-f", os.path.basename(mid_path), os.path.basename(mma_path)],
                   check=True, cwd=os.path.dirname(mma_path), env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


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


def measure_render_offset(corpus, workdir):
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
    render(corpus, path, wav)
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

    def ticks_per_second(self, tick):
        base = self.points[0]
        for p in self.points:
            if p[0] <= tick:
                base = p
        return self.tpq * 1e6 / base[2]

    def seconds(self, tick):
        base = self.points[0]
        for p in self.points:
            if p[0] <= tick:
                base = p
        return base[1] + (tick - base[0]) * base[2] / 1e6 / self.tpq


def has_tempo_changes(tempo_map):
    return any(tick > 0 for tick, _, _ in tempo_map.points)


def flat_tempo_copy(mid, tempo_map):
    """The same performance at one constant tempo: every event at its time in
    seconds on the grid of FLAT_TEMPO and FLAT_TICKS_PER_QUARTER (0.52 ms).
    fluidsynth's player starts counting anew from its current block at every
    tempo change, so a file with a tempo event per beat (ramps, drift) drifts
    ahead of its own tempo map by about a millisecond per change (100 ms after
    80 changes at 44.1 kHz). The truth comes from the tempo map; the renderer
    gets this."""
    flat = mido.MidiFile(type=mid.type, ticks_per_beat=FLAT_TICKS_PER_QUARTER)
    ticks_per_second = FLAT_TICKS_PER_QUARTER * 1e6 / FLAT_TEMPO
    for index, track in enumerate(mid.tracks):
        out = mido.MidiTrack()
        if index == 0:
            out.append(mido.MetaMessage("set_tempo", tempo=FLAT_TEMPO, time=0))
        tick, last = 0, 0
        for msg in track:
            tick += msg.time
            if msg.type == "set_tempo":
                continue
            at = int(round(tempo_map.seconds(tick) * ticks_per_second))
            out.append(msg.copy(time=at - last))
            last = at
        flat.tracks.append(out)
    return flat


DRUM_CHANNEL = 9  # General MIDI channel 10, counted from 0


def without_drums(mid):
    """Drops every note of the drum channel, keeping the time of every other
    event. Returns the number of notes dropped."""
    dropped = 0
    for track in mid.tracks:
        kept, carried = [], 0
        for msg in track:
            if msg.type in ("note_on", "note_off") and msg.channel == DRUM_CHANNEL:
                carried += msg.time
                dropped += msg.type == "note_on" and msg.velocity > 0
                continue
            kept.append(msg.copy(time=msg.time + carried))
            carried = 0
        track[:] = kept
    return dropped


def jitter_notes(mid, tempo_map, sigma_s, seed):
    """Moves every note (its start and its end together) by a seeded random
    time drawn from a normal distribution of standard deviation sigma_s, cut
    at JITTER_LIMIT_SIGMAS: players are never exactly on the grid, while the
    truth stays the tempo map. Returns the number of notes moved."""
    rng = np.random.default_rng(seed)
    moved = 0
    for track in mid.tracks:
        tick, events = 0, []
        for msg in track:
            tick += msg.time
            events.append([tick, msg])
        open_shift = {}  # (channel, note) -> shifts of the notes sounding, oldest first
        for ev in events:
            msg = ev[1]
            if msg.type == "note_on" and msg.velocity > 0:
                shift_s = float(np.clip(rng.normal(0.0, sigma_s), -JITTER_LIMIT_SIGMAS * sigma_s,
                                        JITTER_LIMIT_SIGMAS * sigma_s))
                # Seconds to ticks at the tempo where the note starts
                ticks_per_s = tempo_map.ticks_per_second(ev[0])
                shift = int(round(shift_s * ticks_per_s))
                open_shift.setdefault((msg.channel, msg.note), []).append(shift)
                ev[0] = max(0, ev[0] + shift)
                moved += 1
            elif msg.type == "note_off" or (msg.type == "note_on" and msg.velocity == 0):
                shifts = open_shift.get((msg.channel, msg.note))
                if shifts:
                    ev[0] = max(0, ev[0] + shifts.pop(0))
        # A note's end moves with its start, so it keeps its length; the
        # stable sort keeps the order of the events that land on one tick.
        events.sort(key=lambda e: e[0])
        track.clear()
        last = 0
        for tick, msg in events:
            track.append(msg.copy(time=tick - last))
            last = tick
    return moved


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


def tempo_drift(corpus, piece, index, n_bars):
    """A slow seeded drift of the tempo, as a band that is not clicked to a
    grid plays: segments of DRIFT_SEGMENT_BARS bars, each ramping linearly
    to the written tempo (or the tempo of the last change) moved by a uniform
    draw within +-drift_pct percent. A segment never runs into a tempo change
    nor starts inside its ramp, so the written changes stay as they are.
    Returns {bar: (musical tempo, ramp length in musical beats)}."""
    # Its own generator, apart from mma's and from the note jitter's.
    rng = np.random.default_rng([corpus.SEED, index, DRIFT_STREAM])
    change_bars = sorted(bar for bar, _, _ in piece.changes)
    drifts, bar = {}, 1
    while bar <= n_bars:
        length = int(rng.choice(DRIFT_SEGMENT_BARS))
        nominal, busy_until = piece.tempo, 0
        for change_bar, tempo, ramp in piece.changes:
            if change_bar <= bar:
                nominal = tempo
                busy_until = change_bar + math.ceil(ramp / piece.bpb)
        following = [b for b in change_bars if b > bar]
        end = min(bar + length, following[0] if following else n_bars + 1, n_bars + 1)
        shift = rng.uniform(-piece.drift_pct, piece.drift_pct) / 100.0
        if bar >= busy_until and bar not in change_bars and end > bar:
            drifts[bar] = (nominal * (1.0 + shift), (end - bar) * piece.bpb)
        bar = max(end, bar + 1)
    return drifts


def mma_source(corpus, piece, index):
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
    # Each piece its own seed, so a piece renders the same whichever others are made with it.
    lines = [f"// {piece.name}", f"RndSeed {corpus.SEED + index}"]
    if piece.custom:
        lines.append(corpus.CUSTOM_GROOVES[piece.custom])
        groove = piece.custom
    else:
        groove = piece.groove
    lines.append(f"Tempo {piece.tempo * piece.unit:g}")
    lines.append(f"Groove {groove}")
    prog = corpus.PROGRESSIONS[index % len(corpus.PROGRESSIONS)]
    drifts = tempo_drift(corpus, piece, index, n_bars) if piece.drift_pct else {}
    for bar in range(1, n_bars + 1):
        if bar in changes:
            tempo, ramp = changes[bar]
            ramp_q = ramp * piece.unit
            lines.append(f"Tempo {tempo * piece.unit:g}" + (f" {ramp_q:g}" if ramp else ""))
        elif bar in drifts:
            tempo, ramp = drifts[bar]
            lines.append(f"Tempo {tempo * piece.unit:.0f} {ramp * piece.unit:g}")
        lines.append(f"{bar} {chords_of_bar(piece, prog, bar)}")
    return "\n".join(lines) + "\n", n_bars


def chords_of_bar(piece, prog, bar):
    """The chords of bar `bar` (from 1) as mma reads them: the progression's
    next chord, or under a slow harmony every chord for two bars, or under a
    fast one two chords a bar (mma spreads them evenly over the bar's beats)."""
    if piece.harmony == "slow":
        return prog[(bar - 1) // 2 % len(prog)]
    if piece.harmony == "fast":
        if piece.bpb not in (2, 4) or piece.time % 2:
            raise ValueError(f"{piece.name}: two chords a bar need a bar of two or four beats")
        first = 2 * (bar - 1)
        return f"{prog[first % len(prog)]} {prog[(first + 1) % len(prog)]}"
    if piece.harmony:
        raise ValueError(f"{piece.name}: unknown harmony {piece.harmony!r}")
    return prog[(bar - 1) % len(prog)]


def describe(corpus, piece, index):
    fields = dict(piece.__dict__)
    # What a corpus leaves at its default stays out, so the keys of the older corpora do not change.
    for default_zero in ("jitter_ms", "drift_pct", "harmony", "no_drums"):
        if not fields[default_zero]:
            del fields[default_zero]
    described = [GENERATOR_VERSION, corpus.NAME, corpus.SEED, fields, index, corpus.SAMPLE_RATE,
                 corpus.GAIN, os.path.basename(corpus.SOUNDFONT)]
    if effects(corpus) != DEFAULT_EFFECTS:
        described.append(effects(corpus))
    text = json.dumps(described, sort_keys=True)
    return hashlib.sha1(text.encode()).hexdigest()


def make_piece(corpus, piece, index, outdir, render_offset):
    key = describe(corpus, piece, index)
    wav_path = os.path.join(outdir, "audio", piece.name + ".wav")
    truth_path = os.path.join(outdir, "audio", piece.name + ".json")
    mma_path = os.path.join(outdir, "midi", piece.name + ".mma")
    mid_path = os.path.join(outdir, "midi", piece.name + ".mid")
    text, n_bars = mma_source(corpus, piece, index)
    with open(mma_path, "w") as f:
        f.write(text)
    run_mma(mma_path, mid_path)
    mid = mido.MidiFile(mid_path)
    tmap = TempoMap(mid)
    if piece.no_drums:
        without_drums(mid)
        mid.save(mid_path)
    if piece.jitter_ms:
        # Its own seed, apart from mma's, so either can change without moving the other.
        jitter_notes(mid, tmap, piece.jitter_ms / 1000.0, corpus.SEED * 1000 + index)
        mid.save(mid_path)
    raw_wav = wav_path + ".raw.wav"
    if has_tempo_changes(tmap):
        flat_path = mid_path + ".flat.mid"
        flat_tempo_copy(mid, tmap).save(flat_path)
        render(corpus, flat_path, raw_wav)
        os.remove(flat_path)
    else:
        render(corpus, mid_path, raw_wav)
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
    if piece.jitter_ms:
        truth["jitter_ms"] = piece.jitter_ms
    if piece.harmony:
        truth["harmony"] = piece.harmony
    if piece.no_drums:
        truth["no_drums"] = True
    if piece.drift_pct:
        truth["drift_pct"] = piece.drift_pct
    with open(truth_path, "w") as f:
        json.dump(truth, f)
    return truth


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def read_checksums(path):
    if not os.path.exists(path):
        return None
    stored = {}
    with open(path) as f:
        for line in f:
            if line.strip():
                digest, name = line.split(None, 1)
                stored[name.strip()] = digest
    return stored


def check_files(corpus, outdir, files, update, partial):
    """Compares the files' checksums with the stored ones; returns the summary
    written to OUTDIR/checksums.json."""
    stored_path = os.path.join(HERE, "corpora", corpus.NAME + ".sha256")
    now = {rel: sha256(os.path.join(outdir, rel)) for rel in sorted(files)}
    stored = read_checksums(stored_path)
    if update:
        with open(stored_path, "w") as f:
            f.writelines(f"{digest}  {rel}\n" for rel, digest in now.items())
        print(f"corpus {corpus.NAME}: stored {len(now)} checksums in {stored_path}", file=sys.stderr)
        stored = dict(now)
    digest = hashlib.sha256("".join(f"{d}  {r}\n" for r, d in now.items()).encode()).hexdigest()
    summary = {"corpus": corpus.NAME, "files": len(now), "digest": digest, "changed": [], "unknown": [],
               "missing": []}
    if stored is None:
        summary["status"] = "no stored checksums"
    else:
        summary["changed"] = [r for r, d in now.items() if r in stored and stored[r] != d]
        summary["unknown"] = [r for r in now if r not in stored]
        summary["missing"] = [] if partial else sorted(r for r in stored if r not in now)
        bad = summary["changed"] or summary["unknown"] or summary["missing"]
        summary["status"] = "CHANGED" if bad else "match"
    if stored is None:
        print(f"corpus {corpus.NAME}: no stored checksums in {stored_path} (--update-checksums stores them); "
              f"digest {digest[:16]}", file=sys.stderr)
    elif summary["status"] == "match":
        print(f"corpus {corpus.NAME}: all {len(now)} checksums match the stored ones (digest {digest[:16]})",
              file=sys.stderr)
    else:
        print(f"corpus {corpus.NAME}: CHECKSUMS CHANGED against {stored_path}: "
              f"{len(summary['changed'])} changed, {len(summary['unknown'])} not stored, "
              f"{len(summary['missing'])} stored but not made (digest {digest[:16]})", file=sys.stderr)
        for rel in summary["changed"]:
            print(f"corpus {corpus.NAME}: changed: {rel} (stored {stored[rel][:16]}, now {now[rel][:16]})",
                  file=sys.stderr)
    with open(os.path.join(outdir, "checksums.json"), "w") as f:
        json.dump(summary, f, indent=1)
    return summary


def make_musical(corpus, args):
    for sub in ("audio", "midi"):
        os.makedirs(os.path.join(args.outdir, sub), exist_ok=True)
    offset = measure_render_offset(corpus, os.path.join(args.outdir, "midi"))
    print(f"corpus {corpus.NAME}: renderer start offset {offset * 1000:.2f} ms (measured on a click)",
          file=sys.stderr)
    wanted = [(i, p) for i, p in enumerate(corpus.PIECES) if not args.only or p.name in args.only]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(make_piece, corpus, p, i, args.outdir, offset): p for i, p in wanted}
        for n, fut in enumerate(concurrent.futures.as_completed(futures), 1):
            piece = futures[fut]
            results[piece.name] = fut.result()
            r = results[piece.name]
            check = r["first_note_offset_s"]
            print(f"corpus {corpus.NAME}: [{n}/{len(wanted)}] {piece.name}: {r['duration_s']:.1f} s, "
                  f"{len(r['beats'])} beats"
                  + (f", first-note onset {check * 1000:+.1f} ms" if check is not None else ""), file=sys.stderr)
    pieces = [results[p.name] for _, p in wanted]
    for p in pieces:
        if not 30.0 <= p["duration_s"] <= MAX_SECONDS:
            print(f"corpus {corpus.NAME}: warning: {p['name']} lasts {p['duration_s']:.1f} s", file=sys.stderr)
    files = [os.path.join(d, p["name"] + ext) for p in pieces
             for d, ext in (("midi", ".mid"), ("audio", ".wav"), ("audio", ".json"))]
    return {"render_offset_s": offset, "sample_rate": corpus.SAMPLE_RATE, "soundfont": corpus.SOUNDFONT,
            "pieces": pieces}, files


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("corpus", choices=sorted(CORPORA))
    ap.add_argument("outdir")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--update-checksums", action="store_true")
    args = ap.parse_args()
    corpus = CORPORA[args.corpus]
    os.makedirs(args.outdir, exist_ok=True)
    if hasattr(corpus, "generate"):
        items = corpus.generate(args.outdir)
        manifest, files = {"pieces": items}, [it["file"] for it in items]
    else:
        manifest, files = make_musical(corpus, args)
    checks = check_files(corpus, args.outdir, files, args.update_checksums, partial=bool(args.only))
    manifest.update({"name": corpus.NAME, "title": corpus.TITLE, "seed": corpus.SEED,
                     "checksums": {k: checks[k] for k in ("status", "digest", "files", "changed")}})
    with open(os.path.join(args.outdir, "corpus.json"), "w") as f:
        json.dump(manifest, f, indent=1)
    print(f"corpus {corpus.NAME}: {len(manifest['pieces'])} pieces in {args.outdir}", file=sys.stderr)


if __name__ == "__main__":
    main()
