#include "ryvBEAT/ryvBEAT0.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include "OnsetTracking/BeatMarksIf.h"
#include "OnsetTracking/OnsetTrackingIntern.h"

#include "SynthMusic.h"
#include "TempoMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
struct EngineHolder
{
    CryvBEAT_If* pCEngine = nullptr;
    ~EngineHolder()
    {
        if (pCEngine)
            CryvBEAT_If::DestroyInstance(pCEngine);
    }
};

// Feeds the whole song in blocks of iBlockSize samples (the last one shorter).
void Feed(CryvBEAT_If* pCEngine, ryvtest::stSong& sSong, int iBlockSize, int iFrom = 0, int iTo = -1)
{
    const int iEnd = iTo < 0 ? sSong.GetLength() : iTo;
    for (int iStart = iFrom; iStart < iEnd; iStart += iBlockSize)
    {
        std::vector<float*> apfChannels = sSong.GetChannelPointers(iStart);
        ASSERT_EQ(0, pCEngine->PreAnalysis(apfChannels.data(), std::min(iBlockSize, iEnd - iStart)));
    }
}

std::vector<stBeatInfo> ReadBeats(CryvBEAT_If* pCEngine)
{
    std::vector<stBeatInfo> asBeats(
        static_cast<size_t>(pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable)));
    for (size_t i = 0; i < asBeats.size(); i++)
        EXPECT_EQ(0, pCEngine->GetBeatMark(&asBeats[i], static_cast<int>(i), CryvBEAT_If::kTempoVariable));
    return asBeats;
}

bool SameBeats(const std::vector<stBeatInfo>& asA, const std::vector<stBeatInfo>& asB)
{
    if (asA.size() != asB.size())
        return false;
    for (size_t i = 0; i < asA.size(); i++)
        if (asA[i].position != asB[i].position || asA[i].bpm != asB[i].bpm ||
            asA[i].probability != asB[i].probability)
            return false;
    return true;
}

// The whole protocol of the application on one song; returns the beats.
std::vector<stBeatInfo> Analyse(CryvBEAT_If* pCEngine, ryvtest::stSong& sSong, int iBlockSize)
{
    Feed(pCEngine, sSong, iBlockSize);
    EXPECT_EQ(0, pCEngine->FinishPreAnalysis(true));
    EXPECT_EQ(0, pCEngine->Process(0.F, 0, false, false));
    return ReadBeats(pCEngine);
}

struct SongCase
{
    const char* szName;
    float fPulseBpm;
    const char* szPattern; // one letter per pulse: K kick, S snare, - hi-hat only
    int iHatsPerPulse;
    float fQuarterBpm; // true tempo in quarter notes
    float fFeltBpm;    // tempo of the felt beat when it differs (the dotted quarter of 6/8), else 0
};

bool TempoFits(float fEstimate, const SongCase& sCase)
{
    return daloopatest::TempoMatches(fEstimate, sCase.fQuarterBpm, 0.02F) ||
           (sCase.fFeltBpm > 0.F && daloopatest::TempoMatches(fEstimate, sCase.fFeltBpm, 0.02F));
}

class EngineV0Songs : public ::testing::TestWithParam<SongCase>
{
};

