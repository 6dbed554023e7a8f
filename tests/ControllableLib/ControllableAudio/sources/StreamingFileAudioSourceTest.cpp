// The streaming file source with real files written by the tests: opening,
// failures, positions and seeking through its parameters and through the
// chain's positionable front.
#include "AudioTestSupport.h"

#include "ControllableAudio/sources/GainAudioSource.h"
#include "ControllableAudio/sources/MemoryAudioSource.h"
#include "ControllableAudio/sources/StreamingFileAudioSource.h"

#include <filesystem>

using namespace kxoControllableAudio;
using audiotest::FileKind;

namespace
{
// Length in samples of the files most tests write.
constexpr int kFileLength = 3000;
// Used both as the prepared block size and as the size of each pull, so one pull advances the
// position by 512.
constexpr int kBlock = 512;

class StreamingFileAudioSourceTest : public audiotest::ChainTest
{
protected:
    // Each test starts with a new source that has no file.
    void SetUp() override
    {
        ChainTest::SetUp();
        source = new StreamingFileAudioSource();
    }

    void TearDown() override
    {
        // The chain goes first, then the source it was built on.
        chain = nullptr;
        source = nullptr;
        ChainTest::TearDown();
    }

    // Writing the file-name parameter is what opens the file; the tests read channels and length
    // straight after it.
    void open(const juce::String& name) { source->getFileName()->getValue()->setString(name); }

    /** A chain of the source alone with its positionable front, prepared. */
    juce::AudioSource& makeChain(double sampleRate)
    {
        // The source is the chain's only stage, and the positionable proxy gives the chain a
        // seekable front.
        chain = new AudioSourceChain(audiotest::forwardToFirst(), nullptr);
        chain->setRootSource(source.get());
        chain->enablePositionableProxy();
        chain->getAudioSource()->prepareToPlay(kBlock, sampleRate);
        return *chain->getAudioSource();
    }

    juce::AudioBuffer<float> pull(juce::AudioSource& from, int numChannels, int numSamples = kBlock)
    {
        juce::AudioBuffer<float> block(numChannels, numSamples);
        block.clear();
        from.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, numSamples));
        return block;
    }

    static void expectSamples(const juce::AudioBuffer<float>& block,
                              const juce::AudioBuffer<float>& reference, int referenceStart)
    {
        // Compares every channel of the block with the reference starting at referenceStart, with
        // exact equality.
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                ASSERT_EQ(block.getSample(c, i), reference.getSample(c, referenceStart + i))
                    << "channel " << c << " sample " << i;
    }

    // Reads the position through the source's own parameter rather than through the chain.
    int position() const { return source->getNextReadPosition()->getValue()->getInt(); }

    StreamingFileAudioSourcePtr source;
    AudioSourceChainPtr chain;
};

struct FileCase
{
    FileKind kind;
    int numChannels;
    double sampleRate;
    const char* name;
};

