/*
 * Reads 16-bit PCM WAV samples by walking the RIFF chunks itself and converting the raw
 * little-endian bytes to floats in blocks, beside a JUCE reader of the same file. open checks the
 * host byte order and the JUCE reader's format, finds the fmt and data chunks with readLayout, and
 * cross-checks them against that reader. It then decodes two stretches both ways and keeps the
 * fast reader only if they match bit for bit and are not all zero. read seeks to a frame and
 * converts through a reusable buffer of int16 samples.
 */
#include "PcmWavReader.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ryvbeat
{
namespace
{
constexpr int kMaxChunks = 4096; // as many chunks before the samples as the file sources accept
// Fixes the size of the pointer array in read; open refuses files with more channels.
constexpr int kMaxChannels = 64;
constexpr int kCheckFrames = 4096; // frames compared with JUCE at the start and in the middle
// 1/32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0; a power-of-two scale keeps each
// product exact.
constexpr float kfScale = 1.F / 32768.F;
constexpr int kRawBufferSamples = 8192; // 16 KiB of file samples per read

bool idIs(const char* pcId, const char* pcExpected)
{
    return std::memcmp(pcId, pcExpected, 4) == 0;
}

int readLittleInt16(const unsigned char* pucBytes)
{
    // The bytes combine unsigned, so the result is 0 to 65535, as the unsigned header fields read
    // with it need.
    return pucBytes[0] | (pucBytes[1] << 8);
}

// The result is 64-bit, so a chunk size near 4 GiB stays positive and the position sums below do
// not overflow.
juce::int64 readLittleUint32(const unsigned char* pucBytes)
{
    return static_cast<juce::int64>(pucBytes[0]) | (static_cast<juce::int64>(pucBytes[1]) << 8) |
           (static_cast<juce::int64>(pucBytes[2]) << 16) | (static_cast<juce::int64>(pucBytes[3]) << 24);
}

struct WavLayout
{
    int iFormatTag = 0;
    int iChannels = 0;
    juce::int64 iSampleRate = 0;
    int iBlockAlign = 0;
    int iBitsPerSample = 0;
    // -1 marks that no data chunk has been found.
    juce::int64 iDataStart = -1;
    juce::int64 iDataBytes = 0;
};

/** The format chunk and the first data chunk of a RIFF/WAVE file; false when either is missing. */
bool readLayout(juce::FileInputStream& in, WavLayout& layout)
{
    unsigned char aucHeader[12];
    if (in.read(aucHeader, 12) != 12 || !idIs(reinterpret_cast<char*>(aucHeader), "RIFF") ||
        !idIs(reinterpret_cast<char*>(aucHeader) + 8, "WAVE"))
        return false;
    const juce::int64 iFileSize = in.getTotalLength();
    juce::int64 iPos = 12;
    bool bHaveFormat = false;
    // Each chunk header needs 8 bytes inside the file, and the walk stops after kMaxChunks chunks.
    for (int i = 0; i < kMaxChunks && iPos + 8 <= iFileSize; ++i)
    {
        unsigned char aucChunk[8];
        if (!in.setPosition(iPos) || in.read(aucChunk, 8) != 8)
            return false;
        const char* pcId = reinterpret_cast<char*>(aucChunk);
        const juce::int64 iSize = readLittleUint32(aucChunk + 4);
        // The format fields lie at offsets 0, 2, 4, 12 and 14 of the chunk body; a longer fmt
        // chunk is read for its first 16 bytes only.
        if (idIs(pcId, "fmt "))
        {
            unsigned char aucFormat[16];
            if (iSize < 16 || in.read(aucFormat, 16) != 16)
                return false;
            layout.iFormatTag = readLittleInt16(aucFormat);
            layout.iChannels = readLittleInt16(aucFormat + 2);
            layout.iSampleRate = readLittleUint32(aucFormat + 4);
            layout.iBlockAlign = readLittleInt16(aucFormat + 12);
            layout.iBitsPerSample = readLittleInt16(aucFormat + 14);
            bHaveFormat = true;
        }
        else if (idIs(pcId, "data"))
        {
            layout.iDataStart = iPos + 8;
            layout.iDataBytes = iSize;
            // A data chunk that comes before any fmt chunk ends the walk as a failure.
            return bHaveFormat;
        }
        // Chunks are padded to an even size: a 15-byte chunk at 12 moves the walk to 12 + 8 + 15 +
        // 1 = 36.
        iPos += 8 + iSize + (iSize & 1);
    }
    return false;
}

// memcmp compares bit patterns, so -0.0 against 0.0 counts as different. bAnyNonZero carries
// across calls, so it covers both stretches.
bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, bool& bAnyNonZero)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const float fA = a.getSample(c, i);
            if (std::memcmp(&fA, b.getReadPointer(c) + i, sizeof(float)) != 0)
                return false;
            bAnyNonZero = bAnyNonZero || fA != 0.F;
        }
    }
    return true;
}

