"""A piece whose tempo changes is rendered from a copy at one constant tempo;
the copy must play every event at the time the tempo map gives it. The chords
of each bar follow the piece's harmonic rhythm, and a piece without drums
loses its kit and nothing else."""

import dataclasses
import os
import sys

import mido
import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench", "eval"))
import make_corpus  # noqa: E402
import piece as piece_module  # noqa: E402

TICKS_PER_QUARTER = 192


def ramp_midi(beats=32, start_bpm=100.0, end_bpm=130.0):
    """A conductor track with a tempo event on every beat (as a ramp or a
    drift writes them) and a note track with a note on every beat and one on
    every off-beat."""
    mid = mido.MidiFile(type=1, ticks_per_beat=TICKS_PER_QUARTER)
    conductor, notes = mido.MidiTrack(), mido.MidiTrack()
    mid.tracks += [conductor, notes]
    conductor.append(mido.MetaMessage("time_signature", numerator=4, denominator=4, time=0))
    for k in range(beats):
        bpm = start_bpm + (end_bpm - start_bpm) * k / (beats - 1)
        conductor.append(mido.MetaMessage("set_tempo", tempo=int(round(60e6 / bpm)),
                                          time=0 if k == 0 else TICKS_PER_QUARTER))
    half = TICKS_PER_QUARTER // 2
    for k in range(beats):
        notes.append(mido.Message("note_on", channel=9, note=36, velocity=100, time=0))
        notes.append(mido.Message("note_off", channel=9, note=36, velocity=0, time=half))
        notes.append(mido.Message("note_on", channel=9, note=42, velocity=70, time=0))
        notes.append(mido.Message("note_off", channel=9, note=42, velocity=0, time=half))
    return mid


def absolute(track):
    tick, out = 0, []
    for msg in track:
        tick += msg.time
        out.append((tick, msg))
    return out


def test_flat_copy_plays_every_event_where_the_tempo_map_puts_it():
    mid = ramp_midi()
    tempo_map = make_corpus.TempoMap(mid)
    flat = make_corpus.flat_tempo_copy(mid, tempo_map)

    tempi = [msg for track in flat.tracks for msg in track if msg.type == "set_tempo"]
    assert [(t.tempo, t.time) for t in tempi] == [(make_corpus.FLAT_TEMPO, 0)]
    seconds_per_tick = make_corpus.FLAT_TEMPO / 1e6 / flat.ticks_per_beat
    for original, copy in zip(mid.tracks, flat.tracks):
        events = [(tick, msg) for tick, msg in absolute(original) if msg.type != "set_tempo"]
        copied = [(tick, msg) for tick, msg in absolute(copy) if msg.type != "set_tempo"]
        assert [msg.copy(time=0) for _, msg in copied] == [msg.copy(time=0) for _, msg in events]
        for (tick, _), (flat_tick, _) in zip(events, copied):
            # Within half a tick of the grid: the error never adds up.
            assert abs(flat_tick * seconds_per_tick - tempo_map.seconds(tick)) <= seconds_per_tick / 2 + 1e-9
    # Played as a file, the copy lasts as long as the ramp (32 beats from 100 to 130 BPM, 16.8 s).
    assert abs(flat.length - mid.length) <= seconds_per_tick / 2


def test_only_tempo_maps_that_change_are_flattened():
    steady = mido.MidiFile(ticks_per_beat=TICKS_PER_QUARTER)
    steady.tracks.append(mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=600000, time=0),
                                         mido.Message("note_on", note=60, velocity=90, time=0),
                                         mido.Message("note_off", note=60, velocity=0, time=960)]))
    assert not make_corpus.has_tempo_changes(make_corpus.TempoMap(steady))
    assert make_corpus.has_tempo_changes(make_corpus.TempoMap(ramp_midi()))