TEST_F(StreamingFileAudioSourceTest, OpensWavAndAiffMonoAndStereoAt441And48kByAbsoluteName)
{
    // The four cases cover both formats, both channel counts and both rates, and the ".aif"
    // spelling as well as ".aiff".
    const FileCase cases[] = {
        {FileKind::wav, 1, 44100.0, "mono44.wav"},
        {FileKind::wav, 2, 48000.0, "stereo48.wav"},
        {FileKind::aiff, 1, 48000.0, "mono48.aiff"},
        {FileKind::aiff, 2, 44100.0, "stereo44.aif"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new source per case, so nothing from the previous file remains open.
        source = new StreamingFileAudioSource();
        const auto file =
            audiotest::writeTestFile(scratchFile(c.name), c.kind, c.numChannels, c.sampleRate, kFileLength);
        open(file.getFullPathName());
        EXPECT_EQ(source->getFileName()->getValue()->getString(), file.getFullPathName());
        EXPECT_EQ(source->getNumChannels(), c.numChannels);
        EXPECT_EQ(source->getSampleRate(), c.sampleRate);
        EXPECT_EQ(source->getTotalLength()->getValue()->getInt(), kFileLength);

        auto& front = makeChain(c.sampleRate);
        const auto block = pull(front, c.numChannels);
        expectSamples(block, audiotest::readWholeFile(file), 0);
        EXPECT_EQ(position(), kBlock);
        // One block at the file's rate, e.g. 512 / 48000 ≈ 0.010667 seconds.
        EXPECT_DOUBLE_EQ(source->getParameter("nextReadSeconds")->getValue()->getFloat(),
                         kBlock / c.sampleRate);
        // The chain is dropped so the next case builds its own around the new source.
        chain = nullptr;
    }
}

TEST_F(StreamingFileAudioSourceTest, OpensARelativeNameAgainstTheWorkingDirectory)
{
    const auto file =
        audiotest::writeTestFile(scratchFile("relative.wav"), FileKind::wav, 2, 44100.0, kFileLength);
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The working directory is restored right after opening, and the later pull still reads the
    // file, so the name is resolved once when the file is opened.
    m_folder.setAsCurrentWorkingDirectory();
    open("relative.wav");
    previous.setAsCurrentWorkingDirectory();
    EXPECT_EQ(source->getNumChannels(), 2);
    EXPECT_EQ(source->getTotalLength()->getValue()->getInt(), kFileLength);
    expectSamples(pull(makeChain(44100.0), 2), audiotest::readWholeFile(file), 0);
}

TEST_F(StreamingFileAudioSourceTest, UnreadableFilesClearTheNameAndLeaveNoChannels)
{
    const auto good =
        audiotest::writeTestFile(scratchFile("good.wav"), FileKind::wav, 2, 44100.0, kFileLength);
    const auto text = scratchFile("notes.txt");
    text.replaceWithText("this is not audio\n");
    const auto noise = scratchFile("noise.wav");
    juce::MemoryBlock bytes(4096);
    // A fixed seed makes the random bytes the same on every run.
    juce::Random(7).fillBitsRandomly(bytes.getData(), bytes.getSize());
    noise.replaceWithData(bytes.getData(), bytes.getSize());

    for (const auto& bad : {text, noise})
    {
        SCOPED_TRACE(bad.getFileName());
        // Opening the good file first makes each failure visibly clear a name and two channels.
        open(good.getFullPathName());
        ASSERT_EQ(source->getNumChannels(), 2);
        open(bad.getFullPathName());
        EXPECT_EQ(source->getFileName()->getValue()->getString(), "");
        EXPECT_EQ(source->getNumChannels(), 0);
        EXPECT_TRUE(source->getLastError().contains(bad.getFileName()));
    }
    // Closed: blocks are silence.
    auto block = pull(makeChain(44100.0), 2);
    EXPECT_EQ(block.getMagnitude(0, kBlock), 0.0f);
}

TEST_F(StreamingFileAudioSourceTest, MissingFileGivesSilenceAndKeepsThePosition)
{
    const auto good =
        audiotest::writeTestFile(scratchFile("good.wav"), FileKind::wav, 1, 44100.0, kFileLength);
    open(good.getFullPathName());
    auto& front = makeChain(44100.0);
    pull(front, 1);
    ASSERT_EQ(position(), kBlock);

    open(scratchFile("missing.wav").getFullPathName());
    juce::AudioBuffer<float> block(1, kBlock);
    block.clear();
    // The block is filled with 1.0 first, so zeros show the source wrote silence rather than
    // leaving the buffer alone.
    for (int i = 0; i < kBlock; ++i)
        block.setSample(0, i, 1.0f);
    front.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, kBlock));
    EXPECT_EQ(block.getMagnitude(0, kBlock), 0.0f);
    // A failed open keeps the position reached with the previous file.
    EXPECT_EQ(position(), kBlock);
}

TEST_F(StreamingFileAudioSourceTest, WritingThePositionParametersSeeks)
{
    // 48000 samples at 48 kHz, one second long.
    const auto file = audiotest::writeTestFile(scratchFile("seek.wav"), FileKind::wav, 2, 48000.0, 48000);
    const auto reference = audiotest::readWholeFile(file);
    open(file.getFullPathName());
    auto& front = makeChain(48000.0);

    // Through the chain's exposed parameter (the file source's own).
    chain->getControllable()->getParameter("nextReadPosition")->getValue()->setInt(1000);
    expectSamples(pull(front, 2), reference, 1000);
    EXPECT_EQ(position(), 1000 + kBlock);

    // In seconds.
    source->getParameter("nextReadSeconds")->getValue()->setFloat(0.5);
    EXPECT_EQ(position(), 24000);
    expectSamples(pull(front, 2), reference, 24000);

    // Through the positionable front.
    auto* positionable = chain->getPositionableAudioSource();
    positionable->setNextReadPosition(2000);
    EXPECT_EQ(positionable->getNextReadPosition(), 2000);
    expectSamples(pull(front, 2), reference, 2000);
    EXPECT_EQ(positionable->getNextReadPosition(), 2000 + kBlock);
    EXPECT_EQ(positionable->getTotalLength(), 48000);

    // Through the front's own parameter (not the one the chain exposes).
    auto* frontControllable = dynamic_cast<kxoControllableAPI::Controllable*>(positionable);
    ASSERT_NE(frontControllable, nullptr);
    auto* frontPosition = frontControllable->getParameter("nextReadPosition");
    EXPECT_EQ(frontPosition->getValue()->getInt(), 2000 + kBlock);
    EXPECT_EQ(frontControllable->getParameter("totalLength")->getValue()->getInt(), 48000);
    // Writing the front's parameter seeks the source too, so both read 3512 after one pull.
    frontPosition->getValue()->setInt(3000);
    expectSamples(pull(front, 2), reference, 3000);
    EXPECT_EQ(frontPosition->getValue()->getInt(), 3000 + kBlock);
    EXPECT_EQ(position(), 3000 + kBlock);

    // Positions are clamped to the file.
    source->getNextReadPosition()->getValue()->setInt(1 << 30);
    EXPECT_EQ(position(), 48000);
}

