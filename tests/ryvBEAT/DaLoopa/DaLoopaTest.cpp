#include "DaLoopa/DaLoopa.h"
#include "DaLoopa/Onset.h"

#include "SynthMusic.h"
#include "TempoMatch.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
const int kiFFTSize = 2048;
const int kiHop = 256;

struct CDaLoopaHolder
{
    CDaLoopa* pCDaLoopa = nullptr;
    ~CDaLoopaHolder()
    {
        if (pCDaLoopa)
            CDaLoopa::DestroyInstance(pCDaLoopa);
    }
};

struct BandCase
{
    int iSampleRate;
    int iNumOfBands;
    int aiLo[3];
    int aiHi[3];
};

class DaLoopaBands : public ::testing::TestWithParam<BandCase>
{
};

TEST_P(DaLoopaBands, LayoutFollowsTheNyquistFrequency)
{
    const BandCase& sCase = GetParam();
    CDaLoopaHolder cHolder;
    ASSERT_EQ(0, CDaLoopa::CreateInstance(cHolder.pCDaLoopa, 3, kiFFTSize, kiHop, 4 * sCase.iSampleRate,
                                          sCase.iSampleRate));
    ASSERT_NE(nullptr, cHolder.pCDaLoopa);
    ASSERT_EQ(sCase.iNumOfBands, cHolder.pCDaLoopa->GetNumOfBands());
    for (int b = 0; b < sCase.iNumOfBands; b++)
    {
        int iLo = -1, iHi = -1;
        cHolder.pCDaLoopa->GetBinRange(b, iLo, iHi);
        EXPECT_EQ(sCase.aiLo[b], iLo) << "band " << b;
        EXPECT_EQ(sCase.aiHi[b], iHi) << "band " << b;
    }
}

// 44.1 kHz: bin width 21.53 Hz. 22050 Hz: 10.77 Hz, no band above the 11025 Hz Nyquist.
// 4000 Hz: 1.95 Hz, only the low band. 30000 Hz: band 2 would end at bin 1025 of 1024, so it is
// cut at the last magnitude of the frame.
INSTANTIATE_TEST_SUITE_P(SampleRates, DaLoopaBands,
                         ::testing::Values(BandCase{44100, 3, {0, 36, 185}, {10, 103, 698}},
                                           BandCase{22050, 2, {0, 73, 0}, {20, 205, 0}},
                                           BandCase{4000, 1, {0, 0, 0}, {103, 0, 0}},
                                           BandCase{30000, 3, {0, 54, 272}, {15, 151, 1024}}));

TEST(DaLoopa, AutocorrelationIsTwiceTheNextPowerOfTwoOfTheFrames)
{
    for (const auto& aiCase : {std::pair<int, int>{4100, 16384}, {4096, 8192}, {1, 4}, {0, 4}})
    {
        COnset* pCOnset = nullptr;
        ASSERT_EQ(0, COnset::CreateInstance(pCOnset, 44100.F / kiFFTSize, COnset::kLowBand, 4, aiCase.first,
                                            kiFFTSize / 2));
        EXPECT_EQ(aiCase.second, pCOnset->GetAcfLength()) << aiCase.first << " frames";
        COnset::DestroyInstance(pCOnset);
    }
}

TEST(DaLoopa, FewerBandsRequestedStayFewer)
{
    CDaLoopaHolder cHolder;
    ASSERT_EQ(0, CDaLoopa::CreateInstance(cHolder.pCDaLoopa, 1, kiFFTSize, kiHop, 44100, 44100));
    EXPECT_EQ(1, cHolder.pCDaLoopa->GetNumOfBands());
}

TEST(DaLoopa, FoldsTempoIntoFiftyToOneEighty)
{
    const float afCases[][2] = {{200.F, 100.F}, {45.F, 90.F}, {0.F, 0.F},     {-12.F, 0.F}, {120.F, 120.F},
                                {180.F, 180.F}, {50.F, 50.F}, {181.F, 90.5F}, {20.F, 80.F}, {960.F, 120.F}};
    for (const auto& afCase : afCases)
        EXPECT_FLOAT_EQ(afCase[1], CDaLoopa::FoldBPM(afCase[0])) << "input " << afCase[0];
}

