/*
 * Tests the internal detector: derived sizes per sample rate, factory error codes, band layouts,
 * block-size limits and the assertions that stop bad calls. It also covers planar against
 * interleaved input, the merge that FinishProcessing applies to close marks, raw against
 * normalised energies, and detection with explicit and automatic bands. Each case builds its own
 * instance through the Detector wrapper and feeds synthetic drum signals from a fixed-seed
 * generator, so runs are repeatable. Several tests place marks directly with AddOnset and then
 * call FinishProcessing, so the merge is checked without running detection.
 */
#include "OnsetSignals.h"

#include "OnsetTracking/OnsetErrors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kxoOnsetTracking;
using namespace onsettest;

namespace
{
// One row of expected derived sizes for a single sample rate.
struct SizeCase
{
    int iRate;
    // Values are listed in stDerivedSizes field order. At 44100 Hz, for example, the bin width is
    // 44100/2048 = 21.53, truncated to 21. The merge distance is 44100/20 = 2205, W+D is 8+33 =
    // 41, the statistics interval is 6 × 44100 = 264600 and the buffer is 32768 + 2048 = 34816.
    COnsetTrackingIntern::stDerivedSizes sExpected;
};

// Hand-computed with the integer rules (truncating division).
const SizeCase kasSizeCases[] = {
    // The last column is the rise window's reach past frame t-D: the frame length in hops less
    // half the smoothing length, 0 from 44.1 kHz on.
    //        N     bins  bw  buffer  H    D   F   M   merge W   W+D  interval lowest octaves reach
    {11025, {2048, 1024, 5, 34816, 17, 8, 4, 5, 551, 2, 10, 66150, 50, 10, 6}},
    {22050, {2048, 1024, 10, 34816, 34, 17, 8, 10, 1102, 4, 21, 132300, 25, 10, 4}},
    {32000, {2048, 1024, 15, 34816, 49, 24, 12, 15, 1600, 6, 30, 192000, 16, 10, 2}},
    {44100, {2048, 1024, 21, 34816, 67, 33, 16, 20, 2205, 8, 41, 264600, 11, 10, 0}},
    {48000, {2048, 1024, 23, 34816, 73, 36, 18, 22, 2400, 9, 45, 288000, 10, 10, 0}},
    {96000, {4096, 2048, 23, 36864, 145, 72, 36, 45, 4800, 18, 90, 576000, 10, 11, 0}},
};
} // namespace

TEST(OnsetTrackingIntern, DerivedSizesFollowTheIntegerRules)
{
    for (const SizeCase& c : kasSizeCases)
    {
        SCOPED_TRACE(c.iRate);
        // Each rate gets a fresh detector with one band and the default interval argument 0.
        Detector sDetector(c.iRate);
        const COnsetTrackingIntern::stDerivedSizes& s = sDetector->GetDerivedSizes();
        const COnsetTrackingIntern::stDerivedSizes& e = c.sExpected;
        EXPECT_EQ(s.iFrameLength, e.iFrameLength);
        EXPECT_EQ(s.iNumOfBins, e.iNumOfBins);
        EXPECT_EQ(s.iBinWidth, e.iBinWidth);
        EXPECT_EQ(s.iBufferSize, e.iBufferSize);
        EXPECT_EQ(s.iHistoryLength, e.iHistoryLength);
        EXPECT_EQ(s.iPeakDelay, e.iPeakDelay);
        EXPECT_EQ(s.iSmoothingLength, e.iSmoothingLength);
        EXPECT_EQ(s.iMaskLength, e.iMaskLength);
        EXPECT_EQ(s.iMergeDistance, e.iMergeDistance);
        EXPECT_EQ(s.iRiseWindow, e.iRiseWindow);
        EXPECT_EQ(s.iAmplitudeHistoryLength, e.iAmplitudeHistoryLength);
        EXPECT_EQ(s.iStatisticsInterval, e.iStatisticsInterval);
        EXPECT_EQ(s.iLowestAutoBandEdge, e.iLowestAutoBandEdge);
        EXPECT_EQ(s.iNumOfOctaves, e.iNumOfOctaves);
        EXPECT_EQ(s.iRiseLookahead, e.iRiseLookahead);
        // With no explicit bands, the single band spans bin 0 up to iNumOfBins.
        EXPECT_EQ(sDetector->GetNumOfBands(), 1);
        EXPECT_EQ(sDetector->GetBandEdge(0), 0);
        EXPECT_EQ(sDetector->GetBandEdge(1), e.iNumOfBins);
    }
    // An explicit interval of 1000 ms gives one second of samples, where the default 0 gives six
    // seconds in the table.
    EXPECT_EQ(COnsetTrackingIntern::ComputeDerivedSizes(44100, 1000).iStatisticsInterval, 44100);
}

