#pragma once
// What the command-line analyser finds out about one file.
#include <cstdint>
#include <string>
#include <vector>

namespace ryvbeat
{
enum class EngineChoice
{
    v3, // CryvBEAT_If::kEngineV3, the engine the application uses
    v0  // CryvBEAT_If::kEngineV0
};

enum class BeatListChoice
{
    tracked, // kTempoVariable: every beat with its own local tempo
    straight // kTempoStraight: evenly spaced grid at one tempo
};

const char* toString(EngineChoice engine);
const char* toString(BeatListChoice list);

struct BeatRecord
{
    int32_t position = 0;    // samples from the first sample of the file
    float bpm = 0.f;         // local tempo at this mark
    float probability = 0.f; // the tracker's confidence (1 in the straight list)
    bool downbeat = false;   // see isDownbeat
    bool onBeat = false;     // see placeInBar
    int beatInBar = 0;       // 1 for the downbeat's beat; 0 when no bar was found
};

/** Where a mark lies in its bar. Marks lie half a beat apart; which of them
    are beats follows the time signature as the application displays it:
    - even index n (shown n/2 over 4): the beat is a quarter note, two marks;
      the beats are the marks in the phase of the first downbeat, numbered
      1 to n/2 within the bar, and an off-beat mark carries the number of the
      beat it follows;
    - odd index n (shown n/8): the signature counts eighth notes, so every mark
      is a beat, numbered 1 to n;
    - index 0 or below (no bar period found): the beats are the marks in the
      phase of the first downbeat estimate, and no mark has a place in a bar
      (beatInBar 0).
    Marks before the first downbeat (a pickup) are counted back from it. */
struct PlaceInBar
{
    bool onBeat = false;
    int beatInBar = 0;
};
PlaceInBar placeInBar(int iMarkIndex, int iTimeSignatureIdx, int iFirstDownbeat);

/** Mark i is a downbeat when i mod the time-signature index equals the
    first-downbeat estimate, the index of the first mark that is a downbeat.
    (The application's indicator uses (i + 1) because it announces a mark one
    mark ahead, when it schedules it; as data that would flag the mark before
    each downbeat.) An index of 0 or below (no bar period found) makes no mark
    a downbeat. */
bool isDownbeat(int iMarkIndex, int iTimeSignatureIdx, int iFirstDownbeat);

enum class CacheUse
{
    off,       // no --cache
    computed,  // not in the cache (or rejected): computed and stored
    notStored, // computed, but nothing was stored (the file failed, or storing failed)
    hit        // the first pass came from the cache
};

struct AnalysisResult
{
    std::string path; // the file as named on the command line

    // Failures: the application's sentences (engine error texts) or why the
    // file could not be read. Non-empty means this file failed.
    std::string error;
    std::vector<std::string> warnings;

    double sampleRate = 0.0;
    int channels = 0;
    int64_t lengthInSamples = 0;
    std::string formatName;

    EngineChoice engine = EngineChoice::v3;
    BeatListChoice list = BeatListChoice::tracked;
    std::string engineVersion; // "3.1.8.211"

    float tempo = 0.f;         // overall tempo of the tracked list
    float tempoStraight = 0.f; // tempo of the straight grid
    float initialTempo = 0.f;
    int timeSignatureIdx = 0;      // marks per bar (eighth notes)
    int firstDownbeat = 0;         // index of the first downbeat mark
    std::vector<BeatRecord> beats; // the chosen beat list: its marks, half a beat apart

    CacheUse cache = CacheUse::off;
    std::string cacheWarning;     // an entry was ignored or could not be stored
    double analysisSeconds = 0.0; // wall time of this analysis
    double computeSeconds = 0.0;  // wall time of a full analysis (stored with a cache entry)

    bool failed() const { return !error.empty(); }
    /** Times in seconds of the marks that are beats (see placeInBar). */
    std::vector<double> beatTimes() const;
    double durationInSeconds() const { return sampleRate > 0.0 ? double(lengthInSamples) / sampleRate : 0.0; }
};
} // namespace ryvbeat
