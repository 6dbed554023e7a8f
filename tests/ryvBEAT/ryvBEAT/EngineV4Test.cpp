// The contract of CryvBEAT_If held by engine version 4: creation, codes in each state, index
// bounds, Reset, the pre-analysis round trip, no exception and no allocation where none is
// promised, and the musical results on synthesised songs.
#include "EngineRun.h"
#include "GlobalAllocationCounter.h"
#include "OnsetTracking/BeatMarksIf.h"
#include "SynthMusic.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
const CryvBEAT_If::eTempoModes_t kaeModes[] = {CryvBEAT_If::kTempoVariable, CryvBEAT_If::kTempoStraight};

TEST(EngineV4, CreateInstanceTable)
{
    struct
    {
        int iSampleRate;
        int iNumOfChannels;
        int iExpectedCode;
    } const asCases[] = {
        {44100, 2, 0},
        {11025, 1, 0},
        {192000, 8, 0},
        {11024, 2, CryvBEAT_If::kCreateFailed},
        {0, 2, CryvBEAT_If::kCreateFailed},
        {44100, 0, CryvBEAT_If::kCreateFailed},
        {44100, -3, CryvBEAT_If::kCreateFailed},
        {768000, 1, 0},
        {768001, 1, CryvBEAT_If::kCreateFailed},
        {722534401, 2, CryvBEAT_If::kCreateFailed},
    };
    for (const auto& sCase : asCases)
    {
        CryvBEAT_If* pCEngine = reinterpret_cast<CryvBEAT_If*>(&pCEngine); // must be nulled first
        EXPECT_EQ(CryvBEAT_If::CreateInstance(pCEngine, sCase.iSampleRate, sCase.iNumOfChannels,
                                              CryvBEAT_If::kEngineV4, 30.F),
                  sCase.iExpectedCode)
            << sCase.iSampleRate << " Hz, " << sCase.iNumOfChannels << " ch";
        EXPECT_EQ(pCEngine != nullptr, sCase.iExpectedCode == 0);
        if (pCEngine)
        {
            EXPECT_EQ(CryvBEAT_If::DestroyInstance(pCEngine), 0);
            EXPECT_EQ(pCEngine, nullptr);
        }
    }
}

class FreshEngineV4 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CryvBEAT_If::CreateInstance(m_pCEngine, 44100, 2, CryvBEAT_If::kEngineV4, 30.F), 0);
        ASSERT_NE(m_pCEngine, nullptr);
    }
    void TearDown() override
    {
        if (m_pCEngine)
            CryvBEAT_If::DestroyInstance(m_pCEngine);
    }
    void FeedSong(float fLengthInS)
    {
        ryvtest::stSongSpec sSpec;
        sSpec.fLengthInS = fLengthInS;
        m_sSong = ryvtest::SynthesiseSong(sSpec);
        ryvtest::PreAnalyse(m_pCEngine, m_sSong.GetChannelPointers(), m_sSong.GetLength(), 512);
    }
    CryvBEAT_If* m_pCEngine = nullptr;
    ryvtest::stSong m_sSong;
};