TEST(OnsetTrackingIntern, FactoryCodes)
{
    // The pointer is preset to a non-null dummy, so the check below proves that a failed create
    // writes nullptr.
    COnsetTracking* pCDetector = reinterpret_cast<COnsetTracking*>(1);
    // 11024 is just below the lowest tabled rate of 11025 and is rejected with its own code.
    EXPECT_EQ(COnsetTrackingIntern::CreateInstance(pCDetector, 11024, 1, 0, 1, nullptr, 0),
              kInvalidSampleRate);
    EXPECT_EQ(pCDetector, nullptr);
    EXPECT_EQ(COnsetTrackingIntern::CreateInstance(pCDetector, 44100, 0, 0, 1, nullptr, 0),
              kInvalidNumOfChannels);
    // Band counts of 11 and -1 are out of range. A count of 3 without edges, with descending
    // edges, or with an edge above the 22050 Hz Nyquist limit is also kInvalidParam.
    EXPECT_EQ(COnsetTrackingIntern::CreateInstance(pCDetector, 44100, 1, 0, 11, nullptr, 0), kInvalidParam);
    EXPECT_EQ(COnsetTrackingIntern::CreateInstance(pCDetector, 44100, 1, 0, -1, nullptr, 0), kInvalidParam);
    EXPECT_EQ(COnsetTrackingIntern::CreateInstance(pCDetector, 44100, 1, 0, 3, nullptr, 0), kInvalidParam);
    const int aiDescending[] = {4000, 1000};
    EXPECT_EQ(COnsetTrackingIntern::CreateInstance(pCDetector, 44100, 1, 0, 3, aiDescending, 0),
              kInvalidParam);
    const int aiAboveNyquist[] = {30000};
    EXPECT_EQ(COnsetTrackingIntern::CreateInstance(pCDetector, 44100, 1, 0, 2, aiAboveNyquist, 0),
              kInvalidParam);
    EXPECT_EQ(pCDetector, nullptr);
    // Destroying an instance through a null pointer is reported rather than ignored.
    EXPECT_EQ(COnsetTrackingIntern::DestroyInstance(pCDetector), kInvalidParam);
}

TEST(OnsetTrackingIntern, BandLayouts)
{
    // Hz edges map to bins at the 21 Hz bin width: 210/21 = 10 and 2100/21 = 100, with outer edges
    // 0 and 1024.
    const int aiEdgesHz[] = {210, 2100};
    Detector sExplicit(44100, 1, 0, 3, aiEdgesHz);
    EXPECT_EQ(sExplicit->GetNumOfBands(), 3);
    EXPECT_EQ(sExplicit->GetBandEdge(0), 0);
    EXPECT_EQ(sExplicit->GetBandEdge(1), 10);
    EXPECT_EQ(sExplicit->GetBandEdge(2), 100);
    EXPECT_EQ(sExplicit->GetBandEdge(3), 1024);
    EXPECT_FALSE(sExplicit->IsAutomaticBandMode());

    // A band count of 0 selects automatic mode, which starts with a single band.
    Detector sAutomatic(44100, 1, 0, 0);
    EXPECT_TRUE(sAutomatic->IsAutomaticBandMode());
    EXPECT_EQ(sAutomatic->GetNumOfBands(), 1);

    // In raw mode 1, a band count of 0 does not select automatic mode.
    Detector sRawOneBand(44100, 1, 1, 0);
    EXPECT_FALSE(sRawOneBand->IsAutomaticBandMode());
    EXPECT_EQ(sRawOneBand->GetNumOfBands(), 1);
}