void convertFrames(const int16_t* piRaw, int iChannels, float* const* ppfChannels, int iNumFrames)
{
    int i = 0;
#if defined(__SSE2__)
    // Only stereo has a vector path; other channel counts, and the last frames, go through the
    // scalar loop.
    if (iChannels == 2)
    {
        // Four frames: sign-extend to 32 bits, convert, split left from right, scale.
        const __m128 v4Scale = _mm_set1_ps(kfScale);
        for (; i + 4 <= iNumFrames; i += 4)
        {
            const __m128i v8Raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piRaw + 2 * i));
            // Pairing each 16-bit value with itself puts it in the upper half of a 32-bit lane.
            // The arithmetic shift by 16 then sign-extends it, so 0xFFFF becomes -1. Lo holds L0
            // R0 L1 R1, Hi holds L2 R2 L3 R3.
            const __m128 v4Lo = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v8Raw, v8Raw), 16));
            const __m128 v4Hi = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v8Raw, v8Raw), 16));
            // Shuffle (2,0,2,0) takes lanes 0 and 2 of each half, giving L0 L1 L2 L3; (3,1,3,1)
            // gives the right channel.
            _mm_storeu_ps(ppfChannels[0] + i,
                          _mm_mul_ps(_mm_shuffle_ps(v4Lo, v4Hi, _MM_SHUFFLE(2, 0, 2, 0)), v4Scale));
            _mm_storeu_ps(ppfChannels[1] + i,
                          _mm_mul_ps(_mm_shuffle_ps(v4Lo, v4Hi, _MM_SHUFFLE(3, 1, 3, 1)), v4Scale));
        }
    }
#endif
    // Starts where the vector loop stopped: with 10 stereo frames, i is 8 here and the last 2 are
    // converted one at a time.
    for (; i < iNumFrames; ++i)
        for (int c = 0; c < iChannels; ++c)
            ppfChannels[c][i] = static_cast<float>(piRaw[i * iChannels + c]) * kfScale;
}
} // namespace

PcmWavReader::PcmWavReader(std::unique_ptr<juce::FileInputStream> stream, juce::int64 iDataStart,
                           int iChannels)
    : m_stream(std::move(stream)), m_iDataStart(iDataStart), m_iChannels(iChannels)
{
}