TEST_F(FreshEngineV4, QueriesBeforeFinishSayNothingIsThere)
{
    for (CryvBEAT_If::eTempoModes_t eMode : kaeModes)
    {
        EXPECT_EQ(m_pCEngine->GetNumBeatMarks(eMode), 0);
        EXPECT_EQ(m_pCEngine->GetTimeSignatureIdx(eMode), -1);
        EXPECT_EQ(m_pCEngine->GetFirstDownBeatEstimate(0, eMode), -1);
        EXPECT_EQ(m_pCEngine->GetOverallTempo(eMode), 0.F);
        stBeatInfo sBeat = {7, 8.F, 9.F};
        EXPECT_EQ(m_pCEngine->GetBeatMark(&sBeat, 0, eMode), CryvBEAT_If::kInvalidParam);
        EXPECT_EQ(sBeat.position, 7);
    }
    EXPECT_FALSE(m_pCEngine->IsBPMEstimateReady());
    EXPECT_EQ(m_pCEngine->GetInitialBPMEstimate(), 0.F);
    EXPECT_EQ(m_pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
    stBeatInfoEntry* psOnsets = nullptr;
    stBeatGrid* psGrid = nullptr;
    int iNumOnsets = 0, iNumGrids = 0;
    float fState = 0;
    EXPECT_EQ(m_pCEngine->GetPreAnalysisResult(psOnsets, &iNumOnsets, psGrid, &iNumGrids, &fState, nullptr,
                                               nullptr),
              CryvBEAT_If::kNotReady);
}

TEST_F(FreshEngineV4, SilenceHasTooFewOnsets)
{
    std::vector<float> afSilence(44100 * 5, 0.F);
    std::vector<float*> apf = {afSilence.data(), afSilence.data()};
    ryvtest::PreAnalyse(m_pCEngine, apf, static_cast<int>(afSilence.size()), 4096);
    EXPECT_EQ(m_pCEngine->FinishPreAnalysis(true), CryvBEAT_If::kNotEnoughData);
    EXPECT_EQ(m_pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
    EXPECT_EQ(m_pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable), 0);
    EXPECT_EQ(m_pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable), -1);
}

TEST_F(FreshEngineV4, NoiseHasNoTempo)
{
    // Seeded white noise has onsets but no beat: no tempo, no beats, no meter, and no error.
    std::vector<float> afNoise(44100 * 20);
    unsigned uState = 12345u;
    for (float& f : afNoise)
    {
        uState = uState * 1664525u + 1013904223u;
        f = static_cast<float>(uState >> 8) / static_cast<float>(1u << 24) - .5F;
    }
    std::vector<float*> apf = {afNoise.data(), afNoise.data()};
    ryvtest::PreAnalyse(m_pCEngine, apf, static_cast<int>(afNoise.size()), 512);
    const ryvtest::stAnalysis s = ryvtest::FinishAndQuery(m_pCEngine);
    EXPECT_EQ(s.iFinishResult, 0);
    EXPECT_EQ(s.iProcessResult, 0);
    EXPECT_EQ(s.fInitialBpm, 0.F);
    EXPECT_TRUE(s.asBeats.empty());
    EXPECT_TRUE(s.asStraightBeats.empty());
    EXPECT_EQ(s.iTimeSignatureIdx, 0);
    EXPECT_EQ(s.fOverallTempo, 0.F);
}

