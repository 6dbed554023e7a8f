#pragma once
// Shared pieces of the demonstration's tests: the parameter timers every
// chain needs, a temporary folder for generated audio files, and a stage that
// records what a chain hands it.
#include <vector>

#include <gtest/gtest.h>

#include "ClickTrack.h"
#include "ControllableLib/api/ParameterType.h"
#include "MessageLoop.h"

namespace ryvtest
{
/** Starts the parameter types' timers for the whole test program, as the
    application does in initialise (and stops them at the end). */
class ParameterTimersEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { kxoControllableAPI::ParameterType::initTimersForAllTypes(); }
    void TearDown() override { kxoControllableAPI::ParameterType::stopTimersForAllTypes(); }
};

/** A folder of generated audio files, deleted with the object. */
struct TempAudioFolder
{
    juce::TemporaryFile temp{"ryvBEATDemoTest"};
    juce::File folder = temp.getFile();

    TempAudioFolder() { folder.createDirectory(); }
    ~TempAudioFolder() { folder.deleteRecursively(); }

    /** Writes @p buffer under @p name and returns the file. */
    juce::File write(const juce::String& name, const juce::AudioBuffer<float>& buffer,
                     double dSampleRate) const
    {
        const juce::File file = folder.getChildFile(name);
        EXPECT_TRUE(writeAudioFile(file, buffer, dSampleRate)) << name;
        return file;
    }
};

/** A plain chain stage that records the blocks it sees (sample counts and the
    first sample of channel 0) and how often it was prepared and released.
    Optionally sleeps per block so that a test can cancel mid-stream. */
class RecordingStage : public juce::AudioSource
{
public:
    std::vector<int> blockSizes;
    std::vector<float> firstSamples;
    std::atomic<int> prepareCount{0}, releaseCount{0}, blockCount{0};
    int sleepMsPerBlock = 0;

    void prepareToPlay(int, double) override
    {
        ++prepareCount;
        blockSizes.clear();
        firstSamples.clear();
    }
    void releaseResources() override { ++releaseCount; }
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override
    {
        blockSizes.push_back(block.numSamples);
        firstSamples.push_back(block.buffer->getSample(0, block.startSample));
        ++blockCount;
        if (sleepMsPerBlock > 0)
            juce::Thread::sleep(sleepMsPerBlock);
    }
};

/** A mono ramp whose sample i holds offset + (i + 1) / 2^16: every position is
    recognisable after a 24-bit round trip (within kRampTolerance). */
constexpr float kRampStep = 1.0f / 65536.0f;
constexpr float kRampTolerance = kRampStep / 8; // 24-bit quantisation is far finer
inline juce::AudioBuffer<float> makeRamp(int iLength, float fOffset = 0.0f)
{
    juce::AudioBuffer<float> buffer(1, iLength);
    for (int i = 0; i < iLength; ++i)
        buffer.setSample(0, i, fOffset + static_cast<float>(i + 1) * kRampStep);
    return buffer;
}
} // namespace ryvtest
