// The detector on synthesised audio: where marks land, how many, and what bad input does.
#include "OnsetSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace onsettest;

namespace
{
const float kfTopEnergy = 1.F - std::exp(-3.F); // energy of the strongest cluster after normalisation

struct Pattern
{
    std::vector<float> afSignal;
    std::vector<int> aiHits; // ground-truth onset samples, ascending
};

// Two bars of a rock beat at 120 bpm repeated for 8 s: kick on 1 and 3, snare on 2 and 4, hats
// on every eighth note. Hits are shifted by a few odd samples so that they fall anywhere in a hop.
Pattern MakeDrumPattern(int iRate)
{
    Pattern s;
    s.afSignal.assign(static_cast<size_t>(Samples(8.5, iRate)), 0.F);
    Noise sNoise(99U);
    const double dEighth = 0.25;
    for (int i = 0; i < 32; ++i)
    {
        const int iPos = Samples(0.3 + i * dEighth, iRate) + (i * 37) % 251;
        if (i % 4 == 0)
            AddKick(s.afSignal, iPos, iRate, 0.7F);
        if (i % 4 == 2)
            AddSnare(s.afSignal, iPos, iRate, 0.5F, sNoise);
        AddHat(s.afSignal, iPos, iRate, 0.4F, sNoise);
        s.aiHits.push_back(iPos);
    }
    return s;
}

// Every hit has exactly one mark within the tolerance, and every mark belongs to a hit.
void ExpectOneMarkPerHit(const std::vector<Mark>& asMarks, const std::vector<int>& aiHits, int iTolerance)
{
    std::vector<int> aiMatches(aiHits.size(), 0);
    for (const Mark& sMark : asMarks)
    {
        bool bMatched = false;
        for (size_t h = 0; h < aiHits.size(); ++h)
        {
            if (std::abs(sMark.iPosition - aiHits[h]) <= iTolerance)
            {
                ++aiMatches[h];
                bMatched = true;
            }
        }
        EXPECT_TRUE(bMatched) << "spurious mark at " << sMark.iPosition;
    }
    for (size_t h = 0; h < aiHits.size(); ++h)
        EXPECT_EQ(aiMatches[h], 1) << "hit at " << aiHits[h];
}
} // namespace

TEST(OnsetDetection, ClickInSilenceIsMarkedAtItsSample)
{
    // Below 44.1 kHz the frame spans more hops than the smoothing delays the detection peak, so
    // the rate table reaches down to 22.05 kHz.
    for (const int iRate : {22050, 32000, 44100, 48000, 96000})
    {
        for (const int iClick : {20000, 20000 + 255, 33333})
        {
            SCOPED_TRACE(testing::Message() << iRate << " Hz, click at " << iClick);
            std::vector<float> afSignal(static_cast<size_t>(std::max(iRate, 40000)), 0.F);
            afSignal[static_cast<size_t>(iClick)] = 0.9F;
            Detector sDetector(iRate, 2);
            const std::vector<Mark> asMarks = Detect(sDetector.p, afSignal, 512, 2);
            ASSERT_EQ(asMarks.size(), 1U);
            EXPECT_EQ(asMarks[0].iPosition, iClick);
            EXPECT_FLOAT_EQ(asMarks[0].fEnergy, kfTopEnergy);
        }
    }
}

TEST(OnsetDetection, TwoOnsets30msApartBecomeOneMarkAtTheStrongerOne)
{
    const int iRate = 44100;
    const int iFirst = 20000;
    const int iSecond = iFirst + Samples(0.030, iRate);
    std::vector<float> afSignal(2 * iRate, 0.F);
    Noise sNoise;
    AddSnare(afSignal, iFirst, iRate, 0.15F, sNoise);
    AddSnare(afSignal, iSecond, iRate, 0.8F, sNoise);

    Detector sDetector(iRate);
    const std::vector<Mark> asMarks = Detect(sDetector.p, afSignal);
    ASSERT_EQ(asMarks.size(), 1U);
    // The mark sits at the loudest sample of the hop where the amplitude rose most.
    EXPECT_GE(asMarks[0].iPosition, iSecond);
    EXPECT_LT(asMarks[0].iPosition, iSecond + 256);
    EXPECT_FLOAT_EQ(asMarks[0].fEnergy, kfTopEnergy);
}

TEST(OnsetDetection, SilenceGivesNoMarks)
{
    Detector sDetector(48000, 2);
    const std::vector<float> afSilence(5 * 48000, 0.F);
    EXPECT_TRUE(Detect(sDetector.p, afSilence, 512, 2).empty());
    EXPECT_GT(sDetector->GetNumOfFramesAnalysed(), 5 * 48000 / 256);
}

TEST(OnsetDetection, NoMarkBeforeThePeakDelayHasPassed)
{
    // A hit at the very first sample: its peak needs D frames to reach the picking position.
    // (With no frame before the hit, its attack falls outside the rise window, so the mark lands
    // on the decay; only the timing of the decision is checked here.)
    const int iRate = 44100;
    std::vector<float> afSignal(iRate, 0.F);
    Noise sNoise;
    AddSnare(afSignal, 0, iRate, 0.8F, sNoise);
    Detector sDetector(iRate);
    const int iPeakDelay = sDetector->GetDerivedSizes().iPeakDelay;
    int iFrameOfFirstMark = 0;
    for (int iStart = 0; iStart < iRate && iFrameOfFirstMark == 0; iStart += 256)
    {
        float* apf[] = {afSignal.data() + iStart};
        sDetector->Process(apf, 256);
        if (sDetector->GetNumOfOnsetMarks() > 0)
            iFrameOfFirstMark = sDetector->GetNumOfFramesAnalysed();
    }
    EXPECT_GT(iFrameOfFirstMark, iPeakDelay);
    sDetector->FinishProcessing();
    EXPECT_EQ(sDetector->GetNumOfOnsetMarks(), 1);
}

