// The fast 16-bit WAV path of ryvbeat gives exactly JUCE's samples, and declines what it cannot.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <juce_audio_formats/juce_audio_formats.h>

#include "PcmWavReader.h"

namespace
{
class PcmWavReaderTest : public ::testing::Test
{
protected:
    // Each test gets its own temporary .wav; write() replaces its content and juceReader() reopens
    // it through m_formats.
    juce::TemporaryFile m_temp{".wav"};
    juce::File m_file = m_temp.getFile();
    juce::AudioFormatManager m_formats;

    // Without registering the basic formats, createReaderFor finds no WAV format and juceReader()
    // returns null.
    void SetUp() override { m_formats.registerBasicFormats(); }

    /** Noise over the whole range (both extremes included) written at @p iBits. */
    void write(int iChannels, int iFrames, int iBits, float fLevel = 1.F)
    {
        juce::AudioBuffer<float> buffer(iChannels, iFrames);
        // The fixed seed 42 makes the noise, and so the file's bytes, the same on every run.
        juce::Random random(42);
        for (int c = 0; c < iChannels; ++c)
            for (int i = 0; i < iFrames; ++i)
                buffer.setSample(c, i, fLevel * (random.nextFloat() * 2.2F - 1.1F));
        // With a level of 0 every sample stays zero, which is how the silent file for the decline
        // test is made.
        if (fLevel > 0.F)
        {
            // Channel 0 starts with -1 and 1 so both full-scale extremes are in the file, whatever
            // the noise draws.
            buffer.setSample(0, 0, -1.F);
            buffer.setSample(0, 1, 1.F);
        }
        // A JUCE FileOutputStream on an existing file writes after its end, so the old content is
        // removed first.
        m_file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream>(m_file);
        std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
            stream.get(), 44100.0, static_cast<unsigned>(iChannels), iBits, {}, 0));
        ASSERT_NE(writer, nullptr);
        // The stream is released only once the writer exists; if creation failed, the unique_ptr
        // still deletes it.
        stream.release();
        // The writer is destroyed when write() returns, and only then is the file finished for the
        // readers.
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, iFrames));
    }

    std::unique_ptr<juce::AudioFormatReader> juceReader()
    {
        return std::unique_ptr<juce::AudioFormatReader>(m_formats.createReaderFor(m_file));
    }
};

TEST_F(PcmWavReaderTest, ReadsExactlyJucesSamplesAtAnyOffset)
{
    for (int iChannels : {1, 2})
    {
        SCOPED_TRACE(testing::Message() << iChannels << " channels");
        // The 20011 frames run past any 4-frame step, so every read below ends on a partial step.
        const int iFrames = 20011; // not a multiple of the 4-frame steps
        write(iChannels, iFrames, 16);
        auto reader = juceReader();
        ASSERT_NE(reader, nullptr);
        // open() returns null when it declines the file; here it must accept the 16-bit PCM file.
        auto fast = ryvbeat::PcmWavReader::open(m_file, *reader);
        ASSERT_NE(fast, nullptr);
        // Each start runs to the end of the file: from 7 that is 20004 frames, from 12345 it is
        // 7666.
        for (const juce::int64 iStart : {juce::int64(0), juce::int64(7), juce::int64(12345)})
        {
            const int iNum = static_cast<int>(iFrames - iStart);
            juce::AudioBuffer<float> expected(iChannels, iNum), actual(iChannels, iNum);
            ASSERT_TRUE(reader->read(&expected, 0, iNum, iStart, true, true));
            ASSERT_TRUE(fast->read(actual.getArrayOfWritePointers(), iStart, iNum));
            // memcmp compares the float bits, so the fast path must match JUCE exactly, not within
            // a tolerance.
            for (int c = 0; c < iChannels; ++c)
                EXPECT_EQ(
                    std::memcmp(expected.getReadPointer(c), actual.getReadPointer(c), sizeof(float) * iNum),
                    0)
                    << "channel " << c << " from " << iStart;
        }
    }
}

TEST_F(PcmWavReaderTest, DeclinesOtherDepthsExtensibleHeadersAndSilence)
{
    // 24-bit samples are another depth, so open() must decline even a readable file.
    write(2, 10000, 24);
    auto reader = juceReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ryvbeat::PcmWavReader::open(m_file, *reader), nullptr);

    // JUCE writes more than two channels with an extensible format header.
    write(3, 10000, 16);
    reader = juceReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ryvbeat::PcmWavReader::open(m_file, *reader), nullptr);

    // Silence proves nothing about where the samples lie: JUCE reads it.
    write(2, 10000, 16, 0.F);
    reader = juceReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ryvbeat::PcmWavReader::open(m_file, *reader), nullptr);
}
} // namespace