TEST(OnsetTrackingIntern, BlockSizeLimit)
{
    Detector sDetector(44100, 2);
    // 34817 samples, one more than the 34816-sample buffer, so the death test can overflow it.
    std::vector<float> afBlock(2048 + 32769, 0.F);
    float* apfChannels[] = {afBlock.data(), afBlock.data()};

    // 1000 frames are fewer than one 2048-sample frame, so nothing is analysed yet.
    sDetector->Process(apfChannels, 1000);
    EXPECT_EQ(sDetector->GetNumOfBufferedSamples(), 1000);
    sDetector->Process(apfChannels, 32768); // accepted after any earlier call
    EXPECT_LT(sDetector->GetNumOfBufferedSamples(), 2048);
    sDetector->Process(apfChannels, 32768);
    // Frames of 2048 at a 256-sample hop: (66536 - 2048)/256 = 251 after truncation, plus 1 gives
    // 252.
    EXPECT_EQ(sDetector->GetNumOfFramesAnalysed(), (1000 + 2 * 32768 - 2048) / 256 + 1);
    // A null pointer with zero frames is accepted. The interleaved test uses this call to analyse
    // samples pushed beforehand.
    EXPECT_EQ(sDetector->Process(nullptr, 0), kNoError);
}

TEST(OnsetTrackingInternDeathTest, BlockSizeViolationsStop)
{
    Detector sDetector(44100, 2);
    std::vector<float> afBlock(2048 + 32769, 0.F);
    float* apfChannels[] = {afBlock.data(), afBlock.data()};
    // The parentheses are escaped because EXPECT_DEATH matches a regular expression. 34817 frames
    // exceed the free space of the empty buffer.
    EXPECT_DEATH(sDetector->Process(apfChannels, 2048 + 32769),
                 "!\\(iNumberOfFrames > \\(m_iBufferSize - m_iBufferPointer\\)\\)");
    // A null channel is caught whether it is the first channel or a later one, each by its own
    // assertion.
    float* apfMissing[] = {afBlock.data(), nullptr};
    EXPECT_DEATH(sDetector->Process(apfMissing, 16), "!\\(!ppfInputBufferInterleaved\\[ch\\]\\)");
    float* apfFirstMissing[] = {nullptr, afBlock.data()};
    EXPECT_DEATH(sDetector->Process(apfFirstMissing, 16), "!\\(!ppfInputBufferInterleaved\\[0\\]\\)");
    EXPECT_DEATH(sDetector->PushIntoBuffer(static_cast<float**>(nullptr), 16),
                 "!\\(!ppfInputBufferInterleaved\\)");
    // Flushing 1 sample from an empty buffer exceeds its fill.
    EXPECT_DEATH(sDetector->FlushBuffer(1), "!\\(iNumberOfSamplesToFlush > m_iBufferPointer\\)");
}

TEST(OnsetTrackingIntern, MonoMixOfPlanarAndInterleavedInput)
{
    // The mix is what the detector analyses, so the two forms must yield identical marks.
    const int iRate = 44100;
    // One second per channel, with the snare only on the left and the kick only on the right, so
    // the mono mix must carry both.
    std::vector<float> afLeft(iRate, 0.F);
    std::vector<float> afRight(iRate, 0.F);
    Noise sNoise;
    AddSnare(afLeft, 10000, iRate, 0.8F, sNoise);
    AddKick(afRight, 30000, iRate, 0.8F);
    std::vector<float> afInterleaved;
    for (int i = 0; i < iRate; ++i)
    {
        afInterleaved.push_back(afLeft[static_cast<size_t>(i)]);
        afInterleaved.push_back(afRight[static_cast<size_t>(i)]);
    }

    Detector sPlanar(iRate, 2);
    // 441-sample blocks (10 ms), the same for both detectors.
    for (int iStart = 0; iStart < iRate; iStart += 441)
    {
        float* apfChannels[] = {afLeft.data() + iStart, afRight.data() + iStart};
        sPlanar->Process(apfChannels, 441);
    }
    sPlanar->FinishProcessing();

    Detector sInterleaved(iRate, 2);
    for (int iStart = 0; iStart < iRate; iStart += 441)
    {
        // The offset is 2 × iStart because each interleaved frame holds two samples.
        sInterleaved->PushIntoBuffer(afInterleaved.data() + 2 * iStart, 441);
        sInterleaved->Process(nullptr, 0);
    }
    sInterleaved->FinishProcessing();

    const std::vector<Mark> asPlanar = MarksOf(sPlanar.p);
    const std::vector<Mark> asInterleaved = MarksOf(sInterleaved.p);
    // Exactly one mark per hit.
    ASSERT_EQ(asPlanar.size(), 2U);
    ASSERT_EQ(asInterleaved.size(), asPlanar.size());
    for (size_t i = 0; i < asPlanar.size(); ++i)
    {
        EXPECT_EQ(asInterleaved[i].iPosition, asPlanar[i].iPosition);
        // Exact float equality, not a tolerance: both input forms must yield the same mix.
        EXPECT_EQ(asInterleaved[i].fEnergy, asPlanar[i].fEnergy);
    }
}