TEST_F(FreshEngineV4, BadArgumentsAreRefusedWithoutHarm)
{
    float afBlock[16] = {};
    float* apfOneNull[2] = {afBlock, nullptr};
    float* apf[2] = {afBlock, afBlock};
    EXPECT_EQ(m_pCEngine->PreAnalysis(nullptr, 16), CryvBEAT_If::kInvalidParam);
    EXPECT_EQ(m_pCEngine->PreAnalysis(apfOneNull, 16), CryvBEAT_If::kInvalidParam);
    EXPECT_EQ(m_pCEngine->PreAnalysis(apf, 0), 0);
    EXPECT_EQ(m_pCEngine->PreAnalysis(apf, -5), CryvBEAT_If::kInvalidParam);
    EXPECT_EQ(m_pCEngine->GetBeatMark(nullptr, 0, CryvBEAT_If::kTempoVariable), CryvBEAT_If::kInvalidParam);
    EXPECT_EQ(m_pCEngine->SetPreAnalysisResult(nullptr, 10, nullptr, 7, 1.F, 0, 0),
              CryvBEAT_If::kInvalidParam);
    EXPECT_EQ(m_pCEngine->SetInitialBPMEstimate(-1.F), CryvBEAT_If::kInvalidParam);
    EXPECT_EQ(m_pCEngine->SetInitialBPMEstimate(std::numeric_limits<float>::infinity()),
              CryvBEAT_If::kInvalidParam);
    // Onset marks of another engine are no frames of this one: refused, so a caller analyses the
    // audio instead.
    stBeatInfoEntry asOnsets[3] = {{100, 1.F, 0.F, 0.F}, {5000, 1.F, 0.F, 0.F}, {9000, 1.F, 0.F, 0.F}};
    stBeatGrid asGrids[7] = {};
    EXPECT_EQ(m_pCEngine->SetPreAnalysisResult(asOnsets, 3, asGrids, 7, 1.F, 0, 0),
              CryvBEAT_If::kInvalidParam);
    EXPECT_EQ(m_pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
}

TEST_F(FreshEngineV4, IndexBoundsResetAndTheStraightList)
{
    FeedSong(12.F);
    ASSERT_EQ(m_pCEngine->FinishPreAnalysis(true), 0);
    EXPECT_TRUE(m_pCEngine->IsBPMEstimateReady());
    stBeatInfo sBeat = {};
    EXPECT_EQ(m_pCEngine->GetBeatMark(&sBeat, 0, CryvBEAT_If::kTempoVariable), CryvBEAT_If::kInvalidParam);
    ASSERT_EQ(m_pCEngine->Process(0.F, 0, false, false), 0);
    for (CryvBEAT_If::eTempoModes_t eMode : kaeModes)
    {
        const int iNum = m_pCEngine->GetNumBeatMarks(eMode);
        ASSERT_GT(iNum, 0);
        for (int iIdx : {-1, iNum, 1 << 30})
        {
            stBeatInfo sOut = {-7, -7.F, -7.F};
            EXPECT_EQ(m_pCEngine->GetBeatMark(&sOut, iIdx, eMode), CryvBEAT_If::kInvalidParam) << iIdx;
            EXPECT_EQ(sOut.position, -7) << "record untouched";
        }
        const int iIndex = m_pCEngine->GetTimeSignatureIdx(eMode);
        const int iFirst = m_pCEngine->GetFirstDownBeatEstimate(iIndex, eMode);
        EXPECT_GE(iFirst, 0);
        EXPECT_LT(iFirst, std::max(1, iIndex));
    }
    const float fStraight = m_pCEngine->GetOverallTempo(CryvBEAT_If::kTempoStraight);
    for (int i = 0; i < m_pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoStraight); ++i)
    {
        ASSERT_EQ(m_pCEngine->GetBeatMark(&sBeat, i, CryvBEAT_If::kTempoStraight), 0);
        EXPECT_EQ(sBeat.probability, 1.F);
        EXPECT_EQ(sBeat.bpm, fStraight);
    }
    EXPECT_EQ(m_pCEngine->Reset(), 0);
    EXPECT_EQ(m_pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable), 0);
    EXPECT_EQ(m_pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable), -1);
    EXPECT_EQ(m_pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
    EXPECT_EQ(m_pCEngine->GetInitialBPMEstimate(), 0.F);

    // Reused after Reset, the same audio gives the same analysis as a fresh engine.
    ryvtest::PreAnalyse(m_pCEngine, m_sSong.GetChannelPointers(), m_sSong.GetLength(), 512);
    const ryvtest::stAnalysis sAgain = ryvtest::FinishAndQuery(m_pCEngine);
    const ryvtest::stAnalysis sFresh = ryvtest::AnalyseSignal(
        m_sSong.GetChannelPointers(), m_sSong.GetLength(), 44100, 512, CryvBEAT_If::kEngineV4);
    EXPECT_TRUE(sAgain == sFresh);
}