std::unique_ptr<PcmWavReader> PcmWavReader::open(const juce::File& file, juce::AudioFormatReader& reference)
{
    // The raw samples are taken as they lie in memory: little-endian hosts only.
    const uint16_t uiOne = 1;
    unsigned char ucFirstByte = 0;
    // The first byte of the value 1 is 1 only on a little-endian host.
    std::memcpy(&ucFirstByte, &uiOne, 1);
    const int iChannels = static_cast<int>(reference.numChannels);
    // A positive length also keeps iCheck below at least 1.
    if (ucFirstByte != 1 || reference.getFormatName() != "WAV file" || reference.usesFloatingPointData ||
        reference.bitsPerSample != 16 || iChannels < 1 || iChannels > kMaxChannels ||
        reference.lengthInSamples <= 0)
        return nullptr;

    auto stream = std::make_unique<juce::FileInputStream>(file);
    WavLayout layout;
    if (stream->failedToOpen() || !readLayout(*stream, layout))
        return nullptr;
    const juce::int64 iFrameBytes = 2 * iChannels;
    // The data chunk must hold at least as many frames as JUCE reports, and the stream must really
    // contain them, so a truncated file is refused.
    if (layout.iFormatTag != 1 || layout.iChannels != iChannels || layout.iBitsPerSample != 16 ||
        layout.iBlockAlign != iFrameBytes ||
        static_cast<double>(layout.iSampleRate) != reference.sampleRate ||
        layout.iDataBytes / iFrameBytes < reference.lengthInSamples ||
        layout.iDataStart + reference.lengthInSamples * iFrameBytes > stream->getTotalLength())
        return nullptr;

    std::unique_ptr<PcmWavReader> fast(new PcmWavReader(std::move(stream), layout.iDataStart, iChannels));
    // Two stretches decoded both ways must agree, and not merely in silence.
    const int iCheck = static_cast<int>(juce::jmin<juce::int64>(kCheckFrames, reference.lengthInSamples));
    juce::AudioBuffer<float> fromJuce(iChannels, iCheck), fromFast(iChannels, iCheck);
    bool bAnyNonZero = false;
    // The second start is the middle: with 100000 frames, (100000 - 4096) / 2 = 47952. A file of
    // 4096 frames or fewer is checked at 0 twice.
    for (const juce::int64 iStart : {juce::int64(0), (reference.lengthInSamples - iCheck) / 2})
    {
        if (!reference.read(&fromJuce, 0, iCheck, iStart, true, true) ||
            !fast->read(fromFast.getArrayOfWritePointers(), iStart, iCheck) ||
            !sameSamples(fromJuce, fromFast, bAnyNonZero))
            return nullptr;
    }
    // Stretches that are all zero agree whatever the decoding, so they prove nothing, and such a
    // file goes through JUCE.
    return bAnyNonZero ? std::move(fast) : nullptr;
}

bool PcmWavReader::read(float* const* ppfChannels, juce::int64 iStartFrame, int iNumFrames)
{
    if (iNumFrames <= 0)
        return true;
    // Frame 1000 of a stereo file lies 1000 * 2 * 2 = 4000 bytes after the data start.
    if (!m_stream->setPosition(m_iDataStart + iStartFrame * 2 * m_iChannels))
        return false;
    // In pieces through a small buffer, so that this path holds no more memory than JUCE's.
    const int iFramesPerPiece = juce::jmax(1, kRawBufferSamples / m_iChannels);
    // The buffer is sized once, on the first read, and then reused; for stereo that is 4096 frames
    // of 8192 samples.
    if (m_aiRaw.empty())
        m_aiRaw.resize(static_cast<size_t>(iFramesPerPiece * m_iChannels));
    // open keeps m_iChannels at or below kMaxChannels, so this array covers every channel.
    float* apfPiece[kMaxChannels];
    for (int iDone = 0; iDone < iNumFrames;)
    {
        const int iNum = juce::jmin(iFramesPerPiece, iNumFrames - iDone);
        const int iBytes = iNum * m_iChannels * static_cast<int>(sizeof(int16_t));
        // A short read fails the whole call; frames already converted stay in the caller's arrays.
        if (m_stream->read(m_aiRaw.data(), iBytes) != iBytes)
            return false;
        // The pointers advance by iDone, so each piece lands right after the previous one.
        for (int c = 0; c < m_iChannels; ++c)
            apfPiece[c] = ppfChannels[c] + iDone;
        convertFrames(m_aiRaw.data(), m_iChannels, apfPiece, iNum);
        iDone += iNum;
    }
    return true;
}
} // namespace ryvbeat