TEST_F(StreamingFileAudioSourceTest, ChainExposesTheFileSourcesPositionNotTheFronts)
{
    const auto file = audiotest::writeTestFile(scratchFile("a.wav"), FileKind::wav, 1, 44100.0, kFileLength);
    open(file.getFullPathName());
    chain = new AudioSourceChain(audiotest::forwardToFirst(), nullptr);
    chain->setRootSource(source.get());
    // A gain stage between root and front checks that the positionable proxy does not hide the
    // file source's parameters.
    chain->addSource(new GainAudioSource(), true);
    chain->enablePositionableProxy();
    auto* exposed = chain->getControllable();
    for (auto name : {"nextReadPosition", "totalLength"})
    {
        SCOPED_TRACE(name);
        ASSERT_NE(exposed->getParameter(name), nullptr);
        // Equal value pointers mean the chain exposes the source's own value objects, not copies.
        EXPECT_EQ(exposed->getParameter(name)->getValue(), source->getParameter(name)->getValue());
    }
    EXPECT_NE(exposed->getParameter("gain"), nullptr);
    // Parameters of every stage stay reachable: the gain's and the file name's.
    EXPECT_NE(exposed->getParameter("audioFileName"), nullptr);
    EXPECT_EQ(exposed->getParameter("totalLength")->getValue()->getInt(), kFileLength);
}

/** A WAV header whose data chunk claims @p dataBytes, in a sparse file really that long (the
    source trusts no header beyond the bytes a file holds). */
juce::File writeOversizedWav(const juce::File& file, int bitsPerSample, juce::uint32 dataBytes,
                             bool extendToClaim = true)
{
    // A 44-byte PCM mono header at 44100 Hz: RIFF chunk, 16-byte fmt chunk, then a data chunk of
    // dataBytes.
    juce::MemoryOutputStream out;
    const int bytesPerFrame = bitsPerSample / 8;
    out.write("RIFF", 4);
    out.writeInt((int)0xfffffff0u);
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1); // PCM
    out.writeShort(1); // mono
    out.writeInt(44100);
    out.writeInt(44100 * bytesPerFrame);
    out.writeShort((short)bytesPerFrame);
    out.writeShort((short)bitsPerSample);
    out.write("data", 4);
    out.writeInt((int)dataBytes);
    // Without extension, only 64 zero bytes follow the header, whatever the data chunk claims.
    if (!extendToClaim)
        for (int i = 0; i < 64; ++i)
            out.writeByte(0);
    file.replaceWithData(out.getData(), out.getDataSize());
    // With extension, the file is resized to the header plus dataBytes, so the claimed length is
    // really present.
    if (extendToClaim)
        std::filesystem::resize_file(file.getFullPathName().toStdString(),
                                     out.getDataSize() + (std::uintmax_t)dataBytes);
    return file;
}

TEST_F(StreamingFileAudioSourceTest, RefusesFilesOf2To31Minus1SamplesOrMore)
{
    // 8-bit mono, so 0xfffffff0 bytes are as many samples.
    const auto huge = writeOversizedWav(scratchFile("huge.wav"), 8, 0xfffffff0u);      // 4294967280 samples
    // 16-bit mono halves the byte count: 0xfffffffe / 2 is 2^31 - 1, the first length refused.
    const auto atLimit = writeOversizedWav(scratchFile("limit.wav"), 16, 0xfffffffeu); // 2147483647 samples
    const auto belowLimit =
        writeOversizedWav(scratchFile("below.wav"), 16, 0xfffffffcu); // 2147483646 samples
    // Both readers refuse these: the streaming source clears its name and reports "too long", and
    // the memory source returns kTooLong.
    for (const auto& file : {huge, atLimit})
    {
        SCOPED_TRACE(file.getFileName());
        open(file.getFullPathName());
        EXPECT_EQ(source->getFileName()->getValue()->getString(), "");
        EXPECT_EQ(source->getNumChannels(), 0);
        EXPECT_TRUE(source->getLastError().contains("too long"));
        juce::ReferenceCountedObjectPtr<MemoryAudioSource> memory(new MemoryAudioSource());
        EXPECT_EQ(memory->readFromFile(file), MemoryAudioSource::kTooLong);
    }
    open(belowLimit.getFullPathName());
    // One sample below the limit is still opened, with its full claimed length.
    EXPECT_EQ(source->getTotalLength()->getValue()->getInt(), 2147483646);
}

