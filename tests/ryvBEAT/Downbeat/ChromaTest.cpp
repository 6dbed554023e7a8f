/*
 * Tests the pitch-class (chroma) analyser through its create, analyse and get-results cycle. Each
 * test makes an instance through ChromaHolder, feeds mono or stereo sine blocks with Analyze, then
 * reads twelve values with GetResults. The checks cover frame and hop lengths per sample rate and
 * a 440 Hz sine that must put 1 at class 9 with all other classes near zero. They also cover
 * independence from block size, carry-over of a stretch shorter than one frame, silence giving
 * zeros, stereo mixing and argument errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Downbeat/Chroma.h"

namespace
{
// 440 Hz is A, so every sine test below expects its maximum at this index.
constexpr int kA = 9; // pitch-class index of A

// Creates the analyser in the constructor and destroys it in the destructor, so the instance is
// released even when an ASSERT leaves a test early; operator-> lets tests call members directly,
// while pCChroma is passed to feed.
struct ChromaHolder
{
    ChromaHolder(int iSampleRate, int iNumOfChannels = 1)
    {
        EXPECT_EQ(CChroma::CreateInstance(pCChroma, iSampleRate, iNumOfChannels), 0);
    }
    ~ChromaHolder() { CChroma::DestroyInstance(pCChroma); }
    CChroma* operator->() { return pCChroma; }
    CChroma* pCChroma = nullptr;
};

// Returns iLength samples of dAmp*sin(2*pi*f*n/fs); for example, 440 Hz at 44100 Hz advances about
// 0.0627 rad per sample.
std::vector<float> sine(double dFreq, int iLength, int iSampleRate, double dAmp = 0.5)
{
    std::vector<float> afSignal(static_cast<size_t>(iLength));
    for (int i = 0; i < iLength; i++)
        afSignal[i] = static_cast<float>(dAmp * std::sin(6.283185307179586 * dFreq * i / iSampleRate));
    return afSignal;
}

// Feeds a mono signal in blocks of iBlockSize.
void feed(CChroma* pCChroma, std::vector<float>& afSignal, int iBlockSize)
{
    for (size_t i = 0; i < afSignal.size(); i += iBlockSize)
    {
        float* pfBlock = afSignal.data() + i;
        // The last block is shorter when the length is not a multiple of iBlockSize; for example,
        // 22050 samples in blocks of 1024 end with a block of 546.
        const int iCount = static_cast<int>(std::min<size_t>(iBlockSize, afSignal.size() - i));
        // Passing &pfBlock makes the single pointer a one-channel array of channel pointers; an
        // ASSERT failure here returns only from feed, not from the calling test.
        ASSERT_EQ(pCChroma->Analyze(&pfBlock, iCount), 0);
    }
}

TEST(Chroma, FrameAndHopFollowTheSampleRate)
{
    struct
    {
        int iSampleRate, iFrame, iHop;
    } const kCases[] = {{22050, 2048, 512}, {44100, 4096, 1024}, {48000, 4096, 1115}, {96000, 8192, 2229}};
    for (const auto& sCase : kCases)
    {
        ChromaHolder chroma(sCase.iSampleRate);
        EXPECT_EQ(chroma->GetFrameLength(), sCase.iFrame) << sCase.iSampleRate;
        EXPECT_EQ(chroma->GetHopLength(), sCase.iHop) << sCase.iSampleRate;
    }
}

TEST(Chroma, SteadySineGivesItsPitchClass)
{
    for (int iSampleRate : {22050, 44100, 96000})
    {
        ChromaHolder chroma(iSampleRate);
        // Half a second of signal, for example 22050 samples at 44100, spans several full frames
        // at the hop.
        std::vector<float> afSignal = sine(440., iSampleRate / 2, iSampleRate);
        feed(chroma.pCChroma, afSignal, 1024);
        float afChroma[12];
        ASSERT_EQ(chroma->GetResults(afChroma), 0);
        for (int c = 0; c < 12; c++)
        {
            if (c == kA)
                EXPECT_FLOAT_EQ(afChroma[c], 1.F) << iSampleRate;
            else
                EXPECT_LT(afChroma[c], 0.05F) << "class " << c << " at " << iSampleRate;
        }
    }
}

TEST(Chroma, ResultDoesNotDependOnBlockSize)
{
    // Two tones, roughly C4 and G4, are mixed so that more than one class is non-zero and a
    // block-size effect would show in several bins.
    std::vector<float> afSignal = sine(261.63, 30000, 44100);
    std::vector<float> afSecond = sine(392.0, 30000, 44100, 0.3);
    for (size_t i = 0; i < afSignal.size(); i++)
        afSignal[i] += afSecond[i];
    float afReference[12];
    {
        ChromaHolder chroma(44100);
        // One 30000-sample block is the reference; blocks of 1, 512 and 4096 must give float-equal
        // values, so the internal buffering must not change the frames that are analysed.
        feed(chroma.pCChroma, afSignal, 30000);
        ASSERT_EQ(chroma->GetResults(afReference), 0);
    }
    for (int iBlockSize : {1, 512, 4096})
    {
        ChromaHolder chroma(44100);
        feed(chroma.pCChroma, afSignal, iBlockSize);
        float afChroma[12];
        ASSERT_EQ(chroma->GetResults(afChroma), 0);
        for (int c = 0; c < 12; c++)
            EXPECT_FLOAT_EQ(afChroma[c], afReference[c]) << "block size " << iBlockSize;
    }
}

TEST(Chroma, ShortStretchGivesZerosAndCarriesOver)
{
    ChromaHolder chroma(44100);
    std::vector<float> afSignal = sine(440., 3000, 44100); // shorter than N = 4096
    // 3000 samples are fewer than one frame, so all values are zero; the 2000 added below make
    // 5000 buffered samples, which is one full frame, and A then reaches 1.
    feed(chroma.pCChroma, afSignal, 3000);
    float afChroma[12];
    ASSERT_EQ(chroma->GetResults(afChroma), 0);
    for (float fValue : afChroma)
        EXPECT_EQ(fValue, 0.F);

    // the buffered 3000 samples complete a frame with the next stretch
    std::vector<float> afMore = sine(440., 2000, 44100);
    feed(chroma.pCChroma, afMore, 2000);
    ASSERT_EQ(chroma->GetResults(afChroma), 0);
    EXPECT_FLOAT_EQ(afChroma[kA], 1.F);
}

TEST(Chroma, SilenceGivesZeros)
{
    ChromaHolder chroma(44100);
    std::vector<float> afSilence(20000, 0.F);
    feed(chroma.pCChroma, afSilence, 1024);
    float afChroma[12];
    // Silence must give exact zeros, checked with EXPECT_EQ rather than a tolerance.
    ASSERT_EQ(chroma->GetResults(afChroma), 0);
    for (float fValue : afChroma)
        EXPECT_EQ(fValue, 0.F);
}

TEST(Chroma, StereoIsMixedToMono)
{
    std::vector<float> afLeft = sine(440., 20000, 44100);
    std::vector<float> afRight(afLeft.size(), 0.F);
    // With the right channel silent, the left channel's A sine must still give 1 at A after the
    // channels are mixed.
    ChromaHolder chroma(44100, 2);
    for (size_t i = 0; i < afLeft.size(); i += 1024)
    {
        float* appfBlock[2] = {afLeft.data() + i, afRight.data() + i};
        ASSERT_EQ(chroma->Analyze(appfBlock, static_cast<int>(std::min<size_t>(1024, afLeft.size() - i))), 0);
    }
    float afChroma[12];
    ASSERT_EQ(chroma->GetResults(afChroma), 0);
    EXPECT_FLOAT_EQ(afChroma[kA], 1.F);
}

TEST(Chroma, InvalidArguments)
{
    CChroma* pCChroma = nullptr;
    // Zero channels is rejected and the output pointer stays null; destroying that null pointer
    // returns the same error code.
    EXPECT_EQ(CChroma::CreateInstance(pCChroma, 44100, 0), 5000003);
    EXPECT_EQ(pCChroma, nullptr);
    EXPECT_EQ(CChroma::DestroyInstance(pCChroma), 5000003);

    ChromaHolder chroma(44100);
    float afBlock[16] = {};
    float* pfBlock = afBlock;
    EXPECT_EQ(chroma->Analyze(nullptr, 16), 5000003);
    EXPECT_EQ(chroma->Analyze(&pfBlock, -1), 5000003);
    // A count of zero is accepted, while a negative count is an error.
    EXPECT_EQ(chroma->Analyze(&pfBlock, 0), 0);
    EXPECT_EQ(chroma->GetResults(nullptr), 5000003);
}
} // namespace
