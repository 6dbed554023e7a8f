#pragma once
// A folder of stored first-pass results, one file per audio content and engine.
#include <cstdint>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "AnalysisResult.h"
#include "ContentHash.h"
#include "EngineDriver/EngineDriver.h"

namespace ryvbeat
{
/** Everything that identifies one first pass: the file's bytes, how they were
    fed and to which engine. An entry whose key differs is somebody else's. */
struct CacheKey
{
    ContentKey content;
    EngineChoice engine = EngineChoice::v3;
    double sampleRate = 0.0;
    int channels = 0;
    int64_t lengthInSamples = 0;
    int blockSize = 0;
    float segmentLengthInS = 0.f;
};

/** The engine driver's stored first pass (what GetPreAnalysisResult hands
    out, the initial tempo and the outcome of FinishPreAnalysis), plus the wall
    time of the analysis that made the entry. */
struct PreAnalysisRecord : stFirstPass
{
    double computeSeconds = 0.0;
};

/** Entry files are written whole to a temporary file and renamed into place,
    so a reader never sees half an entry, also with several jobs or processes.
    On reading, the magic, format version, engine version, key, sizes and the
    checksum over the whole entry must all agree; otherwise the entry is
    rejected with a reason and the caller computes the result afresh.

    Layout (little-endian): "RYVBEATC", u32 format version, u32 engine kind,
    4 x i32 engine version, u64 content hash, u64 content size, f64 sample
    rate, i32 channels, i64 length, i32 block size, f32 segment length,
    i32 finish result, f32 initial tempo, f32 tracker state, i32 downbeat
    position, i32 meter period, f64 compute seconds, i32 onset count, i32 grid
    count (7), onset records (4 x 4 bytes), grid records (9 x 4 bytes),
    u64 FNV-1a checksum of everything before it.

    Threads: any number of threads may use one cache at once. */
class AnalysisCache
{
public:
    // 2: version 4's onset records carry the low band's shape between its harmonic-change
    // frames; an entry of format 1 would give version 4's analysis without it, so every older
    // entry is computed afresh once. 3: version 4's records carry its pitch-class profiles after
    // every profile's frames (the bars its chords make); the same holds for entries of format 2.
    static constexpr uint32_t kFormatVersion = 3;

    explicit AnalysisCache(juce::File folder) : m_folder(std::move(folder)) {}

    /** Creates the folder when needed; false (with a reason) when it is unusable. */
    bool prepare(std::string& why) const;

    enum class LoadStatus
    {
        missing, // no entry for this key
        loaded,  // record filled
        rejected // an entry exists but is not trusted; why says what is wrong
    };
    LoadStatus load(const CacheKey& key, PreAnalysisRecord& record, std::string& why) const;
    bool store(const CacheKey& key, const PreAnalysisRecord& record, std::string& why) const;

    juce::File entryFile(const CacheKey& key) const;

    static std::vector<uint8_t> serialise(const CacheKey& key, const PreAnalysisRecord& record);
    /** False, with a reason, when the bytes are not a sound entry for @p key. */
    static bool parse(const std::vector<uint8_t>& bytes, const CacheKey& key, PreAnalysisRecord& record,
                      std::string& why);

private:
    juce::File m_folder;
};
} // namespace ryvbeat
