// Bytes as a compressed audio file (MP3, AAC/M4A, Opus, ...), read by the FFmpeg reader the
// analyser uses, and whatever it decodes fed to the engine through the engine driver in the
// analyser's 512-sample blocks. Checks besides crashes: a reader that opens names a usable layout,
// and every read succeeds (what it reads may be anything; the engine takes any float).
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "EngineDriver/EngineDriver.h"
#include "FfmpegAudioReader.h"

namespace
{
// Keeps one input cheap: at most this much audio is decoded, whatever the container claims.
constexpr juce::int64 kMaxFramesAnalysed = 1 << 17;
constexpr int kBlock = 512;

void require(bool bHolds, const char* pcWhat)
{
    if (!bHolds)
    {
        std::fprintf(stderr, "contract violated: %s\n", pcWhat);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    std::string why;
    auto reader =
        ryvdecode::FfmpegAudioReader::open(new juce::MemoryInputStream(pData, iSize, false), true, why);
    if (reader == nullptr)
        return 0;
    require(reader->numChannels >= 1 && reader->sampleRate > 0.0 && reader->lengthInSamples >= 0,
            "an opened reader names channels, a rate and a length");
    const int iChannels = static_cast<int>(reader->numChannels);
    const juce::int64 iFrames = std::min(reader->lengthInSamples, kMaxFramesAnalysed);

    CEngineDriver driver;
    driver.start(juce::roundToInt(reader->sampleRate), iChannels);
    juce::AudioBuffer<float> block(iChannels, kBlock);
    std::vector<float*> apfChannels(block.getArrayOfWritePointers(),
                                    block.getArrayOfWritePointers() + iChannels);
    for (juce::int64 iPos = 0; iPos < iFrames; iPos += kBlock)
    {
        const int iNum = static_cast<int>(std::min<juce::int64>(kBlock, iFrames - iPos));
        require(reader->read(&block, 0, iNum, iPos, true, true), "every read succeeds");
        if (driver.hasEngine())
            driver.feed(apfChannels.data(), iNum);
    }
    (void)reader->decodeWarning();
    if (driver.hasEngine())
    {
        driver.finishFirstPass();
        driver.process();
        (void)driver.results();
    }
    return 0;
}