// Tempo within 2 % (or an octave), marks half a beat apart, index 8 throughout.
TEST_P(EngineV0Songs, TracksTheTempoOfASynthesisedSong)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fPulseBpm = GetParam().fPulseBpm;
    sSpec.sPattern = GetParam().szPattern;
    sSpec.iHatsPerPulse = GetParam().iHatsPerPulse;
    sSpec.fLengthInS = 40.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);

    EngineHolder cEngine;
    ASSERT_EQ(
        0, CryvBEAT_If::CreateInstance(cEngine.pCEngine, sSpec.iSampleRate, 2, CryvBEAT_If::kEngineV0, 30.F));
    ASSERT_NE(nullptr, cEngine.pCEngine);
    EXPECT_EQ(8, cEngine.pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable));
    EXPECT_EQ(-1, cEngine.pCEngine->GetFirstDownBeatEstimate(8, CryvBEAT_If::kTempoVariable));

    const std::vector<stBeatInfo> asBeats = Analyse(cEngine.pCEngine, sSong, 512);
    ASSERT_GT(asBeats.size(), 20u);

    const float fInitial = cEngine.pCEngine->GetInitialBPMEstimate();
    const float fOverall = cEngine.pCEngine->GetOverallTempo(CryvBEAT_If::kTempoVariable);
    EXPECT_TRUE(TempoFits(fInitial, GetParam())) << "initial " << fInitial;
    EXPECT_TRUE(TempoFits(fOverall, GetParam())) << "overall " << fOverall;
    // The mode is ignored: one list.
    EXPECT_EQ(fOverall, cEngine.pCEngine->GetOverallTempo(CryvBEAT_If::kTempoStraight));
    EXPECT_EQ(asBeats.size(),
              static_cast<size_t>(cEngine.pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoStraight)));

    // Marks lie half a beat of the overall tempo apart.
    std::vector<int> aiSpacing;
    for (size_t i = 1; i < asBeats.size(); i++)
        aiSpacing.push_back(asBeats[i].position - asBeats[i - 1].position);
    std::nth_element(aiSpacing.begin(), aiSpacing.begin() + aiSpacing.size() / 2, aiSpacing.end());
    const float fHalfBeat = 30.F * sSpec.iSampleRate / fOverall;
    EXPECT_NEAR(fHalfBeat, aiSpacing[aiSpacing.size() / 2], 0.02F * fHalfBeat);

    EXPECT_EQ(8, cEngine.pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable));
    const int iDownbeat = cEngine.pCEngine->GetFirstDownBeatEstimate(8, CryvBEAT_If::kTempoVariable);
    EXPECT_GE(iDownbeat, 0);
    EXPECT_LT(iDownbeat, 8);
    EXPECT_EQ(iDownbeat, cEngine.pCEngine->GetFirstDownBeatEstimate(0, CryvBEAT_If::kTempoVariable));
}

// The songs of the version-3 engine's tests. The loop tempo assumes a four-four loop: a 3/4 bar
// can pull it to two thirds of the tempo, which the beat-histogram check then corrects.
INSTANTIATE_TEST_SUITE_P(
    Songs, EngineV0Songs,
    ::testing::Values(SongCase{"FourFour90", 90.F, "KSKS", 2, 90.F, 0.F},
                      SongCase{"FourFour120", 120.F, "KSKS", 2, 120.F, 0.F},
                      SongCase{"FourFour150", 150.F, "KSKS", 2, 150.F, 0.F},
                      SongCase{"ThreeFour100", 100.F, "KSS", 2, 100.F, 0.F},
                      // Eighth notes at 240 a minute: quarter notes at 120, dotted quarters at 80.
                      SongCase{"SixEight", 240.F, "K--S--", 1, 120.F, 80.F}),
    [](const ::testing::TestParamInfo<SongCase>& sInfo) { return sInfo.param.szName; });

TEST(EngineV0, BeatHistogramBinsCoverFiftyTo240Bpm)
{
    int iLo = 0, iHi = 0;
    CryvBEAT::GetBeatHistogramRange(44100, iLo, iHi);
    EXPECT_EQ(110, iLo);
    EXPECT_EQ(529, iHi);
    CryvBEAT::GetBeatHistogramRange(48000, iLo, iHi);
    EXPECT_EQ(120, iLo);
    EXPECT_EQ(576, iHi);
}

TEST(EngineV0, InitialTempoFollowsTheEstimateVersusHistogramRule)
{
    struct
    {
        float fEstimate, fHistogram, fExpected;
    } asCases[] = {
        {120.F, 100.F, 100.F}, // 1 - 20/120 = 0.83 < 0.94: the histogram wins
        {120.F, 118.F, 120.F}, // 0.983: the estimate stays
        {80.F, 160.F, 80.F},   // 160 is halved to 80 before the comparison
        {160.F, 80.F, 80.F},   // an estimate above 150 is halved too
        {60.F, 50.F, 100.F},   // the histogram wins, then 50 is doubled
        {0.F, 100.F, 0.F},     // no estimate: tracking derives its own tempo
        {120.F, 0.F, 120.F},   // no beat in the histogram's range: the estimate stays
    };
    for (const auto& sCase : asCases)
        EXPECT_FLOAT_EQ(sCase.fExpected, CryvBEAT::DecideInitialTempo(sCase.fEstimate, sCase.fHistogram))
            << sCase.fEstimate << " vs " << sCase.fHistogram;
    EXPECT_FLOAT_EQ(100.F, CryvBEAT::AdjustLoopTempo(50.F));
    EXPECT_FLOAT_EQ(110.F, CryvBEAT::AdjustLoopTempo(55.F));
    EXPECT_FLOAT_EQ(56.F, CryvBEAT::AdjustLoopTempo(56.F));
}

