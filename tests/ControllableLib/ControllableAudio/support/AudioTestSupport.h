#pragma once
// Shared fixtures of the audio source chain tests: parameter timers, test audio
// files written on the fly, and small sources that record what they are asked.
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "ControllableAudio/core/AudioSourceChain.h"
#include "ControllableAudio/sources/MetronomeAudioSource.h"

namespace audiotest
{
/** Starts the parameter types' timers for a test and stops them after it, and
    gives every test a scratch folder of its own. */
class ChainTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** A file in this test's scratch folder. */
    juce::File scratchFile(const juce::String& name) const { return m_folder.getChildFile(name); }

    juce::File m_folder;
};

/** The signal of every test file: distinct, exactly representable in 16 bits,
    and different per channel, so that a read sample tells where it came from. */
float testSignal(int sample, int channel);

enum class FileKind
{
    wav,
    aiff
};

/** Writes @p numSamples of testSignal as a 16-bit file. */
juce::File writeTestFile(const juce::File& file, FileKind kind, int numChannels, double sampleRate,
                         int numSamples);

/** Reads a whole file back as floats through JUCE's own readers. */
juce::AudioBuffer<float> readWholeFile(const juce::File& file);

/** The forward-to-first strategy every chain of the tests uses. */
kxoControllableLib::ForwardingStrategy* forwardToFirst();

/** A plain source that records the length of every block it is asked to fill
    and fills it with the running sample index (plus 0.5 per channel). */
class CountingSource : public juce::AudioSource
{
public:
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

    std::vector<int> blockSizes;
    int position = 0;
    std::function<void(int)> onBlock; ///< called with each block's size
};

/** An event that records when it fires. */
class RecordingEvent : public kxoControllableAudio::AbstractAudioEvent
{
public:
    RecordingEvent(int priority, double time, std::function<void()> onFire)
        : AbstractAudioEvent(priority), m_onFire(std::move(onFire))
    {
        setTime(time);
    }
    void onTriggered() override
    {
        if (m_onFire)
            m_onFire();
    }

private:
    std::function<void()> m_onFire;
};
/** Clicks at a fixed list of sample positions. */
class ListTimingProvider : public kxoControllableAudio::MetronomeTimingProvider
{
public:
    explicit ListTimingProvider(std::vector<double> times) : m_times(std::move(times)) {}
    double getTimeOfNextEvent(double time) override
    {
        for (double t : m_times)
            if (t > time)
                return t;
        return time; // none left
    }

private:
    std::vector<double> m_times;
};
} // namespace audiotest
