#pragma once
// The analysis in formats other software reads: a Standard MIDI File with the
// tempo map, a Rekordbox collection, an Audacity label track.
#include <string>
#include <vector>

#include "AnalysisResult.h"

namespace ryvbeat
{
/** One beat of an analysis (a mark that is a beat, see placeInBar). */
struct ExportBeat
{
    double timeInS = 0.0;
    int beatInBar = 0; // from 1; 0 when no bar was found
    int markIndex = 0;
};

/** The beats of @p result, in order. */
std::vector<ExportBeat> exportBeats(const AnalysisResult& result);

/** Beats in one bar and the note value of a beat (4: quarter, 8: eighth), as
    the time-signature index reads; {0, 4} when no bar was found. */
struct Meter
{
    int beatsPerBar = 0;
    int noteValue = 4;
};
Meter meterOf(int iTimeSignatureIdx);

/** "ryvbeat, engine 3.1.8.211 (v3), tracked list": what made a file. */
std::string producerText(const AnalysisResult& result);

/** A Standard MIDI File, format 1, 960 ticks per quarter note. Track 1 is the
    tempo map: every beat lies on a beat of the meter (a quarter note in n/4,
    an eighth in n/8); the tracked list gives a tempo event per beat, the
    straight list one per stretch of constant tempo; the time before the first
    beat is a lead-in of whole beats at the first beat's tempo (none when the
    first beat is within 1 ms of the start); the lead-in and the beats before
    the first downbeat form an anacrusis bar, so that the first downbeat
    starts a bar; time-signature events come from the time-signature index.
    Every tempo is rounded against the time the file has reached, so that
    rounding errors never add up: a tracked beat lies within a microsecond of
    its analysed time, a straight one within 1 ms (0.2 ms off the stretch's
    constant tempo at most, plus the rounding along the stretch). With @p bWithClicks a
    second track has a note on every beat (channel 10, 76 on downbeats, 77 on
    the others). The track name and a text event name the analyser, engine and
    list. @p result must have at least one beat. */
std::string midiFile(const AnalysisResult& result, bool bWithClicks);

/** A Rekordbox collection (DJ_PLAYLISTS, COLLECTION, one TRACK per result,
    with TEMPO markers). The straight list gives one marker (a constant grid);
    the tracked list a marker at the first beat and at every beat whose tempo,
    as written with two decimals, differs from the previous marker's.
    @p locations are the absolute paths of the files, in the order of
    @p results. */
std::string rekordboxCollection(const std::vector<const AnalysisResult*>& results,
                                const std::vector<std::string>& locations);

/** "file://localhost" followed by the absolute @p path, each byte other than
    letters, digits, "-._~/" percent-encoded. */
std::string fileUri(const std::string& path);

/** An Audacity label track: one point label per beat ("start\tend\tlabel",
    start equal to end, seconds with 6 decimals); a downbeat is labelled with
    its bar number ("bar 3"; the first downbeat starts bar 1), other beats
    with their place in the bar ("2"); "beat" when no bar was found. */
std::string audacityLabels(const AnalysisResult& result);
} // namespace ryvbeat