TEST_F(FreshEngineV4, StartPositionDropsEarlierMarksAndKeepsTheDownbeats)
{
    FeedSong(20.F);
    const ryvtest::stAnalysis sAll = ryvtest::FinishAndQuery(m_pCEngine);
    ASSERT_EQ(sAll.iProcessResult, 0);
    ASSERT_GT(sAll.iTimeSignatureIdx, 0);
    const int iStart = 44100 * 7;
    for (bool bKeepBackward : {false, true})
    {
        ASSERT_EQ(m_pCEngine->Process(0.F, iStart, bKeepBackward, false), 0);
        const ryvtest::stAnalysis s = ryvtest::Query(m_pCEngine);
        if (bKeepBackward)
        {
            EXPECT_TRUE(s.asBeats == sAll.asBeats);
            continue;
        }
        ASSERT_FALSE(s.asBeats.empty());
        EXPECT_GE(s.asBeats.front().position, iStart);
        EXPECT_LT(s.asBeats.size(), sAll.asBeats.size());
        // The first downbeat of the shortened list is a downbeat of the whole list.
        const int iDownbeatPos = s.asBeats[static_cast<size_t>(s.iFirstDownbeatIdx)].position;
        bool bFound = false;
        for (size_t i = static_cast<size_t>(sAll.iFirstDownbeatIdx); i < sAll.asBeats.size();
             i += static_cast<size_t>(sAll.iTimeSignatureIdx))
            bFound = bFound || sAll.asBeats[i].position == iDownbeatPos;
        EXPECT_TRUE(bFound);
    }
}

TEST_F(FreshEngineV4, StoredPreAnalysisReproducesTheAnalysis)
{
    FeedSong(20.F);
    const ryvtest::stAnalysis sFirst = ryvtest::FinishAndQuery(m_pCEngine);
    ASSERT_EQ(sFirst.iProcessResult, 0);
    stBeatInfoEntry* psFrames = nullptr;
    stBeatGrid* psGrid = nullptr;
    int iNumOfFrames = 0, iNumGrids = 0, iDown = 0, iPeriod = 0;
    float fState = 0;
    ASSERT_EQ(m_pCEngine->GetPreAnalysisResult(psFrames, &iNumOfFrames, psGrid, &iNumGrids, &fState, &iDown,
                                               &iPeriod),
              0);
    EXPECT_EQ(iNumGrids, 7);
    EXPECT_GT(iPeriod, 0);
    const std::vector<stBeatInfoEntry> asFrames(psFrames, psFrames + iNumOfFrames);
    const std::vector<stBeatGrid> asGrids(psGrid, psGrid + 7);

    CryvBEAT_If* pCSecond = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCSecond, 44100, 2, CryvBEAT_If::kEngineV4, 30.F), 0);
    ASSERT_EQ(pCSecond->SetPreAnalysisResult(const_cast<stBeatInfoEntry*>(asFrames.data()), iNumOfFrames,
                                             const_cast<stBeatGrid*>(asGrids.data()), 7, fState, iDown,
                                             iPeriod),
              0);
    ASSERT_EQ(pCSecond->SetInitialBPMEstimate(sFirst.fInitialBpm), 0);
    const ryvtest::stAnalysis sSecond = ryvtest::ProcessAndQuery(pCSecond);
    EXPECT_TRUE(sSecond == sFirst);
    CryvBEAT_If::DestroyInstance(pCSecond);
}

TEST_F(FreshEngineV4, SongAtItsTempoMeterAndBars)
{
    // 120 BPM, four beats to the bar, one chord per bar: the beats lie on the pulses and every
    // downbeat on a bar start.
    FeedSong(20.F);
    const ryvtest::stAnalysis s = ryvtest::FinishAndQuery(m_pCEngine);
    ASSERT_EQ(s.iProcessResult, 0);
    EXPECT_NEAR(s.fOverallTempo, 120.F, 1.5F);
    EXPECT_EQ(s.iTimeSignatureIdx, 8);
    const double dTolerance = .03 * 44100; // within a 30 ms window
    int iOnBar = 0, iNumDownbeats = 0;
    for (size_t i = static_cast<size_t>(s.iFirstDownbeatIdx); i < s.asBeats.size(); i += 8, ++iNumDownbeats)
        iOnBar += ryvtest::DistanceToClosestBarStart(m_sSong, s.asBeats[i].position) < dTolerance ? 1 : 0;
    EXPECT_GE(iOnBar, iNumDownbeats - 1);
}