TEST_F(StreamingFileAudioSourceTest, HeaderClaimingMoreThanTheFileHoldsReadsWhatIsThere)
{
    // 64 bytes of 16-bit mono samples behind a data chunk that claims 2 GB.
    const auto lying = writeOversizedWav(scratchFile("lying.wav"), 16, 0x7ffff000u, false);
    open(lying.getFullPathName());
    EXPECT_EQ(source->getNumChannels(), 1);
    EXPECT_EQ(source->getTotalLength()->getValue()->getInt(), 32);
    juce::ReferenceCountedObjectPtr<MemoryAudioSource> memory(new MemoryAudioSource());
    EXPECT_EQ(memory->readFromFile(lying), MemoryAudioSource::kReadOk);
    EXPECT_EQ(memory->getTotalLength(), 32);
}
} // namespace

namespace
{
TEST_F(StreamingFileAudioSourceTest, OpeningTellsTheStagesAndASourceMayOutliveItsChain)
{
    // The probe counts each onInputChanged call; it produces no audio and is never pulled.
    struct Probe : ChainableAudioSourceProvider
    {
        juce::AudioSource* getAudioSource() override { return nullptr; }
        bool isControllable() override { return false; }
        void onInputChanged(AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override
        {
            ++changes;
        }
        int changes = 0;
    };
    const auto a = audiotest::writeTestFile(scratchFile("a.wav"), FileKind::wav, 1, 44100.0, 100);
    const auto b = audiotest::writeTestFile(scratchFile("b.aiff"), FileKind::aiff, 2, 48000.0, 200);
    juce::ReferenceCountedObjectPtr<Probe> probe(new Probe());
    chain = new AudioSourceChain(audiotest::forwardToFirst(), nullptr);
    chain->setRootSource(source.get());
    chain->addSource(probe.get());
    // Adding the probe counts as its first input change.
    ASSERT_EQ(probe->changes, 1);
    open(a.getFullPathName());
    // Opening a file in the root notifies the later stages once.
    EXPECT_EQ(probe->changes, 2);

    chain = nullptr; // tells the probe it left the chain
    ASSERT_EQ(probe->changes, 3);
    open(b.getFullPathName()); // no chain to tell any more
    EXPECT_EQ(source->getNumChannels(), 2);
    EXPECT_EQ(source->getTotalLength()->getValue()->getInt(), 200);
    EXPECT_EQ(probe->changes, 3);
}
} // namespace

namespace
{
/** Writes the test signal through @p format (FLAC, Ogg Vorbis). */
juce::File writeCompressed(const juce::File& file, juce::AudioFormat& format, int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(c, i, audiotest::testSignal(i, c));
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), 44100.0, (unsigned int)numChannels, 16, {}, 0));
    // On success the writer takes ownership of the stream, so the unique_ptr lets go of it; if no
    // writer is made, the stream is deleted and the file stays without audio.
    if (writer != nullptr)
    {
        stream.release();
        // The writer finishes the file when it is destroyed at the end of this scope.
        writer->writeFromAudioSampleBuffer(buffer, 0, numSamples);
    }
    return file;
}

TEST_F(StreamingFileAudioSourceTest, OpensFlacAndOggVorbisToo)
{
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto flacFile = writeCompressed(scratchFile("take.flac"), flac, 2, 44100);
    const auto oggFile = writeCompressed(scratchFile("take.ogg"), ogg, 1, 44100);

    open(flacFile.getFullPathName());
    EXPECT_EQ(source->getNumChannels(), 2);
    EXPECT_EQ(source->getTotalLength()->getValue()->getInt(), 44100);
    // FLAC is lossless, so the first block matches the decoded file exactly.
    expectSamples(pull(makeChain(44100.0), 2), audiotest::readWholeFile(flacFile), 0);

    // The chain is dropped, so the Ogg file is opened on a source with no chain.
    chain = nullptr;
    open(oggFile.getFullPathName());
    EXPECT_EQ(source->getNumChannels(), 1);
    EXPECT_EQ(source->getSampleRate(), 44100.0);
    // Vorbis is lossy, so only the channel count, rate and approximate length are checked.
    EXPECT_NEAR(source->getTotalLength()->getValue()->getInt(), 44100, 2048); // whole Vorbis frames
}
} // namespace