TEST(EngineV0, OverallTempoIsTheMeanAroundTheFiveBpmPeak)
{
    auto overall = [](std::vector<float> afBpm)
    {
        std::vector<stBeatInfoEntry> asBeats;
        for (float fBpm : afBpm)
            asBeats.push_back({0, 0.F, fBpm, 1.F});
        return CryvBEAT::CalcOverallTempo(asBeats.data(), static_cast<int>(asBeats.size()));
    };
    // Bins of 5 from 118: counts 2, 1, 0, 0, 1; window 115.5 .. 125.5.
    EXPECT_FLOAT_EQ((118.F + 119.F + 121.F) / 3.F, overall({118.F, 119.F, 121.F, 140.F}));
    // Peak bin 1 (104, 104.5); window 102.5 .. 112.5 takes 111 as well.
    EXPECT_FLOAT_EQ((104.F + 104.5F + 111.F) / 3.F, overall({100.F, 104.F, 104.5F, 111.F}));
    EXPECT_FLOAT_EQ(0.F, overall({}));
}

TEST(EngineV0, QueriesBeforeAndWithoutEnoughOnsets)
{
    EngineHolder cEngine;
    ASSERT_EQ(0, CryvBEAT_If::CreateInstance(cEngine.pCEngine, 44100, 1, CryvBEAT_If::kEngineV0, 30.F));
    CryvBEAT_If* pCEngine = cEngine.pCEngine;
    stBeatInfo sBeat = {7, 7.F, 7.F};
    EXPECT_EQ(5000003, pCEngine->GetBeatMark(&sBeat, 0, CryvBEAT_If::kTempoVariable));
    EXPECT_EQ(7, sBeat.position);
    EXPECT_EQ(0, pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable));
    EXPECT_EQ(5000002, pCEngine->Process(0.F, 0, false, false));
    stBeatInfoEntry* psOnsets = nullptr;
    stBeatGrid* psGrid = nullptr;
    int iNumOfOnsets = 0, iNumOfGrids = 0;
    float fState = 0.F;
    EXPECT_EQ(5000002, pCEngine->GetPreAnalysisResult(psOnsets, &iNumOfOnsets, psGrid, &iNumOfGrids, &fState,
                                                      nullptr, nullptr));
    EXPECT_FALSE(pCEngine->IsBPMEstimateReady());

    // Two seconds of silence: no onsets, no loop tempo. Pre-analysis still ends (this version
    // has no onset minimum there), tracking does not run.
    std::vector<float> afSilence(2 * 44100, 0.F);
    float* apfChannels[] = {afSilence.data()};
    EXPECT_EQ(0, pCEngine->PreAnalysis(apfChannels, static_cast<int>(afSilence.size())));
    EXPECT_EQ(0.F, pCEngine->CalculateInitialBPMEstimate());
    EXPECT_EQ(0, pCEngine->FinishPreAnalysis(true));
    EXPECT_EQ(0.F, pCEngine->GetInitialBPMEstimate());
    EXPECT_EQ(5000002, pCEngine->Process(0.F, 0, false, false));
    EXPECT_EQ(8, pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable));
    EXPECT_EQ(0.F, pCEngine->GetOverallTempo(CryvBEAT_If::kTempoVariable));
    EXPECT_EQ(0, pCEngine->GetPreAnalysisResult(psOnsets, &iNumOfOnsets, psGrid, &iNumOfGrids, &fState,
                                                nullptr, nullptr));
    EXPECT_EQ(0, iNumOfOnsets);
    EXPECT_EQ(7, iNumOfGrids);
    // Bad calls are refused, not crashed on.
    EXPECT_EQ(5000003, pCEngine->PreAnalysis(nullptr, 10));
    EXPECT_EQ(5000003, pCEngine->GetBeatMark(nullptr, 0, CryvBEAT_If::kTempoVariable));
}

