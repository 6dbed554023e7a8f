// Input no caller should send but some will: the engine must answer with results or its codes,
// never crash or hang.
#include "EngineRun.h"
#include "SynthMusic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using ryvtest::stAnalysis;

// Codes the protocol allows at the end of an analysis.
void ExpectDocumentedOutcome(const stAnalysis& sResult)
{
    // Finishing the pre-analysis may succeed or report too little data; Process may succeed or
    // report not ready; any other code fails the test.
    EXPECT_TRUE(sResult.iFinishResult == 0 || sResult.iFinishResult == CryvBEAT_If::kNotEnoughData)
        << sResult.iFinishResult;
    EXPECT_TRUE(sResult.iProcessResult == 0 || sResult.iProcessResult == CryvBEAT_If::kNotReady)
        << sResult.iProcessResult;
    // Both tempi must be finite even when analysis failed, so a NaN or infinity leaking from the
    // input is caught here.
    EXPECT_TRUE(std::isfinite(sResult.fOverallTempo));
    EXPECT_TRUE(std::isfinite(sResult.fStraightTempo));
    // Beat positions must rise strictly, which also rejects duplicate beats.
    for (size_t i = 1; i < sResult.asBeats.size(); ++i)
        EXPECT_GT(sResult.asBeats[i].position, sResult.asBeats[i - 1].position);
}

// Engine versions 3 and 4 share the contract these tests check.
class EngineBadInputByVersion : public ::testing::TestWithParam<CryvBEAT_If::eryvBEATVersion_t>
{
};
INSTANTIATE_TEST_SUITE_P(Versions, EngineBadInputByVersion,
                         ::testing::Values(CryvBEAT_If::kEngineV3, CryvBEAT_If::kEngineV4));

// Each signal is ten seconds of one channel at 44.1 kHz, fed in blocks of 512 samples.
TEST_P(EngineBadInputByVersion, SilenceNoiseAndNonFiniteSamples)
{
    const CryvBEAT_If::eryvBEATVersion_t eVersion = GetParam();
    const int iSampleRate = 44100;
    const int iLength = 10 * iSampleRate;
    std::vector<float> afSilence(iLength, 0.F);
    std::vector<float> afNoise(iLength);
    unsigned uState = 12345;
    for (float& f : afNoise)
    {
        // Each step of this linear congruential generator from a fixed seed gives the same noise
        // on every run; the top 24 bits scaled by 2^-24 lie in [0, 1), and subtracting 0.5 centres
        // the noise on zero.
        uState = uState * 1664525u + 1013904223u;
        f = static_cast<float>(uState >> 8) / static_cast<float>(1u << 24) - .5F;
    }
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 10.F;
    sSpec.iNumOfChannels = 1;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    // A few short bursts of NaN and infinities, as a broken decoder might deliver.
    std::vector<float> afPoisoned = sSong.aafChannels[0];
    // Bursts of 64 samples start at 100000, 200000, 300000 and 400000, all inside the 441000
    // samples: bursts 1 and 3 are NaN, bursts 2 and 4 alternate between plus and minus infinity.
    for (size_t iBurst = 1; iBurst <= 4; ++iBurst)
    {
        for (size_t i = iBurst * 100000; i < iBurst * 100000 + 64; ++i)
            afPoisoned[i] = iBurst % 2 ? std::numeric_limits<float>::quiet_NaN()
                                       : (i % 2 ? std::numeric_limits<float>::infinity()
                                                : -std::numeric_limits<float>::infinity());
    }
    std::vector<float> afAllNaN(iLength, std::numeric_limits<float>::quiet_NaN());

    {
        float* pf = afSilence.data();
        const stAnalysis s = ryvtest::AnalyseSignal({pf}, iLength, iSampleRate, 512, eVersion);
        // Silence must end in the two failure codes with no beats rather than in invented beats.
        EXPECT_EQ(s.iFinishResult, CryvBEAT_If::kNotEnoughData);
        EXPECT_EQ(s.iProcessResult, CryvBEAT_If::kNotReady);
        EXPECT_TRUE(s.asBeats.empty());
    }
    // For these three signals any documented outcome is accepted, including failure on the all-NaN
    // one.
    for (std::vector<float>* paf : {&afNoise, &afPoisoned, &afAllNaN})
    {
        const stAnalysis s = ryvtest::AnalyseSignal({paf->data()}, iLength, iSampleRate, 512, eVersion);
        ExpectDocumentedOutcome(s);
    }
    // Short bursts of NaN and Inf samples do not hide the music.
    const stAnalysis sPoisoned =
        ryvtest::AnalyseSignal({afPoisoned.data()}, iLength, iSampleRate, 512, eVersion);
    // The poisoned song is analysed again here because only this signal must also succeed and
    // yield more than ten beats.
    EXPECT_EQ(sPoisoned.iProcessResult, 0);
    EXPECT_GT(sPoisoned.asBeats.size(), 10u);
}

