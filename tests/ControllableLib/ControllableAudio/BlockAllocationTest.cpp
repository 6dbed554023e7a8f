// Pulling blocks through a chain, and the block paths of the gain, balance,
// mute and metronome stages, allocate nothing: not on the message thread and
// not on another thread standing in for the audio device's.
#include <thread>

#include "AllocationCounter.h"
#include "AudioTestSupport.h"

#include "ControllableAudio/sources/BalanceAudioSource.h"
#include "ControllableAudio/sources/GainAudioSource.h"
#include "ControllableAudio/sources/MemoryAudioSource.h"
#include "ControllableAudio/sources/MuteAudioSource.h"
#include "ControllableAudio/sources/StreamingFileAudioSource.h"

using namespace kxoControllableAudio;
using audiotest::CountAllocations;

namespace
{
constexpr int kBlock = 512;
constexpr int kBlocks = 40;

class BlockAllocationTest : public audiotest::ChainTest
{
protected:
    void TearDown() override
    {
        chain = nullptr;
        ChainTest::TearDown();
    }

    /** File source, gain, balance, mute and metronome (a click every 300
        samples, so clicks cross block boundaries), behind the positionable
        front, prepared. */
    void buildPlaybackChain()
    {
        const auto file = audiotest::writeTestFile(scratchFile("play.wav"), audiotest::FileKind::wav, 2,
                                                   44100.0, kBlock * (2 * kBlocks + 4));
        fileSource = new StreamingFileAudioSource();
        fileSource->getFileName()->getValue()->setString(file.getFullPathName());
        gain = new GainAudioSource();
        balance = new BalanceAudioSource();
        mute = new MuteAudioSource();
        std::vector<double> clicks;
        for (int t = 300; t < kBlock * 2 * kBlocks; t += 300)
            clicks.push_back(t);
        metronome = new MetronomeAudioSource(new audiotest::ListTimingProvider(clicks));

        chain = new AudioSourceChain(audiotest::forwardToFirst(), nullptr);
        chain->setRootSource(fileSource.get());
        chain->addSource(gain.get(), false);
        chain->addSource(balance.get(), false);
        chain->addSource(mute.get(), false);
        chain->addSource(metronome.get());
        chain->enablePositionableProxy();
        chain->getControllable()->getParameters(); // builds the exposed parameters
        chain->getAudioSource()->prepareToPlay(kBlock, 44100.0);
        buffer.setSize(2, kBlock);
        pullBlocks(1); // the reader's first touch of the file
    }

    /** Pulls @p count blocks, changing every stage's parameters on the way
        (looked up beforehand: a lookup by name makes a string); returns the
        allocations the pulling thread made meanwhile. */
    std::size_t pullBlocks(int count)
    {
        auto* gainValue = gain->getGain()->getValue();
        auto* balanceValue = balance->getParameter("balance")->getValue();
        auto* muteValue = mute->getParameter("mute")->getValue();
        CountAllocations counter;
        for (int b = 0; b < count; ++b)
        {
            gainValue->setFloat(b % 2 == 0 ? 0.5 : 0.8);
            balanceValue->setFloat(b % 3 == 0 ? 0.3 : -0.4);
            muteValue->setBool(b % 5 == 4);
            chain->getAudioSource()->getNextAudioBlock(juce::AudioSourceChannelInfo(&buffer, 0, kBlock));
        }
        return counter.count();
    }

    StreamingFileAudioSourcePtr fileSource;
    juce::ReferenceCountedObjectPtr<GainAudioSource> gain;
    juce::ReferenceCountedObjectPtr<BalanceAudioSource> balance;
    juce::ReferenceCountedObjectPtr<MuteAudioSource> mute;
    juce::ReferenceCountedObjectPtr<MetronomeAudioSource> metronome;
    AudioSourceChainPtr chain;
    juce::AudioBuffer<float> buffer;
};

TEST_F(BlockAllocationTest, PullingAPlaybackChainOnTheMessageThreadAllocatesNothing)
{
    buildPlaybackChain();
    EXPECT_EQ(pullBlocks(kBlocks), 0u);
}

TEST_F(BlockAllocationTest, PullingAPlaybackChainOnAnotherThreadAllocatesNothing)
{
    buildPlaybackChain();
    std::size_t allocations = 1;
    // The parameters are set from the pulling thread too, as a stage's own
    // audio-thread writes are.
    std::thread audio([&] { allocations = pullBlocks(kBlocks); });
    audio.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(chain->getEventQueue()->getTimeline()->getCurrentTime(), kBlock * kBlocks);
}

TEST_F(BlockAllocationTest, StageBlockPathsAllocateNothing)
{
    juce::ReferenceCountedObjectPtr<GainAudioSource> gainStage(new GainAudioSource());
    gainStage->getParameter("detectClipping")->getValue()->setBool(true);
    gainStage->getParameter("clipReleaseSamples")->getValue()->setInt(600);
    juce::ReferenceCountedObjectPtr<BalanceAudioSource> balanceStage(new BalanceAudioSource());
    juce::ReferenceCountedObjectPtr<MuteAudioSource> muteStage(new MuteAudioSource());
    juce::AudioBuffer<float> block(2, kBlock);
    auto* gainValue = gainStage->getGain()->getValue();
    auto* balanceValue = balanceStage->getParameter("balance")->getValue();
    auto* muteValue = muteStage->getParameter("mute")->getValue();

    CountAllocations counter;
    for (int b = 0; b < kBlocks; ++b)
    {
        block.clear();
        block.setSample(0, 3, b % 4 == 0 ? 1.5f : 0.5f); // clipping comes and goes
        gainValue->setFloat(b % 2 == 0 ? 1.5 : 0.7);
        balanceValue->setFloat(b % 2 == 0 ? 0.5 : -0.5);
        muteValue->setBool(b % 2 == 0);
        const juce::AudioSourceChannelInfo info(&block, 0, kBlock);
        gainStage->getNextAudioBlock(info);
        balanceStage->getNextAudioBlock(info);
        muteStage->getNextAudioBlock(info);
    }
    EXPECT_EQ(counter.count(), 0u);
}
} // namespace