class EngineV0Song120 : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ryvtest::stSongSpec sSpec;
        sSpec.fPulseBpm = 120.F;
        sSpec.fLengthInS = 30.F;
        sSpec.fStartInS = 3.F;
        s_psSong = new ryvtest::stSong(ryvtest::SynthesiseSong(sSpec));
    }
    static void TearDownTestSuite()
    {
        delete s_psSong;
        s_psSong = nullptr;
    }
    static ryvtest::stSong* s_psSong;
};
ryvtest::stSong* EngineV0Song120::s_psSong = nullptr;

TEST_F(EngineV0Song120, ResultsDoNotDependOnBlockSizeAndRepeat)
{
    std::vector<stBeatInfo> asReference;
    for (int iBlockSize : {512, 4096, 65536})
    {
        EngineHolder cEngine;
        ASSERT_EQ(0, CryvBEAT_If::CreateInstance(cEngine.pCEngine, 44100, 2, CryvBEAT_If::kEngineV0, 30.F));
        const std::vector<stBeatInfo> asBeats = Analyse(cEngine.pCEngine, *s_psSong, iBlockSize);
        ASSERT_FALSE(asBeats.empty());
        if (asReference.empty())
            asReference = asBeats;
        else
            EXPECT_TRUE(SameBeats(asReference, asBeats)) << "block size " << iBlockSize;
    }
}

TEST_F(EngineV0Song120, LoopBufferFillsFromTheFirstOnset)
{
    EngineHolder cEngine;
    ASSERT_EQ(0, CryvBEAT_If::CreateInstance(cEngine.pCEngine, 44100, 2, CryvBEAT_If::kEngineV0, 30.F));
    // 3 s lead-in + 24 s of loop: ready only once 24 s after the first onset have arrived.
    Feed(cEngine.pCEngine, *s_psSong, 1024, 0, 26 * 44100);
    EXPECT_FALSE(cEngine.pCEngine->IsBPMEstimateReady());
    Feed(cEngine.pCEngine, *s_psSong, 1024, 26 * 44100);
    EXPECT_TRUE(cEngine.pCEngine->IsBPMEstimateReady());
    EXPECT_TRUE(daloopatest::TempoMatches(cEngine.pCEngine->CalculateInitialBPMEstimate(), 120.F, 0.02F));
}

TEST_F(EngineV0Song120, StoredPreAnalysisResultReproducesTheBeats)
{
    EngineHolder cFirst;
    ASSERT_EQ(0, CryvBEAT_If::CreateInstance(cFirst.pCEngine, 44100, 2, CryvBEAT_If::kEngineV0, 30.F));
    Feed(cFirst.pCEngine, *s_psSong, 512);
    ASSERT_EQ(0, cFirst.pCEngine->FinishPreAnalysis(true));

    stBeatInfoEntry* psOnsets = nullptr;
    stBeatGrid* psGrid = nullptr;
    int iNumOfOnsets = 0, iNumOfGrids = 0, iDownbeat = -1, iPeriod = -1;
    float fState = 0.F;
    ASSERT_EQ(0, cFirst.pCEngine->GetPreAnalysisResult(psOnsets, &iNumOfOnsets, psGrid, &iNumOfGrids, &fState,
                                                       &iDownbeat, &iPeriod));
    EXPECT_EQ(7, iNumOfGrids);
    EXPECT_EQ(0, iDownbeat);
    EXPECT_EQ(0, iPeriod);
    const std::vector<stBeatInfoEntry> asOnsets(psOnsets, psOnsets + iNumOfOnsets);
    const std::vector<stBeatGrid> asGrid(psGrid, psGrid + 7);

    EngineHolder cSecond;
    ASSERT_EQ(0, CryvBEAT_If::CreateInstance(cSecond.pCEngine, 44100, 2, CryvBEAT_If::kEngineV0, 30.F));
    ASSERT_EQ(0, cSecond.pCEngine->SetPreAnalysisResult(const_cast<stBeatInfoEntry*>(asOnsets.data()),
                                                        iNumOfOnsets, const_cast<stBeatGrid*>(asGrid.data()),
                                                        7, fState, 0, 0));
    ASSERT_EQ(0, cSecond.pCEngine->SetInitialBPMEstimate(cFirst.pCEngine->GetInitialBPMEstimate()));

    ASSERT_EQ(0, cFirst.pCEngine->Process(0.F, 0, false, false));
    ASSERT_EQ(0, cSecond.pCEngine->Process(0.F, 0, false, false));
    const std::vector<stBeatInfo> asFirst = ReadBeats(cFirst.pCEngine);
    EXPECT_FALSE(asFirst.empty());
    EXPECT_TRUE(SameBeats(asFirst, ReadBeats(cSecond.pCEngine)));
    EXPECT_EQ(5000003, cSecond.pCEngine->SetPreAnalysisResult(nullptr, 3, nullptr, 7, 1.F, 0, 0));
}

