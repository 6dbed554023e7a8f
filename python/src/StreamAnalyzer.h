#pragma once
// Audio that arrives in pieces of any size and sample type, fed to the engine
// driver in exactly the analyser's sequence of 512-frame blocks, so that a
// signal gives the same beats however it is cut and whether it came from a
// file or from memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineDriver/EngineDriver.h"

namespace ryvbeat_py
{
/** Frames of audio somewhere in memory: channel c of frame f lies at
    base + f * frameStride + c * channelStride (strides in bytes, any sign). */
struct SampleView
{
    enum class Type
    {
        float32,
        float64,
        int16
    };
    const std::byte* base = nullptr;
    Type type = Type::float32;
    int64_t frames = 0;
    int channels = 0;
    std::ptrdiff_t frameStride = 0;
    std::ptrdiff_t channelStride = 0;
};

/** Threads: one thread at a time (the binding serialises calls); separate
    analysers may run on separate threads at once.
    Allocation: the constructor allocates the block buffers; push() allocates
    nothing; finish() allocates the results. */
class CStreamAnalyzer
{
public:
    static constexpr int kBlockSize = 512; // the application's and the analyser's block

    /** Starts the engine; started() tells whether it could, errorText() why not. */
    CStreamAnalyzer(int iSampleRate, int iNumChannels, const stEngineSettings& settings);

    bool started() const noexcept { return m_driver.hasEngine(); }
    bool finished() const noexcept { return m_bFinished; }
    int sampleRate() const noexcept { return m_iSampleRate; }
    int channels() const noexcept { return m_iNumChannels; }
    int64_t framesPushed() const noexcept { return m_iFramesPushed; }

    /** Appends @p view (whose channel count must be channels()). */
    void push(const SampleView& view) noexcept;
    /** Feeds what is still held back and runs the analysis. */
    void finish();

    const stEngineResults& results() const noexcept { return m_driver.results(); }
    std::string errorText() const { return m_driver.errorText(); }

private:
    void feedBlock(float** ppfChannels, int iNumFrames) noexcept;
    /** Converts @p iNumFrames frames from @p iFrom of @p view into the carry buffer at its fill. */
    void takeIntoCarry(const SampleView& view, int64_t iFrom, int iNumFrames) noexcept;

    CEngineDriver m_driver;
    int m_iSampleRate;
    int m_iNumChannels;
    bool m_bFinished = false;
    int64_t m_iFramesPushed = 0;

    // Frames short of a whole block, held back until the next push or the end.
    std::vector<std::vector<float>> m_carry;
    int m_iCarryFill = 0;
    std::vector<float*> m_apfChannels;
};
} // namespace ryvbeat_py
