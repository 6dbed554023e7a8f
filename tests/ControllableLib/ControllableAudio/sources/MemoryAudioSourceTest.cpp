// The memory sources: looping and non-looping reads, loading, saving and
// reversing buffers, loading through "fileName".
#include "AudioTestSupport.h"

#include "ControllableAudio/sources/MemoryAudioSource.h"

using namespace kxoControllableAudio;

namespace
{
// Each test starts with a 1000-sample mono buffer whose sample i holds the value i, so every
// output sample names the position it was read from.
class MemoryAudioSourceTest : public audiotest::ChainTest
{
protected:
    void SetUp() override
    {
        ChainTest::SetUp();
        source = new MemoryAudioSource();
        auto* buffer = new juce::AudioBuffer<float>(1, 1000);
        for (int i = 0; i < 1000; ++i)
            buffer->setSample(0, i, (float)i);
        source->replaceSampleData(buffer, true);
    }

    void TearDown() override
    {
        source = nullptr;
        ChainTest::TearDown();
    }

    juce::AudioBuffer<float> pull(int numSamples)
    {
        // The stereo block is cleared first, so any sample the source does not write reads as 0.
        juce::AudioBuffer<float> block(2, numSamples);
        block.clear();
        source->getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, numSamples));
        return block;
    }

    juce::ReferenceCountedObjectPtr<MemoryAudioSource> source;
};

TEST_F(MemoryAudioSourceTest, LoopingReadWrapsAtTheEnd)
{
    ASSERT_TRUE(source->isLooping());
    // From 900 the first 100 samples are 900 to 999, then the read wraps; the remaining 1400 cover
    // 0 to 999 and 0 to 399.
    source->setNextReadPosition(900);
    const auto block = pull(1500);
    for (int i = 0; i < 1500; ++i)
    {
        const float expected = i < 100 ? (float)(900 + i) : (float)((i - 100) % 1000);
        ASSERT_EQ(block.getSample(0, i), expected) << i;
        ASSERT_EQ(block.getSample(1, i), expected) << i; // mono buffer on both channels
    }
    // The next position is (900 + 1500) mod 1000 = 400, and the nextReadPosition parameter mirrors
    // it.
    EXPECT_EQ(source->getNextReadPosition(), 400);
    EXPECT_EQ(source->getParameter("nextReadPosition")->getValue()->getInt(), 400);
}

TEST_F(MemoryAudioSourceTest, NonLoopingReadPadsWithSilence)
{
    source->getParameter("sourceLooping")->getValue()->setBool(false);
    source->setNextReadPosition(900);
    const auto block = pull(1500);
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(block.getSample(0, i), i < 100 ? (float)(900 + i) : 0.0f) << i;
    // Without looping the position is not wrapped: it runs on past the 1000-sample end to 900 +
    // 1500 = 2400.
    EXPECT_EQ(source->getNextReadPosition(), 2400);
}

TEST_F(MemoryAudioSourceTest, ReadFromFileReportsFailuresByNumberAndKeepsTheBuffer)
{
    const auto text = scratchFile("text.wav");
    text.replaceWithText("no audio here");
    const auto empty =
        audiotest::writeTestFile(scratchFile("empty.wav"), audiotest::FileKind::wav, 1, 44100.0, 0);
    // A missing file and a text file named .wav both give kNoReader; a valid but empty wav gives
    // kEmptyFile.
    EXPECT_EQ(source->readFromFile(scratchFile("missing.wav")), MemoryAudioSource::kNoReader);
    EXPECT_EQ(source->readFromFile(text), MemoryAudioSource::kNoReader);
    EXPECT_EQ(source->readFromFile(empty), MemoryAudioSource::kEmptyFile);
    // None of the failures replaces the fixture's 1000 samples.
    EXPECT_EQ(source->getTotalLength(), 1000);

    const auto file =
        audiotest::writeTestFile(scratchFile("stereo.aiff"), audiotest::FileKind::aiff, 2, 48000.0, 700);
    EXPECT_EQ(source->readFromFile(file), MemoryAudioSource::kReadOk);
    EXPECT_EQ(source->getTotalLength(), 700);
    // A successful load rewinds to 0 and takes on the file's rate.
    EXPECT_EQ(source->getNextReadPosition(), 0);
    EXPECT_EQ(source->getSampleRate(), 48000.0);
    const auto block = pull(700);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ(block.getSample(c, i), audiotest::testSignal(i, c));
}

TEST_F(MemoryAudioSourceTest, WriteToFileSavesStereo16BitAtTheBuffersRate)
{
    auto* buffer = new juce::AudioBuffer<float>(1, 500);
    for (int i = 0; i < 500; ++i)
        buffer->setSample(0, i, audiotest::testSignal(i, 0));
    source->replaceSampleData(buffer, true);
    const auto file =
        audiotest::writeTestFile(scratchFile("in48.wav"), audiotest::FileKind::wav, 1, 48000.0, 500);
    // The load sets the source's rate to 48000, which the write below keeps.
    ASSERT_EQ(source->readFromFile(file), MemoryAudioSource::kReadOk);

    const auto out = scratchFile("out.wav");
    ASSERT_TRUE(source->writeToFile(out.getFullPathName()));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(out));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 16u);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    const auto back = audiotest::readWholeFile(out);
    // The mono buffer is written as two identical channels, so both read back as channel 0's
    // signal.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(back.getSample(c, i), audiotest::testSignal(i, 0));
}

TEST_F(MemoryAudioSourceTest, ReverseBufferPlaysEveryChannelBackwards)
{
    juce::AudioBuffer<float> forward(2, 5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i)
            forward.setSample(c, i, (float)(10 * c + i));
    // reverseBuffer returns a new buffer, which the test takes ownership of; sample i of each
    // channel is the forward sample 4 - i.
    std::unique_ptr<juce::AudioBuffer<float>> reversed(MemoryAudioSource::reverseBuffer(forward));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(reversed->getSample(c, i), (float)(10 * c + 4 - i));
}

TEST_F(MemoryAudioSourceTest, FileNameLoadsAbsolutePathsAndClearsOnFailure)
{
    juce::ReferenceCountedObjectPtr<MemoryFileAudioSource> fileSource(new MemoryFileAudioSource());
    auto* fileName = fileSource->getParameter("fileName");
    const auto file =
        audiotest::writeTestFile(scratchFile("load.wav"), audiotest::FileKind::wav, 2, 44100.0, 321);

    // An absolute path loads at once: the length becomes 321 and loading is already off when
    // setString returns.
    fileName->getValue()->setString(file.getFullPathName());
    EXPECT_EQ(fileSource->getTotalLength(), 321);
    EXPECT_EQ(fileName->getValue()->getString(), file.getFullPathName());
    EXPECT_FALSE(fileSource->getParameter("loading")->getValue()->getBool());

    for (auto bad : {juce::String("load.wav"), scratchFile("missing.wav").getFullPathName()})
    {
        SCOPED_TRACE(bad);
        // A bare file name and a missing absolute path are both refused: the parameter is reset to
        // empty while the previously loaded samples remain.
        fileName->getValue()->setString(bad);
        EXPECT_EQ(fileName->getValue()->getString(), "");
        EXPECT_EQ(fileSource->getTotalLength(), 321); // the loaded samples stay
        EXPECT_FALSE(fileSource->getParameter("loading")->getValue()->getBool());
    }
}
} // namespace