TEST_F(EngineV0Song120, ResetStartsAFreshAnalysis)
{
    EngineHolder cEngine;
    ASSERT_EQ(0, CryvBEAT_If::CreateInstance(cEngine.pCEngine, 44100, 2, CryvBEAT_If::kEngineV0, 30.F));
    const std::vector<stBeatInfo> asFirst = Analyse(cEngine.pCEngine, *s_psSong, 2048);
    const float fFirstTempo = cEngine.pCEngine->GetInitialBPMEstimate();
    ASSERT_EQ(0, cEngine.pCEngine->Reset());
    EXPECT_EQ(0, cEngine.pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable));
    EXPECT_EQ(0.F, cEngine.pCEngine->GetInitialBPMEstimate());
    EXPECT_EQ(-1, cEngine.pCEngine->GetFirstDownBeatEstimate(8, CryvBEAT_If::kTempoVariable));
    const std::vector<stBeatInfo> asSecond = Analyse(cEngine.pCEngine, *s_psSong, 2048);
    EXPECT_EQ(fFirstTempo, cEngine.pCEngine->GetInitialBPMEstimate());
    EXPECT_TRUE(SameBeats(asFirst, asSecond));
}

// An onset that is reported for audio the 24-second buffer has already dropped aligns the buffer
// to its start instead (here an outside detector is told of an onset at sample 0 after 30 s).
TEST(EngineV0, OnsetOlderThanTheBufferAlignsToTheBufferStart)
{
    COnsetTracking* pCDetector = nullptr;
    ASSERT_EQ(0, COnsetTrackingIntern::CreateInstance(pCDetector, 44100, 1, 0, 1, nullptr, 0));
    CryvBEAT* pCEngine = nullptr;
    ASSERT_EQ(0, CryvBEAT::CreateInstance(pCEngine, 44100, 1, pCDetector));

    std::vector<float> afSilence(30 * 44100, 0.F);
    float* apfChannels[] = {afSilence.data()};
    ASSERT_EQ(0, pCEngine->PreAnalysis(apfChannels, static_cast<int>(afSilence.size())));
    EXPECT_TRUE(pCEngine->IsBPMEstimateReady());
    pCDetector->AddOnset(0, 1.F);
    ASSERT_EQ(0, pCEngine->PreAnalysis(apfChannels, 4410));
    // Nothing was cut away and, now aligned, the buffer keeps its 24 seconds.
    EXPECT_TRUE(pCEngine->IsBPMEstimateReady());
    ASSERT_EQ(0, pCEngine->PreAnalysis(apfChannels, 4410));
    EXPECT_TRUE(pCEngine->IsBPMEstimateReady());
    EXPECT_EQ(0.F, pCEngine->CalculateInitialBPMEstimate());

    EXPECT_EQ(0, CryvBEAT::DestroyInstance(pCEngine));
    EXPECT_EQ(nullptr, pCEngine);
    // The caller's detector survives the engine.
    EXPECT_EQ(1, pCDetector->GetNumOfOnsetMarks());
    COnsetTracking::DestroyInstance(pCDetector);
}

