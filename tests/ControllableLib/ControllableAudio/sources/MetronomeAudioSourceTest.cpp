// The metronome: clicks at exact sample positions, across block boundaries,
// with the right waveform, and none once the timing provider runs out; and a
// whole playback-style chain rendered offline.
#include "AudioTestSupport.h"

#include "ControllableAudio/sources/GainAudioSource.h"
#include "ControllableAudio/sources/StreamingFileAudioSource.h"

using namespace kxoControllableAudio;
using audiotest::ListTimingProvider;

namespace
{
// Click length in samples; clickAt and expectClicksAt take it as the span of one click starting at
// its listed sample.
constexpr int kClick = MetronomeAudioSource::kClickLength;

/** Click sample i at gain 1: ten samples at -1, ten at +1, twice. */
float clickAt(int i)
{
    // Integer division picks the ten-sample run: i = 0..9 gives run 0 (-1), i = 10..19 gives run 1
    // (+1), i = 25 gives run 2 (-1), i = 35 gives run 3 (+1).
    return (i / 10) % 2 == 1 ? 1.0f : -1.0f;
}

// Each test builds one chain through buildChain or by hand, then pulls blocks from it; both
// pointers are reference-counted, so reassigning them releases the previous chain.
class MetronomeAudioSourceTest : public audiotest::ChainTest
{
protected:
    void TearDown() override
    {
        // The chain is dropped before the base fixture's own teardown runs.
        chain = nullptr;
        ChainTest::TearDown();
    }

    /** A silent root and a metronome clicking at @p clicks with @p gain. */
    void buildChain(std::vector<double> clicks, double gain)
    {
        chain = new AudioSourceChain(audiotest::forwardToFirst(), nullptr);
        // With a silent root, every non-zero output sample comes from the metronome alone.
        chain->setRootSource(new SilentSource(), true);
        // The list provider hands out the given sample positions in order; the metronome owns no
        // other timing source here.
        metronome = new MetronomeAudioSource(new ListTimingProvider(std::move(clicks)));
        metronome->getClickGain()->getValue()->setFloat(gain);
        chain->addSource(metronome.get());
        // Prepared for 512-sample blocks at 44.1 kHz; the tests still pull blocks of other sizes
        // through render.
        chain->prepareToPlay(512, 44100.0);
    }

    /** Renders @p total samples in blocks of @p blockSize into one buffer. */
    juce::AudioBuffer<float> render(int total, int blockSize, int numChannels = 2)
    {
        juce::AudioBuffer<float> out(numChannels, total);
        out.clear();
        // Each call fills only its own region of out through the start sample; the last block is
        // shortened, e.g. total 2048 with blockSize 7 gives 292 full blocks up to 2044 and a final
        // block of 4.
        for (int start = 0; start < total; start += blockSize)
            chain->getNextAudioBlock(
                juce::AudioSourceChannelInfo(&out, start, juce::jmin(blockSize, total - start)));
        return out;
    }

    struct SilentSource : juce::AudioSource
    {
        void prepareToPlay(int, double) override {}
        void releaseResources() override {}
        void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override
        {
            // Clearing only the requested region keeps earlier blocks of the shared output buffer
            // intact.
            block.clearActiveBufferRegion();
        }
    };

    AudioSourceChainPtr chain;
    juce::ReferenceCountedObjectPtr<MetronomeAudioSource> metronome;
};

/** Expects the clicks (at @p gain) to start exactly at @p clicks and nothing else. */
void expectClicksAt(const juce::AudioBuffer<float>& out, const std::vector<int>& clicks, float gain,
                    const juce::AudioBuffer<float>* underneath = nullptr, float underneathGain = 0.0f)
{
    // The expected value of each sample is the underneath signal times its gain plus every click
    // that covers the sample; e.g. a click at 100 adds gain * clickAt(15) at sample 115. The exact
    // float comparison means a click one sample early or late fails.
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            float expected = underneath != nullptr ? underneath->getSample(c, i) * underneathGain : 0.0f;
            for (int click : clicks)
                if (i >= click && i < click + kClick)
                    expected += gain * clickAt(i - click);
            ASSERT_EQ(out.getSample(c, i), expected) << "channel " << c << " sample " << i;
        }
    }
}

TEST_F(MetronomeAudioSourceTest, ClicksStartAtTheExactSamplesOfTheTimingProvider)
{
    // The clicks are 600 samples apart, so none overlap; 1300 falls inside the third 512-sample
    // block.
    buildChain({100.0, 700.0, 1300.0}, 1.0);
    const auto out = render(2048, 512);
    expectClicksAt(out, {100, 700, 1300}, 1.0f);
}