TEST_P(EngineBadInputByVersion, OneChannelOfEight)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 10.F;
    sSpec.iNumOfChannels = 1;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    std::vector<float> afSilence(sSong.aafChannels[0].size(), 0.F);
    // All eight channel pointers share one silent buffer, and only channel 5 carries the song, so
    // the music must be found in a single channel.
    std::vector<float*> apf(8, afSilence.data());
    apf[5] = sSong.aafChannels[0].data();
    const stAnalysis s = ryvtest::AnalyseSignal(apf, sSong.GetLength(), sSong.iSampleRate, 4096, GetParam());
    ExpectDocumentedOutcome(s);
    EXPECT_EQ(s.iProcessResult, 0);
    EXPECT_GT(s.asBeats.size(), 10u);
}

TEST_P(EngineBadInputByVersion, SampleRatesAndBlockSizes)
{
    struct
    {
        int iSampleRate;
        int iBlockSize;
    } const asCases[] = {{11025, 1},     {22050, 7},    {44100, 65536},
                         {48000, 32769}, {96000, 4096}, {192000, 65536}};
    for (const auto& sCase : asCases)
    {
        ryvtest::stSongSpec sSpec;
        sSpec.fLengthInS = 6.F;
        sSpec.iSampleRate = sCase.iSampleRate;
        sSpec.iNumOfChannels = 2;
        ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
        const stAnalysis s = ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(),
                                                    sCase.iSampleRate, sCase.iBlockSize, GetParam());
        SCOPED_TRACE(testing::Message() << sCase.iSampleRate << " Hz, blocks of " << sCase.iBlockSize);
        ExpectDocumentedOutcome(s);
        EXPECT_EQ(s.iProcessResult, 0);
        EXPECT_GT(s.asBeats.size(), 10u);
    }
}

TEST(EngineBadInput, StoredResultWithBrokenGridDoesNotHang)
{
    // The seven grids are zero-initialised, so every period and position is 0.
    std::vector<stBeatGrid> asGrid(7); // all zero
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 8.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, CryvBEAT_If::kEngineV3, 30.F), 0);
    ryvtest::PreAnalyse(pCEngine, sSong.GetChannelPointers(), sSong.GetLength(), 512);
    ASSERT_EQ(pCEngine->FinishPreAnalysis(true), 0);
    stBeatInfoEntry* psOnsets = nullptr;
    stBeatGrid* psGrid = nullptr;
    int iNumOnsets = 0;
    ASSERT_EQ(
        pCEngine->GetPreAnalysisResult(psOnsets, &iNumOnsets, psGrid, nullptr, nullptr, nullptr, nullptr), 0);
    // The onsets are copied as 16 bytes per entry into a buffer this test owns before the second
    // engine takes them.
    std::vector<unsigned char> acOnsets(16 * static_cast<size_t>(iNumOnsets));
    std::copy(reinterpret_cast<unsigned char*>(psOnsets),
              reinterpret_cast<unsigned char*>(psOnsets) + acOnsets.size(), acOnsets.begin());

    CryvBEAT_If* pCOther = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCOther, 44100, 2, CryvBEAT_If::kEngineV3, 30.F), 0);
    // The all-zero grids, a NaN and a negative value must be accepted with 0, and every later call
    // must return rather than loop.
    EXPECT_EQ(pCOther->SetPreAnalysisResult(reinterpret_cast<stBeatInfoEntry*>(acOnsets.data()), iNumOnsets,
                                            asGrid.data(), 7, std::numeric_limits<float>::quiet_NaN(), -5, 0),
              0);
    EXPECT_EQ(pCOther->Process(0.F, 0, false, false), 0);
    stAnalysis sResult = ryvtest::Query(pCOther);
    // Both codes are set to 0 so the shared check judges only the queried tempi and beat order.
    sResult.iFinishResult = 0;
    sResult.iProcessResult = 0;
    ExpectDocumentedOutcome(sResult);
    // Extreme arguments, then a zero tempo estimate and a negative argument, must each still
    // return 0.
    EXPECT_EQ(pCOther->Process(3.F, 123456789, true, true), 0);
    EXPECT_EQ(pCOther->SetInitialBPMEstimate(0.F), 0);
    EXPECT_EQ(pCOther->Process(0.F, -100, false, true), 0);
    CryvBEAT_If::DestroyInstance(pCOther);
    CryvBEAT_If::DestroyInstance(pCEngine);
}
} // namespace