TEST(OnsetTrackingIntern, FinishMergesCloseMarksIntoTheStrongest)
{
    // 1 - e^-3 is the normalised energy the strongest cluster receives.
    const float kfTop = 1.F - std::exp(-3.F);
    // Marks placed directly into the store so the merge is tested on its own: after a silent
    // flush no further mark appears.
    Detector sDetector(44100);
    sDetector->AddOnset(10000, 0.5F);
    // 1323 samples after the first mark, inside the 2205-sample merge distance, so both marks
    // merge into the stronger one.
    sDetector->AddOnset(11323, 1.0F); // 30 ms later and stronger: the cluster centre
    sDetector->AddOnset(50000, 0.3F);
    sDetector->FinishProcessing();

    const std::vector<Mark> asMarks = MarksOf(sDetector.p);
    ASSERT_EQ(asMarks.size(), 2U);
    EXPECT_EQ(asMarks[0].iPosition, 11323);
    EXPECT_FLOAT_EQ(asMarks[0].fEnergy, kfTop); // the strongest cluster, summed energy 1.5
    EXPECT_EQ(asMarks[1].iPosition, 50000);
    // The lone mark is scaled against the strongest cluster's sum: 1 - exp(-3 × 0.3 / 1.5) = 1 -
    // e^-0.6 ≈ 0.451.
    EXPECT_FLOAT_EQ(asMarks[1].fEnergy, 1.F - std::exp(-3.F * 0.3F / 1.5F));
}

TEST(OnsetTrackingIntern, MergeKeepsMarksNextToAnAbsorbedOne)
{
    // C absorbs B; A then finds B (already taken) within its reach. Counting B twice would end
    // the merge before D is seen and drop a separate onset.
    Detector sDetector(44100);
    // A–B and B–C are 2000 samples apart, within 2205. A–C is 4000 apart, and D is 6000 after C.
    sDetector->AddOnset(0, 1.0F);     // A
    sDetector->AddOnset(2000, 0.5F);  // B
    sDetector->AddOnset(4000, 2.0F);  // C
    sDetector->AddOnset(10000, 0.7F); // D
    sDetector->FinishProcessing();
    // A is kept on its own because its only neighbour B was already taken by C.
    EXPECT_EQ(PositionsOf(MarksOf(sDetector.p)), (std::vector<int>{0, 4000, 10000}));
    // C's cluster (0.5 + 2.0 = 2.5) is the strongest, so it receives the top energy.
    EXPECT_FLOAT_EQ(sDetector->GetOnsetEnergy(1), 1.F - std::exp(-3.F));
}

TEST(OnsetTrackingIntern, MergeIgnoresMarksWithoutEnergy)
{
    Detector sDetector(44100);
    // Zero, NaN and negative energies are all dropped, leaving only the mark at 60000.
    sDetector->AddOnset(1000, 0.F);
    sDetector->AddOnset(20000, std::nanf(""));
    sDetector->AddOnset(40000, -1.F);
    sDetector->AddOnset(60000, 0.4F);
    sDetector->FinishProcessing();
    EXPECT_EQ(PositionsOf(MarksOf(sDetector.p)), (std::vector<int>{60000}));

    // A store holding only a zero-energy mark ends up empty.
    Detector sEmpty(44100);
    sEmpty->AddOnset(1000, 0.F);
    sEmpty->FinishProcessing();
    EXPECT_EQ(sEmpty->GetNumOfOnsetMarks(), 0);
}