TEST_F(MetronomeAudioSourceTest, ClickSplitAcrossABlockBoundaryContinuesInTheNextBlock)
{
    // The click covers 502 onwards, so its first 10 samples (502..511) end the first block and the
    // rest start the second.
    buildChain({502.0}, 1.0); // 10 samples before the end of the first block
    const auto out = render(1024, 512);
    expectClicksAt(out, {502}, 1.0f);
    // Sample 511 is click index 9, the last of the first negative run; sample 512 is index 10, the
    // first positive one.
    EXPECT_EQ(out.getSample(0, 511), clickAt(9));
    EXPECT_EQ(out.getSample(0, 512), clickAt(10));
}

TEST_F(MetronomeAudioSourceTest, ClickWaveformAtGainPointFourOnSilence)
{
    buildChain({50.0}, 0.4);
    // Blocks of 64 put the click at 50 across the boundary at 64, so the waveform must continue
    // across blocks.
    const auto out = render(200, 64, 1);
    for (int i = 0; i < kClick; ++i)
        ASSERT_EQ(out.getSample(0, 50 + i), i / 10 == 0 || i / 10 == 2 ? -0.4f : 0.4f) << i;
    EXPECT_EQ(out.getSample(0, 49), 0.0f);
    // Sample 90 is the first after the click, at 50 + 40.
    EXPECT_EQ(out.getSample(0, 90), 0.0f);
}

TEST_F(MetronomeAudioSourceTest, NoClickAfterTheProviderRunsOut)
{
    buildChain({64.0}, 1.0);
    const auto out = render(4096, 256);
    expectClicksAt(out, {64}, 1.0f);
    // Once the single listed position has been used, the trigger parameter is left false and
    // exactly one event reaches the chain's queue over all 4096 samples.
    EXPECT_FALSE(metronome->getParameter("metronomeClickTrigger")->getValue()->getBool());
    EXPECT_EQ(chain->getEventQueue()->getNumEvents(), 1);
}

TEST_F(MetronomeAudioSourceTest, ClicksAreTheSameForEveryBlockSize)
{
    // Block size 1 and 7 split every click over many calls; 2048 renders the whole buffer in one
    // call, beyond the 512 the chain was prepared for.
    const std::vector<int> clicks{1, 63, 64, 500, 511, 1023};
    for (int blockSize : {1, 7, 64, 512, 2048})
    {
        SCOPED_TRACE(blockSize);
        // A fresh chain per block size; the int positions are converted to doubles by the vector's
        // range constructor.
        buildChain({clicks.begin(), clicks.end()}, 0.5);
        expectClicksAt(render(2048, blockSize), {1, 63, 500, 1023}, 0.5f);
        // 64 and 511 fall inside sounding clicks and do not restart them.
    }
}

TEST_F(MetronomeAudioSourceTest, PlaybackChainRenderedOfflineHasTheClicksAtTheListedSamples)
{
    // The beat clicker's chain: file source, gain 0.5, metronome at 0.4.
    const auto file =
        audiotest::writeTestFile(scratchFile("song.wav"), audiotest::FileKind::wav, 2, 44100.0, 44100);
    StreamingFileAudioSourcePtr fileSource(new StreamingFileAudioSource());
    fileSource->getFileName()->getValue()->setString(file.getFullPathName());
    juce::ReferenceCountedObjectPtr<GainAudioSource> gain(new GainAudioSource());
    // A ramp length of 0 applies the gain at once, so the song's samples are exactly halved and
    // can be compared with ==.
    gain->getParameter("gainRamp")->getValue()->setInt(0);
    gain->getGain()->getValue()->setFloat(0.5);
    // The positions are at least 511 samples apart and the last click starts at 44000, so every
    // click sounds whole inside the 44100 rendered samples.
    const std::vector<int> clicks{1000, 11025, 22050, 22561, 33075, 44000};
    metronome = new MetronomeAudioSource(new ListTimingProvider({clicks.begin(), clicks.end()}));
    metronome->getClickGain()->getValue()->setFloat(0.4);

    chain = new AudioSourceChain(audiotest::forwardToFirst(), nullptr);
    chain->setRootSource(fileSource.get());
    chain->addSource(gain.get(), false);
    chain->addSource(metronome.get());
    // The test pulls from the positionable front, so seeking it to 0 starts the file at its first
    // sample.
    chain->enablePositionableProxy();
    auto* front = chain->getPositionableAudioSource();
    front->prepareToPlay(512, 44100.0);
    front->setNextReadPosition(0);

    juce::AudioBuffer<float> out(2, 44100);
    for (int start = 0; start < 44100; start += 512)
        front->getNextAudioBlock(juce::AudioSourceChannelInfo(&out, start, juce::jmin(512, 44100 - start)));
    const auto song = audiotest::readWholeFile(file);
    // Each output sample must equal half the song's sample plus 0.4 times any click covering it.
    expectClicksAt(out, clicks, 0.4f, &song, 0.5f);
    // The front's position advances by every sample rendered, 44100 in all.
    EXPECT_EQ(front->getNextReadPosition(), 44100);
}
} // namespace