TEST(EngineV0, FactoryLimits)
{
    CryvBEAT_If* pCEngine = nullptr;
    EXPECT_EQ(1000001, CryvBEAT_If::CreateInstance(pCEngine, 11024, 2, CryvBEAT_If::kEngineV0, 30.F));
    EXPECT_EQ(nullptr, pCEngine);
    EXPECT_EQ(1000001, CryvBEAT_If::CreateInstance(pCEngine, 44100, 0, CryvBEAT_If::kEngineV0, 30.F));
    EXPECT_EQ(nullptr, pCEngine);
    ASSERT_EQ(0, CryvBEAT_If::CreateInstance(pCEngine, 11025, 8, CryvBEAT_If::kEngineV0, 30.F));
    ASSERT_NE(nullptr, pCEngine);
    EXPECT_NE(nullptr, dynamic_cast<CryvBEAT*>(pCEngine));
    EXPECT_EQ(0, CryvBEAT_If::DestroyInstance(pCEngine));
    EXPECT_EQ(nullptr, pCEngine);
    CryvBEAT* pCNull = nullptr;
    EXPECT_EQ(5000003, CryvBEAT::DestroyInstance(pCNull));
}
} // namespace

namespace
{
struct BadInputCase
{
    const char* szName;
    int iSampleRate;
    int iNumOfChannels;
    int iBlockSize;
    int iKind; // 0 song with NaN and Inf samples, 1 white noise, 2 full-scale DC, 3 silence
};

class EngineV0BadInput : public ::testing::TestWithParam<BadInputCase>
{
};

// Odd material, rates and block sizes end in results or in the documented codes, never in a crash.
TEST_P(EngineV0BadInput, YieldsResultsOrCodes)
{
    const BadInputCase& sCase = GetParam();
    ryvtest::stSongSpec sSpec;
    sSpec.iSampleRate = sCase.iSampleRate;
    sSpec.iNumOfChannels = sCase.iNumOfChannels;
    sSpec.fLengthInS = 5.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    std::mt19937 cRandom(3u);
    std::uniform_real_distribution<float> cUniform(-1.F, 1.F);
    for (std::vector<float>& afChannel : sSong.aafChannels)
        for (size_t i = 0; i < afChannel.size(); i++)
        {
            if (sCase.iKind == 0 && i % 997 == 0)
                afChannel[i] = (i / 997) % 2 ? NAN : INFINITY;
            else if (sCase.iKind == 1)
                afChannel[i] = cUniform(cRandom);
            else if (sCase.iKind == 2)
                afChannel[i] = 1.F;
            else if (sCase.iKind == 3)
                afChannel[i] = 0.F;
        }

    EngineHolder cEngine;
    ASSERT_EQ(0, CryvBEAT_If::CreateInstance(cEngine.pCEngine, sCase.iSampleRate, sCase.iNumOfChannels,
                                             CryvBEAT_If::kEngineV0, 30.F));
    Feed(cEngine.pCEngine, sSong, sCase.iBlockSize);
    const float fLoopBpm = cEngine.pCEngine->CalculateInitialBPMEstimate();
    EXPECT_TRUE(fLoopBpm == 0.F || (fLoopBpm >= 50.F && fLoopBpm <= 180.F)) << fLoopBpm;
    ASSERT_EQ(0, cEngine.pCEngine->FinishPreAnalysis(true));
    EXPECT_TRUE(std::isfinite(cEngine.pCEngine->GetInitialBPMEstimate()));
    const int iResult = cEngine.pCEngine->Process(0.F, 0, false, false);
    ASSERT_TRUE(iResult == 0 || iResult == 5000002) << iResult;
    if (iResult == 0)
    {
        const std::vector<stBeatInfo> asBeats = ReadBeats(cEngine.pCEngine);
        for (size_t i = 1; i < asBeats.size(); i++)
            EXPECT_GE(asBeats[i].position, asBeats[i - 1].position);
    }
    EXPECT_EQ(8, cEngine.pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable));
}

INSTANTIATE_TEST_SUITE_P(Inputs, EngineV0BadInput,
                         ::testing::Values(BadInputCase{"NonFiniteSamples", 44100, 2, 512, 0},
                                           BadInputCase{"WhiteNoise", 44100, 2, 4096, 1},
                                           BadInputCase{"FullScaleDC", 48000, 1, 65536, 2},
                                           BadInputCase{"Silence", 44100, 2, 512, 3},
                                           BadInputCase{"LowestRateBlocksOfOne", 11025, 1, 1, 0},
                                           BadInputCase{"HighRateEightChannels", 192000, 8, 8192, 0}),
                         [](const ::testing::TestParamInfo<BadInputCase>& sInfo)
                         { return sInfo.param.szName; });
} // namespace
