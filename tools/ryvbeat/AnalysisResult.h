#pragma once
// What the command-line analyser finds out about one file.
#include <cstdint>
#include <string>
#include <vector>

#include "EngineDriver/BarPlace.h"

namespace ryvbeat
{
enum class EngineChoice
{
    v3, // CryvBEAT_If::kEngineV3, the engine the application uses
    v0, // CryvBEAT_If::kEngineV0
    v4  // CryvBEAT_If::kEngineV4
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

// The place of a mark in its bar is shared with every other caller of the engine.
using ::isDownbeat;
using ::PlaceInBar;
using ::placeInBar;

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