TEST(OnsetDetection, InputShorterThanOneFrame)
{
    std::vector<float> afShort(1000);
    Noise sNoise;
    for (float& f : afShort)
        f = 0.5F * sNoise.next();
    Detector sDetector(44100);
    EXPECT_TRUE(Detect(sDetector.p, afShort).empty());
    // The flush still pushed the pipeline through.
    EXPECT_GE(sDetector->GetNumOfFramesAnalysed(), sDetector->GetDerivedSizes().iPeakDelay);
}

TEST(OnsetDetection, DrumPatternGivesOneMarkPerHit)
{
    for (const int iRate : {44100, 48000})
    {
        SCOPED_TRACE(iRate);
        const Pattern s = MakeDrumPattern(iRate);
        Detector sDetector(iRate, 2);
        const std::vector<Mark> asMarks = Detect(sDetector.p, s.afSignal, 512, 2);
        ExpectOneMarkPerHit(asMarks, s.aiHits, Samples(0.006, iRate));
        for (const Mark& sMark : asMarks)
        {
            EXPECT_GT(sMark.fEnergy, 0.F);
            EXPECT_LE(sMark.fEnergy, kfTopEnergy * (1.F + 1e-6F));
        }
    }
}

TEST(OnsetDetection, SameMarksForAnyBlockSize)
{
    const Pattern s = MakeDrumPattern(44100);
    const std::vector<float> afPart(s.afSignal.begin(), s.afSignal.begin() + 3 * 44100);
    Detector sReference(44100);
    const std::vector<Mark> asReference = Detect(sReference.p, afPart, 512);
    ASSERT_FALSE(asReference.empty());
    for (const int iBlock : {1, 333, 32768})
    {
        SCOPED_TRACE(iBlock);
        Detector sDetector(44100);
        const std::vector<Mark> asMarks = Detect(sDetector.p, afPart, iBlock);
        ASSERT_EQ(asMarks.size(), asReference.size());
        for (size_t i = 0; i < asMarks.size(); ++i)
        {
            EXPECT_EQ(asMarks[i].iPosition, asReference[i].iPosition);
            EXPECT_EQ(asMarks[i].fEnergy, asReference[i].fEnergy);
        }
    }
}

TEST(OnsetDetection, ResetAndReuseGiveTheSameMarks)
{
    const Pattern s = MakeDrumPattern(48000);
    const std::vector<float> afPart(s.afSignal.begin(), s.afSignal.begin() + 2 * 48000);
    Detector sDetector(48000);
    const std::vector<Mark> asFirst = Detect(sDetector.p, afPart);
    ASSERT_FALSE(asFirst.empty());
    sDetector->Reset();
    sDetector->ResetOnsets();
    EXPECT_EQ(sDetector->GetNumOfFramesAnalysed(), 0);
    EXPECT_EQ(sDetector->GetNumOfBufferedSamples(), 0);
    const std::vector<Mark> asSecond = Detect(sDetector.p, afPart);
    ASSERT_EQ(asSecond.size(), asFirst.size());
    for (size_t i = 0; i < asFirst.size(); ++i)
    {
        EXPECT_EQ(asSecond[i].iPosition, asFirst[i].iPosition);
        EXPECT_EQ(asSecond[i].fEnergy, asFirst[i].fEnergy);
    }
}

TEST(OnsetDetection, NonFiniteSamplesDoNotDisturbLaterOnsets)
{
    const int iRate = 44100;
    std::vector<float> afSignal(3 * iRate, 0.F);
    Noise sNoise;
    afSignal[1000] = std::numeric_limits<float>::quiet_NaN();
    afSignal[1001] = std::numeric_limits<float>::infinity();
    afSignal[1002] = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3000; ++i)
        afSignal[static_cast<size_t>(30000 + i)] = std::numeric_limits<float>::quiet_NaN();
    AddSnare(afSignal, 60000, iRate, 0.8F, sNoise);
    AddSnare(afSignal, 100000, iRate, 0.8F, sNoise);

    Detector sDetector(iRate);
    const std::vector<Mark> asMarks = Detect(sDetector.p, afSignal);
    for (const Mark& s : asMarks)
        EXPECT_TRUE(std::isfinite(s.fEnergy));
    // Whatever the corrupt stretches produce, the hits after them are found.
    int iFound = 0;
    for (const Mark& s : asMarks)
        if (std::abs(s.iPosition - 60000) < 265 || std::abs(s.iPosition - 100000) < 265)
            ++iFound;
    EXPECT_EQ(iFound, 2);
}

TEST(OnsetDetection, FullScaleDcAndExtremeValuesFinish)
{
    const int iRate = 44100;
    for (const float fLevel : {1.F, -1.F, 3.0e38F})
    {
        SCOPED_TRACE(fLevel);
        std::vector<float> afSignal(2 * iRate, fLevel);
        Detector sDetector(iRate, 2);
        const std::vector<Mark> asMarks = Detect(sDetector.p, afSignal, 4096, 2);
        EXPECT_LE(asMarks.size(), 1U); // at most the switch-on itself
        for (const Mark& s : asMarks)
            EXPECT_TRUE(std::isfinite(s.fEnergy));
    }
}