TEST(OnsetTrackingIntern, RawModeKeepsUnnormalisedMarks)
{
    const int iRate = 44100;
    std::vector<float> afSignal(3 * iRate, 0.F);
    Noise sNoise;
    // Six snares 20000 samples apart, far beyond the merge distance, so none of them merge.
    for (int i = 0; i < 6; ++i)
        AddSnare(afSignal, 5000 + i * 20000, iRate, 0.6F, sNoise);

    Detector sRaw(iRate, 1, 1, 1);
    const std::vector<Mark> asRaw = Detect(sRaw.p, afSignal);
    ASSERT_EQ(asRaw.size(), 6U);
    for (const Mark& s : asRaw)
    {
        // 1 - exp(-strength * spread): in (0, 1), and not the normalised scale.
        EXPECT_GT(s.fEnergy, 0.F);
        EXPECT_LT(s.fEnergy, 1.F);
    }
    Detector sNormal(iRate);
    // Raw mode changes the energies but not the positions.
    EXPECT_EQ(PositionsOf(Detect(sNormal.p, afSignal)), PositionsOf(asRaw));
}

TEST(OnsetTrackingIntern, ExplicitBandsDetectOnsetsInEachBand)
{
    const int iRate = 44100;
    std::vector<float> afSignal(3 * iRate, 0.F);
    Noise sNoise;
    const int aiHits[] = {10000, 40000, 70000, 100000};
    // The kick's energy is low and the differenced-noise hat is mostly high, so each lands in a
    // different explicit band.
    AddKick(afSignal, aiHits[0], iRate, 0.8F);        // low band
    AddHat(afSignal, aiHits[1], iRate, 0.8F, sNoise); // high band
    AddKick(afSignal, aiHits[2], iRate, 0.8F);
    AddHat(afSignal, aiHits[3], iRate, 0.8F, sNoise);

    // Edges at 500 and 4000 Hz give three bands.
    const int aiEdgesHz[] = {500, 4000};
    Detector sDetector(iRate, 1, 0, 3, aiEdgesHz);
    const std::vector<Mark> asMarks = Detect(sDetector.p, afSignal);
    ASSERT_EQ(asMarks.size(), 4U);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(asMarks[i].iPosition, aiHits[i], 0.006 * iRate);
}

TEST(OnsetTrackingIntern, AutomaticBandModeSplitsALowHeavySpectrum)
{
    // One second of statistics: three low partials, a faint noise floor and a few drum hits.
    const int iRate = 44100;
    std::vector<float> afSignal(3 * iRate, 0.F);
    Noise sNoise(7U);
    for (size_t i = 0; i < afSignal.size(); ++i)
    {
        const double dTime = static_cast<double>(i) / iRate;
        // Partials at 300, 600 and 1200 Hz with amplitude 0.2 each, over a noise floor of 0.001.
        afSignal[i] =
            static_cast<float>(0.2 * (std::sin(2. * kPi * 300. * dTime) + std::sin(2. * kPi * 600. * dTime) +
                                      std::sin(2. * kPi * 1200. * dTime))) +
            0.001F * sNoise.next();
    }
    for (int i = 0; i < 5; ++i)
        AddSnare(afSignal, 15000 + i * 25000, iRate, 0.8F, sNoise);

    // Band count 0 selects automatic mode. The 1000 ms interval (44100 samples) lets statistics
    // complete well within the three-second signal.
    Detector sDetector(iRate, 1, 0, 0, nullptr, 1000);
    ASSERT_TRUE(sDetector->IsAutomaticBandMode());
    // The signal is fed without finishing, so the edges read below are those set during
    // processing.
    Feed(sDetector.p, afSignal, 1024);

    const int iBands = sDetector->GetNumOfBands();
    EXPECT_GT(iBands, 1);
    EXPECT_LE(iBands, COnsetTrackingIntern::kMaxNumOfBands);
    EXPECT_EQ(sDetector->GetBandEdge(0), 0);
    EXPECT_EQ(sDetector->GetBandEdge(iBands), 1024);
    for (int b = 1; b < iBands; ++b)
    {
        EXPECT_GT(sDetector->GetBandEdge(b), sDetector->GetBandEdge(b - 1));
        // Every inner edge must be at or above the lowest automatic edge in the derived sizes.
        EXPECT_GE(sDetector->GetBandEdge(b), sDetector->GetDerivedSizes().iLowestAutoBandEdge);
    }
    // The lowest inner edge is the centroid of the spectrum's lower part: below 1200 Hz.
    EXPECT_LT(sDetector->GetBandEdge(1), 1200 / 21);

    sDetector->FinishProcessing();
    // Only a lower bound is checked; the exact count is not fixed.
    EXPECT_GE(sDetector->GetNumOfOnsetMarks(), 1);
}
