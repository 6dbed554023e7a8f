// The resampler, the reverser and the recorder stages.
#include "AudioTestSupport.h"

#include "ControllableAudio/sources/MemoryAudioSource.h"
#include "ControllableAudio/sources/PositionableReverser.h"
#include "ControllableAudio/sources/Resampler.h"
#include "ControllableAudio/sources/StreamingAudioFileRecorder.h"

using namespace kxoControllableAudio;

namespace
{
// Each test roots a chain in a ramp memory source and adds the stage under test after it.
class ResamplerReverserRecorderTest : public audiotest::ChainTest
{
protected:
    void TearDown() override
    {
        chain = nullptr;
        ChainTest::TearDown();
    }

    /** A chain whose root is a non-looping memory source playing 0, 1, 2, ... */
    MemoryAudioSource& buildChain(int length)
    {
        memory = new MemoryAudioSource();
        // Sample i holds the value i on both channels, so an output value names the input position
        // it came from.
        auto* buffer = new juce::AudioBuffer<float>(2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer->setSample(c, i, (float)i);
        memory->replaceSampleData(buffer, true);
        // Without looping, reads past the end of the ramp do not wrap around to 0.
        memory->setLooping(false);
        chain = new AudioSourceChain(audiotest::forwardToFirst(), nullptr);
        chain->setRootSource(memory.get(), false);
        return *memory;
    }

    juce::AudioBuffer<float> pull(juce::AudioSource& from, int numSamples)
    {
        juce::AudioBuffer<float> block(2, numSamples);
        block.clear();
        // Pulls always start at buffer sample 0 into a cleared buffer, so untouched samples stay
        // 0.
        from.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, numSamples));
        return block;
    }

    juce::ReferenceCountedObjectPtr<MemoryAudioSource> memory;
    AudioSourceChainPtr chain;
};

TEST_F(ResamplerReverserRecorderTest, ResamplerBypassesNearOneAndConsumesTwoInputsPerOutputAtTwo)
{
    // 100000 samples cover the 512 bypass samples plus the roughly 8192 read at ratio 2.
    auto& input = buildChain(100000);
    juce::ReferenceCountedObjectPtr<Resampler> resampler(new Resampler());
    chain->addSource(resampler.get());
    chain->prepareToPlay(512, 44100.0);
    auto* ratio = resampler->getParameter("resamplingRatio");

    // A ratio this close to 1 is passed straight through: output equals input sample for sample
    // and exactly 512 inputs are read.
    ratio->getValue()->setFloat(1.00005);
    auto block = pull(*chain, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(block.getSample(0, i), (float)i);
    EXPECT_EQ(input.getNextReadPosition(), 512);

    // Eight pulls of 512 give 4096 outputs, which at ratio 2 need at least 8192 inputs.
    ratio->getValue()->setFloat(2.0);
    constexpr int kOutput = 4096;
    for (int done = 0; done < kOutput; done += 512)
        block = pull(*chain, 512);
    // The resampler reads a little ahead of what it has delivered.
    const auto consumed = input.getNextReadPosition() - 512;
    EXPECT_GE(consumed, 2 * kOutput);
    EXPECT_LE(consumed, 2 * kOutput + 512);
    // On a ramp, output sample j follows input sample 2j: neighbours differ by 2.
    EXPECT_NEAR(block.getSample(0, 400) - block.getSample(0, 399), 2.0f, 0.01f);
}

TEST_F(ResamplerReverserRecorderTest, ResamplingLinearIsTheRatioOnALogScale)
{
    juce::ReferenceCountedObjectPtr<Resampler> resampler(new Resampler());
    auto* linear = resampler->getParameter("resamplingLinear");
    auto* ratio = resampler->getParameter("resamplingRatio");
    ASSERT_NE(linear, nullptr);
    linear->getValue()->setFloat(0.2);
    // Both checks fit ratio = 32^linear: 32^0.2 = 2 and 32^-0.4 = 0.25, so the range -1..1 maps to
    // ratios 1/32..32.
    EXPECT_NEAR(ratio->getValue()->getFloat(), 2.0, 1.0e-9);
    ratio->getValue()->setFloat(0.25);
    EXPECT_NEAR(linear->getValue()->getFloat(), -0.4, 1.0e-9);
    EXPECT_NEAR(linear->getMinValue()->getFloat(), -1.0, 1.0e-9);
    EXPECT_NEAR(linear->getMaxValue()->getFloat(), 1.0, 1.0e-9);
    EXPECT_EQ(ratio->getChoices()->getSize(), 9);
}

TEST_F(ResamplerReverserRecorderTest, ReverserPlaysBlocksBackwardsFromTheEnd)
{
    auto& input = buildChain(1000);
    juce::ReferenceCountedObjectPtr<PositionableReverser> reverser(new PositionableReverser());
    chain->addSource(reverser.get());
    chain->prepareToPlay(100, 44100.0);
    // Reverse is switched on after prepareToPlay, before the first pull.
    reverser->getParameter("reverse")->getValue()->setBool(true);

    auto first = pull(*chain, 100);
    auto second = pull(*chain, 100);
    for (int j = 0; j < 100; ++j)
    {
        // With 1000 samples and blocks of 100, the first block runs 999 down to 900 and the second
        // 899 down to 800; the second is checked on channel 1 to cover the other channel.
        ASSERT_EQ(first.getSample(0, j), (float)(999 - j));
        ASSERT_EQ(second.getSample(1, j), (float)(899 - j));
    }
    // The reverser's position counts samples delivered from its own start, 200 after two blocks,
    // not the input's position.
    EXPECT_EQ(reverser->getNextReadPosition(), 200);

    // Switching back seeks the input once to the forward position.
    reverser->getParameter("reverse")->getValue()->setBool(false);
    auto forward = pull(*chain, 100);
    // Forward play resumes at the reverser's position 200, and one 100-sample read leaves the
    // input at 300.
    EXPECT_EQ(forward.getSample(0, 0), 200.0f);
    EXPECT_EQ(input.getNextReadPosition(), 300);

    // Past the start, backwards is silence.
    reverser->getParameter("reverse")->getValue()->setBool(true);
    reverser->setNextReadPosition(950);
    auto tail = pull(*chain, 100);
    // From position 950 reversed, reading starts at input sample 1000 - 950 - 1 = 49 and counts
    // down; tail[49] is the ramp's sample 0, whose value is 0, and the 50 samples after it are the
    // silence past the start.
    EXPECT_EQ(tail.getSample(0, 0), 49.0f);
    EXPECT_EQ(tail.getSample(0, 49), 0.0f);
    EXPECT_EQ(tail.getMagnitude(0, 50, 50), 0.0f);
}

TEST_F(ResamplerReverserRecorderTest, RecorderNamesItsFile)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Relative names resolve against the working directory; ".wav" is added only when the name
    // does not already end in it, in any case.
    EXPECT_EQ(StreamingAudioFileRecorder::resolveOutputFile("take1"), cwd.getChildFile("take1.wav"));
    EXPECT_EQ(StreamingAudioFileRecorder::resolveOutputFile("take2.WAV"), cwd.getChildFile("take2.WAV"));
    EXPECT_EQ(StreamingAudioFileRecorder::resolveOutputFile("sub/take3.Wav"),
              cwd.getChildFile("sub/take3.Wav"));
    const auto absolute = scratchFile("take4").getFullPathName();
    // An absolute name keeps its folder and gets the extension appended.
    EXPECT_EQ(StreamingAudioFileRecorder::resolveOutputFile(absolute).getFullPathName(), absolute + ".wav");
}

