// The checked FLAC reader: the same samples as JUCE's reader for good files, in order and at
// random positions; damaged headers and frames read as silence instead of crashing.
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "ControllableAudio/sources/CheckedFlacAudioFormat.h"

namespace
{
using kxoControllableAudio::CheckedFlacAudioFormat;

constexpr int kRate = 22050;
constexpr int kFrames = 30000; // several FLAC blocks of 4096

juce::AudioBuffer<float> noiseAndTone(int iChannels)
{
    juce::AudioBuffer<float> buffer(iChannels, kFrames);
    juce::Random random(42);
    for (int iCh = 0; iCh < iChannels; ++iCh)
        for (int i = 0; i < kFrames; ++i)
            buffer.setSample(
                iCh, i, 0.5F * std::sin(0.01F * (float)(i * (iCh + 1))) + 0.1F * (random.nextFloat() - 0.5F));
    return buffer;
}

juce::MemoryBlock encodeFlac(const juce::AudioBuffer<float>& buffer, int iBits)
{
    juce::MemoryBlock bytes;
    juce::FlacAudioFormat flac;
    auto pStream = std::make_unique<juce::MemoryOutputStream>(bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> pWriter(
        flac.createWriterFor(pStream.get(), kRate, (unsigned)buffer.getNumChannels(), iBits, {}, 0));
    EXPECT_NE(pWriter, nullptr);
    if (pWriter == nullptr)
        return bytes;
    pStream.release();
    EXPECT_TRUE(pWriter->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()));
    pWriter.reset();
    return bytes;
}

std::unique_ptr<juce::AudioFormatReader> openChecked(const juce::MemoryBlock& bytes)
{
    CheckedFlacAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader>(
        format.createReaderFor(new juce::MemoryInputStream(bytes, true), true));
}

juce::AudioBuffer<float> readAll(juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> out((int)reader.numChannels, (int)reader.lengthInSamples);
    reader.read(&out, 0, out.getNumSamples(), 0, true, true);
    return out;
}

// Byte offset of the 8 bytes holding the first STREAMINFO's rate, channels, depth and length.
constexpr size_t kStreamInfoFields = 4 + 4 + 10;

juce::uint64 streamInfoFields(const juce::MemoryBlock& bytes)
{
    juce::uint64 uFields = 0;
    for (size_t i = 0; i < 8; ++i)
        uFields = (uFields << 8) | (juce::uint8)bytes[kStreamInfoFields + i];
    return uFields;
}

void setStreamInfoFields(juce::MemoryBlock& bytes, juce::uint64 uFields)
{
    for (size_t i = 0; i < 8; ++i)
        bytes[kStreamInfoFields + 7 - i] = (char)((uFields >> (8 * i)) & 0xff);
}
} // namespace

TEST(CheckedFlacAudioFormat, ReadsWhatJucesReaderReadsInOrderAndAtRandomPositions)
{
    for (const int iBits : {16, 24})
        for (const int iChannels : {1, 2})
        {
            SCOPED_TRACE(juce::String(iChannels) + " channels of " + juce::String(iBits) + " bits");
            const juce::MemoryBlock bytes = encodeFlac(noiseAndTone(iChannels), iBits);
            auto pChecked = openChecked(bytes);
            ASSERT_NE(pChecked, nullptr);
            juce::FlacAudioFormat juceFlac;
            std::unique_ptr<juce::AudioFormatReader> pJuce(
                juceFlac.createReaderFor(new juce::MemoryInputStream(bytes, true), true));
            ASSERT_NE(pJuce, nullptr);
            EXPECT_EQ(pChecked->numChannels, pJuce->numChannels);
            EXPECT_EQ(pChecked->bitsPerSample, pJuce->bitsPerSample);
            EXPECT_EQ(pChecked->sampleRate, pJuce->sampleRate);
            ASSERT_EQ(pChecked->lengthInSamples, kFrames);

            const auto expected = readAll(*pJuce);
            const auto whole = readAll(*pChecked);
            for (int iCh = 0; iCh < iChannels; ++iCh)
                for (int i = 0; i < kFrames; ++i)
                    ASSERT_EQ(whole.getSample(iCh, i), expected.getSample(iCh, i)) << iCh << " " << i;

            // Backwards, across block boundaries, and past the end (zeros).
            for (const int iStart : {25000, 4090, 12288, 0, 29990})
            {
                juce::AudioBuffer<float> part(iChannels, 100);
                pChecked->read(&part, 0, 100, iStart, true, true);
                for (int i = 0; i < 100; ++i)
                {
                    const float fExpected = iStart + i < kFrames ? expected.getSample(0, iStart + i) : 0.F;
                    ASSERT_EQ(part.getSample(0, i), fExpected) << iStart << " + " << i;
                }
            }
        }
}

TEST(CheckedFlacAudioFormat, AnUnknownLengthIsCountedOnce)
{
    juce::MemoryBlock bytes = encodeFlac(noiseAndTone(1), 16);
    // The last 36 bits are the total sample count; 0 means unknown.
    setStreamInfoFields(bytes, streamInfoFields(bytes) & ~((juce::uint64{1} << 36) - 1));
    auto pReader = openChecked(bytes);
    ASSERT_NE(pReader, nullptr);
    EXPECT_EQ(pReader->lengthInSamples, kFrames);
}

// JUCE's reader takes the channel count from the header and reads that many channel pointers
// from each frame; libFLAC sets only as many as the frame has, so a header claiming two
// channels over mono frames made it read a pointer nobody set (a crash when seeking).
TEST(CheckedFlacAudioFormat, FramesThatDisagreeWithTheHeaderReadAsSilence)
{
    juce::MemoryBlock bytes = encodeFlac(noiseAndTone(1), 16);
    const juce::uint64 uChannelsField = juce::uint64{7} << 41;
    setStreamInfoFields(bytes, (streamInfoFields(bytes) & ~uChannelsField) | (juce::uint64{1} << 41));
    auto pReader = openChecked(bytes);
    ASSERT_NE(pReader, nullptr);
    ASSERT_EQ(pReader->numChannels, 2U);
    for (const int iStart : {0, 5000, 100})
    {
        juce::AudioBuffer<float> part(2, 1000);
        for (int iCh = 0; iCh < 2; ++iCh)
            juce::FloatVectorOperations::fill(part.getWritePointer(iCh), 1.F, 1000);
        pReader->read(&part, 0, 1000, iStart, true, true);
        EXPECT_EQ(part.getMagnitude(0, 1000), 0.F) << iStart;
    }

    // A file that ends inside its header is refused.
    const juce::MemoryBlock cut(bytes.getData(), 20);
    EXPECT_EQ(openChecked(cut), nullptr);
}

TEST(CheckedFlacAudioFormat, RegisteredFormatsUseTheCheckedReaderForFlac)
{
    juce::AudioFormatManager formats;
    kxoControllableAudio::registerAudioFileFormats(formats, false);
    EXPECT_NE(dynamic_cast<CheckedFlacAudioFormat*>(formats.findFormatForFileExtension(".flac")), nullptr);
    EXPECT_NE(formats.findFormatForFileExtension(".wav"), nullptr);
    EXPECT_NE(formats.findFormatForFileExtension(".aiff"), nullptr);
    EXPECT_NE(formats.findFormatForFileExtension(".ogg"), nullptr);
    EXPECT_EQ(formats.findFormatForFileExtension(".mp3"), nullptr);
}