TEST(DaLoopa, RejectsSizesItCannotWorkWith)
{
    CDaLoopa* pCDaLoopa = reinterpret_cast<CDaLoopa*>(&pCDaLoopa);
    EXPECT_EQ(5000003, CDaLoopa::CreateInstance(pCDaLoopa, 3, kiFFTSize, 0, 44100, 44100));
    EXPECT_EQ(nullptr, pCDaLoopa);
    EXPECT_EQ(1000001, CDaLoopa::CreateInstance(pCDaLoopa, 3, 1000, kiHop, 44100, 44100));
    EXPECT_EQ(nullptr, pCDaLoopa);
}

TEST(DaLoopaDeathTest, AssertsOnNoBandAndOnNullInstance)
{
    CDaLoopa* pCDaLoopa = nullptr;
    EXPECT_DEATH(CDaLoopa::CreateInstance(pCDaLoopa, 3, kiFFTSize, kiHop, 44100, 300),
                 "!\\(iNumOfBands <= 0\\)");
    EXPECT_DEATH(CDaLoopa::DestroyInstance(pCDaLoopa), "!\\(pCDaLoopa == __null\\)");
}

TEST(DaLoopa, SilenceAndTooShortExcerptsGiveNoTempo)
{
    for (int iLength : {44100 * 5, 1000})
    {
        std::vector<float> afSilence(static_cast<size_t>(iLength), 0.F);
        CDaLoopaHolder cHolder;
        ASSERT_EQ(0, CDaLoopa::CreateInstance(cHolder.pCDaLoopa, 3, kiFFTSize, kiHop, iLength, 44100));
        EXPECT_EQ(0, cHolder.pCDaLoopa->Process(afSilence.data()));
        EXPECT_EQ(0.F, cHolder.pCDaLoopa->GetBPM()) << "length " << iLength;
        EXPECT_EQ(-1, cHolder.pCDaLoopa->GetBeatInterval());
    }
}

struct LoopCase
{
    float fBpm;
    int iSampleRate;
};

class DaLoopaLoops : public ::testing::TestWithParam<LoopCase>
{
};

// The tempo of a synthesised loop is found within 2 %, up to the octave that folding chooses.
TEST_P(DaLoopaLoops, FindsTheTempoOfASynthesisedLoop)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fPulseBpm = GetParam().fBpm;
    sSpec.iSampleRate = GetParam().iSampleRate;
    sSpec.iNumOfChannels = 1;
    sSpec.fLengthInS = 24.F;
    sSpec.fStartInS = 0.F;
    const ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    const std::vector<float>& afLoop = sSong.aafChannels[0];

    CDaLoopaHolder cHolder;
    ASSERT_EQ(0, CDaLoopa::CreateInstance(cHolder.pCDaLoopa, 3, kiFFTSize, kiHop, sSong.GetLength(),
                                          sSpec.iSampleRate));
    ASSERT_EQ(0, cHolder.pCDaLoopa->Process(afLoop.data()));
    const float fBpm = cHolder.pCDaLoopa->GetBPM();
    EXPECT_TRUE(daloopatest::TempoMatches(fBpm, sSpec.fPulseBpm, 0.02F))
        << "estimated " << fBpm << " for " << sSpec.fPulseBpm << " (band " << cHolder.pCDaLoopa->GetBestBand()
        << ")";
    EXPECT_GE(fBpm, 50.F);
    EXPECT_LE(fBpm, 180.F);

    // The loop starts within the excerpt and ends after a whole number of periods.
    const int iPeriod = cHolder.pCDaLoopa->GetBeatInterval();
    ASSERT_GT(iPeriod, 0);
    EXPECT_GE(cHolder.pCDaLoopa->GetStartPhase(), 0);
    EXPECT_LE(cHolder.pCDaLoopa->GetLoopEnd(), sSong.GetLength());
    EXPECT_EQ(0, (cHolder.pCDaLoopa->GetLoopEnd() - cHolder.pCDaLoopa->GetStartPhase()) % iPeriod);
}

INSTANTIATE_TEST_SUITE_P(Tempi, DaLoopaLoops,
                         ::testing::Values(LoopCase{90.F, 44100}, LoopCase{120.F, 44100},
                                           LoopCase{140.F, 44100}, LoopCase{120.F, 22050},
                                           LoopCase{100.F, 48000}));
} // namespace