TEST_F(ResamplerReverserRecorderTest, RecordedFileReadsBackAsWhatPassedThrough)
{
    buildChain(3000);
    juce::ReferenceCountedObjectPtr<StreamingAudioFileRecorder> recorder(new StreamingAudioFileRecorder(24));
    chain->addSource(recorder.get());
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The recorder resolves "take1" against the working directory, so the scratch folder is made
    // current until the chain is released.
    m_folder.setAsCurrentWorkingDirectory();
    recorder->getParameter("outputFileName")->getValue()->setString("take1");
    // A non-audio file already holds the name; the test expects the recording to replace it.
    scratchFile("take1.wav").replaceWithText("an older take");

    // Samples scaled into the 24-bit range; each output is its input.
    auto* buffer = new juce::AudioBuffer<float>(2, 3000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3000; ++i)
            buffer->setSample(c, i, audiotest::testSignal(i, c));
    memory->replaceSampleData(buffer, true);

    chain->prepareToPlay(512, 48000.0);
    juce::AudioBuffer<float> passed(2, 3000);
    for (int start = 0; start < 3000; start += 512)
        chain->getNextAudioBlock(juce::AudioSourceChannelInfo(&passed, start, juce::jmin(512, 3000 - start)));
    // The file is read back only after releaseResources, and the test expects all 3000 frames to
    // be on disk by then.
    chain->releaseResources();
    previous.setAsCurrentWorkingDirectory();

    const auto recorded = audiotest::readWholeFile(scratchFile("take1.wav"));
    ASSERT_EQ(recorded.getNumChannels(), 2);
    ASSERT_EQ(recorded.getNumSamples(), 3000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3000; ++i)
        {
            ASSERT_EQ(passed.getSample(c, i), audiotest::testSignal(i, c));
            // Exact equality means the recorder leaves the audio unchanged and the 24-bit file
            // holds it without loss.
            ASSERT_EQ(recorded.getSample(c, i), passed.getSample(c, i)) << c << " " << i;
        }
}

TEST_F(ResamplerReverserRecorderTest, RecorderWithoutANamePassesAudioThrough)
{
    buildChain(600);
    juce::ReferenceCountedObjectPtr<StreamingAudioFileRecorder> recorder(new StreamingAudioFileRecorder(16));
    chain->addSource(recorder.get());
    chain->prepareToPlay(512, 44100.0);
    // With no output name set, opening fails, yet the block still carries the ramp through
    // unchanged.
    EXPECT_FALSE(recorder->openOutputFile(44100.0));
    const auto block = pull(*chain, 512);
    EXPECT_EQ(block.getSample(1, 511), 511.0f);
}
} // namespace
