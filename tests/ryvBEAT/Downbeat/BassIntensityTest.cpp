/*
 * Tests the per-onset bass level that CBassIntensity computes: the low-passed signal's RMS over a
 * window centred on each onset. The helper levels() shows the call order a run needs: SetPointers
 * with the onset positions and the output array, then InitSegment with the signal length, the
 * segment start and two onset indices, then FeedInBuffer block by block. FinishSegment values
 * onsets whose window was not complete when feeding ended. Outputs start at -1, so onsets that
 * were never valued stay visible.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Downbeat/BassIntensity.h"
#include "qParamEQ/ParametricEqIf.h"

namespace
{
constexpr int kSampleRate = 44100;

// Owns one instance for a test's scope and destroys it when the scope ends.
struct BassHolder
{
    explicit BassHolder(int iNumOfChannels = 1)
    {
        // The 0.08 s window gives 0.08 * 44100 = 3528 samples, the value WindowLength checks. The
        // 100 Hz cutoff matches the reference filter in the RMS test.
        EXPECT_EQ(CBassIntensity::CreateInstance(pCBass, kSampleRate, iNumOfChannels, 100.F, 0.08F), 0);
    }
    ~BassHolder() { CBassIntensity::DestroyInstance(pCBass); }
    CBassIntensity* operator->() { return pCBass; }
    CBassIntensity* pCBass = nullptr;
};

std::vector<float> sine(double dFreq, int iLength, double dAmp = 1.)
{
    std::vector<float> afSignal(static_cast<size_t>(iLength));
    for (int i = 0; i < iLength; i++)
        afSignal[i] = static_cast<float>(dAmp * std::sin(6.283185307179586 * dFreq * i / kSampleRate));
    return afSignal;
}

// Runs one segment starting at iSegStart with the given onsets and returns one value per onset.
std::vector<float> levels(std::vector<float>& afSignal, std::vector<int> aiOnsets, int iSegStart,
                          int iBlockSize)
{
    // A fresh instance per call, so no filter state carries over between runs.
    BassHolder bass;
    std::vector<float> afOut(aiOnsets.size(), -1.F);
    EXPECT_EQ(bass->SetPointers(aiOnsets.data(), afOut.data()), 0);
    EXPECT_EQ(bass->InitSegment(static_cast<int>(afSignal.size()), iSegStart, 0,
                                static_cast<int>(aiOnsets.size()) - 1),
              0);
    // The last block may be shorter: 88200 samples in 1024-sample blocks give 86 full blocks and
    // one of 136.
    for (size_t i = 0; i < afSignal.size(); i += iBlockSize)
    {
        // FeedInBuffer takes an array of channel pointers; here there is a single channel.
        float* pfBlock = afSignal.data() + i;
        EXPECT_EQ(
            bass->FeedInBuffer(&pfBlock, static_cast<int>(std::min<size_t>(iBlockSize, afSignal.size() - i))),
            0);
    }
    return afOut;
}

TEST(BassIntensity, WindowLength)
{
    BassHolder bass;
    EXPECT_EQ(bass->GetWindowLength(), 3528);
}

TEST(BassIntensity, LowSineIsLoudHighSineIsNot)
{
    const int iStart = 1000; // absolute position of the segment
    std::vector<int> aiOnsets;
    for (int i = 1; i < 20; i++)
        aiOnsets.push_back(iStart + i * 4410); // every 100 ms, the last one 5 ms before the end
    std::vector<float> afLow = sine(50., 20 * 4410);
    for (float fLevel : levels(afLow, aiOnsets, iStart, 1024))
        EXPECT_NEAR(fLevel, 0.686F, 0.01F); // RMS 0.707 times the low-pass gain 0.970 at 50 Hz

    std::vector<float> afHigh = sine(1000., 20 * 4410);
    for (float fLevel : levels(afHigh, aiOnsets, iStart, 1024))
        EXPECT_LT(fLevel, 0.01F); // about -40 dB at 1 kHz
}

TEST(BassIntensity, OnsetAtSegmentStartIsValuedWhenPrimed)
{
    BassHolder bass;
    std::vector<int> aiOnsets = {500, 20000};
    std::vector<float> afOut(2, -1.F);
    std::vector<float> afSignal = sine(50., 44100);
    ASSERT_EQ(bass->SetPointers(aiOnsets.data(), afOut.data()), 0);
    ASSERT_EQ(bass->InitSegment(44100, 500, 0, 1), 0);
    float* pfBlock = afSignal.data();
    // half a window is enough for the mirrored window around the segment start
    ASSERT_EQ(bass->FeedInBuffer(&pfBlock, 3528 / 2 - 1), 0);
    EXPECT_EQ(afOut[0], -1.F);
    pfBlock += 3528 / 2 - 1;
    ASSERT_EQ(bass->FeedInBuffer(&pfBlock, 1), 0);
    EXPECT_GT(afOut[0], 0.5F);
    // The onset at 20000 is far beyond what has been fed, so it stays untouched.
    EXPECT_EQ(afOut[1], -1.F);
}

TEST(BassIntensity, SameValuesForAnyBlockSize)
{
    std::vector<float> afSignal = sine(60., 44100);
    std::vector<float> afSweep = sine(85., 44100, 0.5);
    for (size_t i = 0; i < afSignal.size(); i++)
        afSignal[i] *= static_cast<float>(i) / afSignal.size(); // rising level
    for (size_t i = 0; i < afSignal.size(); i += 2)
        afSignal[i] += afSweep[i];
    // 10 lies within a window half (1764) of the start; 44000 and 44099 lie within one of the end
    // at 44100.
    const std::vector<int> aiOnsets = {10, 5000, 12345, 30000, 44000, 44099};
    const std::vector<float> afReference = levels(afSignal, aiOnsets, 0, 44100);
    for (int iBlockSize : {1, 512, 32768})
        EXPECT_EQ(levels(afSignal, aiOnsets, 0, iBlockSize), afReference) << iBlockSize;
    // onsets in the last half window are valued through the mirrored end
    EXPECT_GT(afReference.back(), 0.F);
}

// Away from the segment's ends every value is the RMS of the low-passed signal over the window
// centred on the onset (W/2 samples before it, W - W/2 from it on), whatever the block size.
TEST(BassIntensity, ValuesAreTheRmsOfTheFilteredSignalAroundEachOnset)
{
    std::vector<float> afSignal = sine(70., 3 * 44100);
    const std::vector<float> afOvertone = sine(140., 3 * 44100, 0.3);
    for (size_t i = 0; i < afSignal.size(); i++)
        afSignal[i] = (afSignal[i] + afOvertone[i]) * static_cast<float>(0.2 + std::fmod(i / 9000., 1.));

    // A separate low-pass with the same 100 Hz cutoff and Q of 1/√2; the 1e-5 relative tolerance
    // only holds if it matches the filter inside CBassIntensity.
    CParametricEqIf* pCEq = nullptr;
    ASSERT_EQ(CParametricEqIf::CreateInstance(pCEq, static_cast<float>(kSampleRate), 1), 0);
    pCEq->SetType(CParametricEqIf::kLowPass);
    pCEq->SetParam(CParametricEqIf::kParamFrequency, 100.F);
    pCEq->SetParam(CParametricEqIf::kParamQ, 0.70710677F);
    std::vector<float> afFiltered(afSignal.size());
    float* pfIn = afSignal.data();
    float* pfOut = afFiltered.data();
    ASSERT_EQ(pCEq->Process(&pfIn, &pfOut, static_cast<int>(afSignal.size())), 0);
    CParametricEqIf::DestroyInstance(pCEq);

    const int iWindow = 3528;
    // Each onset is at least 1764 samples from both ends (128000 + 1764 = 129764 is below 132300);
    // neighbouring onsets such as 2000, 2001 and 2002 must each get their own window.
    const std::vector<int> aiOnsets = {2000,  2001,  2002,  5000,   9999,  10000,
                                       44100, 70000, 70001, 100000, 128000};
    for (int iBlockSize : {1, 100, 1024, 44100})
    {
        SCOPED_TRACE(iBlockSize);
        const std::vector<float> afLevels = levels(afSignal, aiOnsets, 0, iBlockSize);
        for (size_t o = 0; o < aiOnsets.size(); o++)
        {
            double dSum = 0.;
            // For the onset at 2000 this sums samples 236 through 3763.
            for (int i = aiOnsets[o] - iWindow / 2; i < aiOnsets[o] - iWindow / 2 + iWindow; i++)
                dSum += static_cast<double>(afFiltered[static_cast<size_t>(i)]) *
                        afFiltered[static_cast<size_t>(i)];
            const double dRms = std::sqrt(dSum / iWindow);
            EXPECT_NEAR(afLevels[o], dRms, 1e-5 * dRms) << "onset at " << aiOnsets[o];
        }
    }
}

TEST(BassIntensity, FinishSegmentValuesTheRemainingOnsets)
{
    BassHolder bass;
    std::vector<int> aiOnsets = {1000, 9000, 9900};
    std::vector<float> afOut(3, -1.F);
    std::vector<float> afSignal = sine(50., 10000);
    ASSERT_EQ(bass->SetPointers(aiOnsets.data(), afOut.data()), 0);
    // The declared length of 44100 is longer than the 10000 samples fed, so the windows of onsets
    // 9000 and 9900 cannot complete during feeding.
    ASSERT_EQ(bass->InitSegment(44100, 0, 0, 2), 0);
    float* pfBlock = afSignal.data();
    ASSERT_EQ(bass->FeedInBuffer(&pfBlock, 10000), 0);
    EXPECT_GT(afOut[0], 0.6F);
    EXPECT_EQ(afOut[2], -1.F);
    // After FinishSegment the last two onsets hold about the same steady 50 Hz level as an onset
    // inside the signal.
    ASSERT_EQ(bass->FinishSegment(), 0);
    EXPECT_NEAR(afOut[1], 0.686F, 0.02F);
    EXPECT_NEAR(afOut[2], 0.686F, 0.02F);
}

TEST(BassIntensity, SilenceGivesZero)
{
    std::vector<float> afSilence(20000, 0.F);
    for (float fLevel : levels(afSilence, {100, 10000, 19000}, 0, 512))
        EXPECT_EQ(fLevel, 0.F);
}

TEST(BassIntensity, InvalidArguments)
{
    CBassIntensity* pCBass = nullptr;
    // Zero channels and a 5 Hz cutoff are both refused with the same code, and the pointer stays
    // null.
    EXPECT_EQ(CBassIntensity::CreateInstance(pCBass, 44100, 0, 100.F, 0.08F), 5000003);
    EXPECT_EQ(CBassIntensity::CreateInstance(pCBass, 44100, 1, 5.F, 0.08F), 5000003);
    EXPECT_EQ(pCBass, nullptr);
    EXPECT_EQ(CBassIntensity::DestroyInstance(pCBass), 5000003);

    BassHolder bass;
    float afBlock[16] = {};
    float* pfBlock = afBlock;
    int iOnset = 0;
    EXPECT_EQ(bass->FeedInBuffer(&pfBlock, 16), 5000002); // no pointers yet
    // Each of the onset and output pointers is checked on its own.
    EXPECT_EQ(bass->SetPointers(nullptr, afBlock), 5000003);
    EXPECT_EQ(bass->SetPointers(&iOnset, nullptr), 5000003);
    // Negative lengths and segment starts are refused, as are null channel arrays and negative
    // sample counts below.
    EXPECT_EQ(bass->InitSegment(-1, 0, 0, 0), 5000003);
    EXPECT_EQ(bass->InitSegment(10, -1, 0, 0), 5000003);
    EXPECT_EQ(bass->FeedInBuffer(nullptr, 16), 5000003);
    EXPECT_EQ(bass->FeedInBuffer(&pfBlock, -1), 5000003);
}
} // namespace