TEST(EngineV4MetricalLevel, FastAndSlowSongsAtTheirOwnBeat)
{
    // Songs whose other metrical levels are periodic too: kicks on every beat at 170 with hats
    // on eighths (an even stream of eighths also repeats after a beat and a half), and slow songs
    // with even eighths.
    struct
    {
        float fBpm;
        const char* pcPattern;
        int iHatsPerPulse;
    } const asCases[] = {{170.F, "KKKK", 2}, {64.F, "KSKS", 2}, {84.F, "K-S-", 1}};
    for (const auto& sCase : asCases)
    {
        ryvtest::stSongSpec sSpec;
        sSpec.fPulseBpm = sCase.fBpm;
        sSpec.sPattern = sCase.pcPattern;
        sSpec.iHatsPerPulse = sCase.iHatsPerPulse;
        sSpec.fLengthInS = 30.F;
        ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
        const ryvtest::stAnalysis s = ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(),
                                                             sSong.iSampleRate, 512, CryvBEAT_If::kEngineV4);
        EXPECT_NEAR(s.fOverallTempo / sCase.fBpm, 1.F, .02F)
            << sCase.fBpm << " " << sCase.pcPattern << ": " << s.fOverallTempo;
    }
}

TEST(EngineV4Allocation, BlocksAllocateNothingAndProcessNeedsNoAllocation)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 12.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, CryvBEAT_If::kEngineV4, 30.F), 0);
    std::vector<float*> apfChannels = sSong.GetChannelPointers();
    float* apfBlock[2];
    const long iBefore = ryvtest::numOfGlobalAllocations();
    for (int iPos = 0; iPos + 512 <= sSong.GetLength(); iPos += 512)
    {
        apfBlock[0] = apfChannels[0] + iPos;
        apfBlock[1] = apfChannels[1] + iPos;
        ASSERT_EQ(pCEngine->PreAnalysis(apfBlock, 512), 0);
    }
    EXPECT_EQ(ryvtest::numOfGlobalAllocations(), iBefore);
    ASSERT_EQ(pCEngine->FinishPreAnalysis(true), 0);

    ryvtest::setGlobalAllocationsFail(true);
    int iCode = -1;
    EXPECT_NO_THROW(iCode = pCEngine->Process(0.F, 0, false, false));
    float fTempo = 0;
    EXPECT_NO_THROW(fTempo = pCEngine->GetOverallTempo(CryvBEAT_If::kTempoVariable));
    ryvtest::setGlobalAllocationsFail(false);
    EXPECT_EQ(iCode, 0);
    EXPECT_GT(fTempo, 0.F);
    CryvBEAT_If::DestroyInstance(pCEngine);
}

TEST(EngineV4Allocation, FailedAllocationsAreReportedNotThrown)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 12.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, CryvBEAT_If::kEngineV4, 30.F), 0);
    ryvtest::PreAnalyse(pCEngine, sSong.GetChannelPointers(), sSong.GetLength(), 512);
    int iCode = -1;
    ryvtest::setGlobalAllocationsFail(true);
    EXPECT_NO_THROW(iCode = pCEngine->FinishPreAnalysis(true));
    ryvtest::setGlobalAllocationsFail(false);
    EXPECT_EQ(iCode, CryvBEAT_If::kCreateFailed);
    EXPECT_EQ(pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
    // Nothing was lost: finishing again works.
    EXPECT_EQ(pCEngine->FinishPreAnalysis(true), 0);
    EXPECT_EQ(pCEngine->Process(0.F, 0, false, false), 0);
    CryvBEAT_If::DestroyInstance(pCEngine);
}

TEST(EngineV4, BlockSizeDoesNotChangeTheAnalysis)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 12.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    const ryvtest::stAnalysis sReference = ryvtest::AnalyseSignal(
        sSong.GetChannelPointers(), sSong.GetLength(), 44100, 512, CryvBEAT_If::kEngineV4);
    for (int iBlockSize : {1, 333, 32768})
    {
        const ryvtest::stAnalysis s = ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(),
                                                             44100, iBlockSize, CryvBEAT_If::kEngineV4);
        EXPECT_TRUE(s == sReference) << "blocks of " << iBlockSize;
    }
}
} // namespace
