#pragma once
// Runs the beat analysis engine over one audio file, the way the demonstration
// application's analysis source does, and optionally through the cache.
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "AnalysisCache.h"
#include "AnalysisResult.h"
#include "EngineDriver/EngineDriver.h"

namespace ryvbeat
{
struct AnalysisOptions
{
    EngineChoice engine = EngineChoice::v3;
    BeatListChoice list = BeatListChoice::tracked;
    const AnalysisCache* cache = nullptr; // none: always compute
    int blockSize = 512;                  // the application's block size
    float segmentLengthInS = 30.f;        // the application's meter segment length
    float minBpm = 0.f;                   // tempo range hint; both 0: none
    float maxBpm = 0.f;
    CEngineDriver::EngineFactory engineFactory; // empty: the real engine (tests substitute)
};

/** Drives the engine through CEngineDriver, as the application's analysis
    source does: the same protocol, blocks of 512 samples and error sentences;
    a file shorter than 20 s carries the application's warning.

    With a cache, the first pass is looked up by the file's content; a hit
    installs it with SetPreAnalysisResult and SetInitialBPMEstimate instead of
    decoding the file; a miss computes it and stores it. An entry that is not
    trusted is reported through onWarning and recomputed.

    Threads: one analyser per thread; each call creates and destroys its own
    engine. Engine diagnostic lines go to the C stdout as always. */
class FileAnalyser
{
public:
    explicit FileAnalyser(AnalysisOptions options);

    /** Called with the fraction of the current file done, 0..1. */
    std::function<void(double)> onProgress;

    AnalysisResult analyse(const std::string& path);

private:
    AnalysisOptions m_options;
};
} // namespace ryvbeat
