#include "ControllableAudio/sources/PcmFileExtent.h"

namespace kxoControllableAudio
{
namespace
{
// A file with more chunks before its samples than this is not one we take.
constexpr int kMaxChunks = 4096;
// The stack block JUCE's WAV and AIFF readers decode through (480 * 3 * 4 bytes).
constexpr juce::int64 kReaderBlockBytes = 5760;

bool isPcmFileReader(const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

bool idIs(const char* pcId, const char* pcExpected)
{
    return std::memcmp(pcId, pcExpected, 4) == 0;
}

/** Byte offset of the first sample of a RIFF/WAVE or FORM/AIFF(C) file, or -1. */
juce::int64 findSampleDataStart(juce::FileInputStream& in)
{
    char acHeader[12];
    if (in.read(acHeader, 12) != 12)
        return -1;
    const bool bWave = idIs(acHeader, "RIFF") && idIs(acHeader + 8, "WAVE");
    const bool bAiff = idIs(acHeader, "FORM") && (idIs(acHeader + 8, "AIFF") || idIs(acHeader + 8, "AIFC"));
    if (!bWave && !bAiff)
        return -1;

    const juce::int64 iFileSize = in.getTotalLength();
    juce::int64 iPos = 12;
    for (int i = 0; i < kMaxChunks && iPos + 8 <= iFileSize; ++i)
    {
        char acId[4];
        if (!in.setPosition(iPos) || in.read(acId, 4) != 4)
            return -1;
        const juce::int64 iSize = bWave ? (juce::int64)(juce::uint32)in.readInt()
                                        : (juce::int64)(juce::uint32)in.readIntBigEndian();
        if (bWave && idIs(acId, "data"))
            return iPos + 8;
        if (bAiff && idIs(acId, "SSND"))
        {
            const juce::int64 iOffset = (juce::int64)(juce::uint32)in.readIntBigEndian();
            return iPos + 16 + iOffset;
        }
        iPos += 8 + iSize + (iSize & 1);
    }
    return -1;
}
} // namespace

juce::int64 pcmFramesHeldByFile(const juce::File& file, int iNumChannels, int iBitsPerSample)
{
    if (iNumChannels <= 0 || iBitsPerSample <= 0)
        return -1;
    juce::FileInputStream in(file);
    if (in.failedToOpen())
        return -1;
    // Where the sample data cannot be located, the whole file is still an upper bound.
    const juce::int64 iDataStart = juce::jmax((juce::int64)0, findSampleDataStart(in));
    const juce::int64 iFrameBytes = (juce::int64)iNumChannels * ((iBitsPerSample + 7) / 8);
    return juce::jmax((juce::int64)0, in.getTotalLength() - iDataStart) / iFrameBytes;
}

void limitReaderToFileContent(juce::AudioFormatReader& reader, const juce::File& file)
{
    if (!isPcmFileReader(reader))
        return;
    const auto iHeld = pcmFramesHeldByFile(file, (int)reader.numChannels, (int)reader.bitsPerSample);
    if (iHeld >= 0 && iHeld < reader.lengthInSamples)
        reader.lengthInSamples = iHeld;
}

bool readerCanDecodeFrames(const juce::AudioFormatReader& reader)
{
    if (!isPcmFileReader(reader))
        return true;
    // The readers decode these depths only; others leave the caller's buffer unwritten, and a
    // frame of no whole byte divides by zero.
    const unsigned int uBits = reader.bitsPerSample;
    if (uBits != 8 && uBits != 16 && uBits != 24 && uBits != 32)
        return false;
    const juce::int64 iFrameBytes = (juce::int64)reader.numChannels * uBits / 8;
    return iFrameBytes > 0 && iFrameBytes <= kReaderBlockBytes;
}
} // namespace kxoControllableAudio
