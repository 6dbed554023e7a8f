/*
 * Provides the chain tests' shared set-up and audio helpers. Each test starts the parameter types'
 * timers and gets a fresh scratch folder, and TearDown removes that folder before stopping the
 * timers again. Test files are written as 16-bit WAV or AIFF from testSignal and read back through
 * JUCE's basic formats, so tests can compare samples exactly. CountingSource fills every block
 * with a running sample index and logs each requested block size.
 */
#include "AudioTestSupport.h"

namespace audiotest
{
void ChainTest::SetUp()
{
    // Paired with stopTimersForAllTypes in TearDown, which runs only after the scratch folder is
    // gone.
    kxoControllableAPI::ParameterType::initTimersForAllTypes();
    // getNonexistentSibling picks another name when a folder named after this test is still there,
    // so two runs never share files.
    m_folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("ControllableAudioTests")
                   .getChildFile(::testing::UnitTest::GetInstance()->current_test_info()->name())
                   .getNonexistentSibling();
    // An assertion in SetUp stops the test before its body runs when the folder cannot be made.
    ASSERT_TRUE(m_folder.createDirectory());
}

void ChainTest::TearDown()
{
    m_folder.deleteRecursively();
    kxoControllableAPI::ParameterType::stopTimersForAllTypes();
}

// The numerator stays in -1024..1023, so samples lie in [-0.25, 0.25); for sample 1 on channel 1,
// (3 + 1000) % 2048 = 1003, minus 1024 is -21, giving -21/4096.
float testSignal(int sample, int channel)
{
    // Multiples of 2^-12 below 0.5 in magnitude survive 16-bit storage exactly.
    return (float)(((sample * 3 + channel * 1000) % 2048) - 1024) / 4096.0f;
}

juce::File writeTestFile(const juce::File& file, FileKind kind, int numChannels, double sampleRate,
                         int numSamples)
{
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(c, i, testSignal(i, c));
    // The old file is removed first because a JUCE file output stream writes after any existing
    // content.
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (kind == FileKind::wav)
        format = std::make_unique<juce::WavAudioFormat>();
    else
        format = std::make_unique<juce::AiffAudioFormat>();
    auto stream = file.createOutputStream();
    EXPECT_NE(stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format->createWriterFor(stream.get(), sampleRate, (unsigned int)numChannels, 16, {}, 0));
    EXPECT_NE(writer, nullptr);
    if (writer != nullptr)
    {
        // Once the writer exists it owns the stream and deletes it, so the unique_ptr gives it up;
        // if creation fails the stream stays owned here and is freed on return.
        stream.release();
        writer->writeFromAudioSampleBuffer(buffer, 0, numSamples);
    }
    // The writer is destroyed when this function returns, which finishes the file before the
    // caller reads it.
    return file;
}

juce::AudioBuffer<float> readWholeFile(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    // A missing or unreadable file gives an empty buffer with no channels.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&buffer, 0, (int)reader->lengthInSamples, 0, true, true);
    return buffer;
}

kxoControllableLib::ForwardingStrategy* forwardToFirst()
{
    // A new instance on every call, so no two chains share a strategy object.
    return new kxoControllableLib::ForwardToFirstStrategy();
}

void CountingSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    // The size is logged before onBlock runs, so the callback already sees its own block recorded.
    blockSizes.push_back(block.numSamples);
    if (onBlock)
        onBlock(block.numSamples);
    // Only the requested region from startSample onward is written; with position 256 on channel
    // 1, the first sample becomes 256.5.
    for (int c = 0; c < block.buffer->getNumChannels(); ++c)
        for (int i = 0; i < block.numSamples; ++i)
            block.buffer->setSample(c, block.startSample + i, (float)(position + i) + 0.5f * (float)c);
    // Advancing after the fill lets the next block carry on from where this one stopped.
    position += block.numSamples;
}
} // namespace audiotest