def test_harmonic_rhythm_sets_the_chords_of_each_bar():
    prog = ["C", "Am", "F", "G"]
    four, waltz = piece_module.piece("a", "Groove", "4/4", 100, 10), piece_module.piece("b", "G", "3/4", 100, 10)
    compound = piece_module.piece("c", "G", "6/8e", 100, 10)
    bars = range(1, 7)

    def chords(piece, harmony):
        return [make_corpus.chords_of_bar(dataclasses.replace(piece, harmony=harmony), prog, bar) for bar in bars]

    assert chords(four, "") == ["C", "Am", "F", "G", "C", "Am"]
    assert chords(waltz, "slow") == ["C", "C", "Am", "Am", "F", "F"]
    assert chords(four, "fast") == ["C Am", "F G", "C Am", "F G", "C Am", "F G"]
    assert chords(compound, "fast")[:2] == ["C Am", "F G"]
    for refused, harmony in ((waltz, "fast"), (four, "quick")):
        with pytest.raises(ValueError):
            chords(refused, harmony)


def test_without_drums_drops_the_kit_and_keeps_every_other_time():
    # One track as mma may write it: kit and bass in turn, each event's time relative to the one before.
    band = mido.MidiTrack()
    for k in range(8):
        channel, note = (9, 36) if k % 2 == 0 else (1, 40)
        band.append(mido.Message("note_on", channel=channel, note=note, velocity=90, time=0 if k == 0 else 60))
        band.append(mido.Message("note_off", channel=channel, note=note, velocity=0, time=TICKS_PER_QUARTER - 60))
    mid = mido.MidiFile(ticks_per_beat=TICKS_PER_QUARTER)
    mid.tracks.append(band)

    def timeless(track):
        return [(tick, msg.copy(time=0)) for tick, msg in absolute(track)]

    expected = [(tick, msg) for tick, msg in timeless(band) if msg.channel != 9]
    assert make_corpus.without_drums(mid) == 4
    assert timeless(mid.tracks[0]) == expected
    assert len(expected) == 8


@pytest.mark.parametrize("layout, written, beats_per_bar, groove_bar_quarters, quarters_per_beat", [
    ("4/4", "4/4", 4, 4, 1.0),
    ("2/4e", "2/4", 2, 4, 2.0),   # a march the library writes as four eighths a bar
    ("6/8e", "6/8", 2, 6, 3.0),
    ("12/8q", "12/8", 4, 4, 1.0),
])
def test_a_layout_gives_the_written_meter_and_the_beat_in_groove_quarters(
        layout, written, beats_per_bar, groove_bar_quarters, quarters_per_beat):
    piece = piece_module.piece("p", "Groove", layout, 120, 10)
    assert (piece.meter, piece.bpb, piece.time, piece.unit) == (written, beats_per_bar, groove_bar_quarters,
                                                                 quarters_per_beat)
    # One groove bar is one written bar.
    assert piece.bpb * piece.unit == piece.time


MMA_LIBRARY = "/usr/share/mma/lib"


@pytest.mark.skipif(not os.path.isdir(MMA_LIBRARY), reason="mma's library is not installed")
def test_add_on_library_pieces_play_the_groove_their_file_defines():
    """Names such as PopBallad exist in the standard library too: each gm-arranger piece must load
    its own file and then play a groove named after that file, not a standard one."""
    from corpora import gm_arranger

    keys = set()
    for index, p in enumerate(gm_arranger.PIECES):
        use, groove, define = gm_arranger.CUSTOM_GROOVES[p.custom].split("\n")
        path = os.path.join(MMA_LIBRARY, use.split()[1] + ".mma")
        with open(path, encoding="latin-1") as f:
            defined = {line.split()[1].lower() for line in f if line.strip().lower().startswith("defgroove ")}
        assert groove.split()[1].lower() in defined, p.name
        assert define == f"DefGroove {p.custom}"
        keys.add(p.custom)
        text, _ = make_corpus.mma_source(gm_arranger, p, index)
        assert text.index(use) < text.index(define) < text.index(f"Groove {p.custom}\n"), p.name
    assert len(keys) == len(gm_arranger.PIECES)
