// What engine version 4 holds beyond the contract it shares with version 3 (run for both in
// EngineInterfaceTest.cpp, EngineAllocationTest.cpp and EngineEndToEndTest.cpp): its sample-rate
// bound, index bounds and the downbeat estimate, reuse after Reset, refusing foreign
// pre-analysis, and the musical results on synthesised songs.
#include "EngineRun.h"
#include "OnsetTracking/BeatMarksIf.h"
#include "SynthMusic.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace
{
const CryvBEAT_If::eTempoModes_t kaeModes[] = {CryvBEAT_If::kTempoVariable, CryvBEAT_If::kTempoStraight};

// The sample-rate bound of version 4; the cases it shares with version 3 are in
// EngineInterfaceTest.cpp.
TEST(EngineV4, CreateInstanceUpToItsHighestSampleRate)
{
    struct
    {
        int iSampleRate;
        int iNumOfChannels;
        int iExpectedCode;
    } const asCases[] = {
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

// Null and empty blocks are refused as by every version (EngineInterfaceTest.cpp).
TEST_F(FreshEngineV4, BadTempoAndForeignPreAnalysisAreRefusedWithoutHarm)
{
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

TEST_F(FreshEngineV4, IndexBoundsDownbeatEstimateAndReuseAfterReset)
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
    // Reset itself is checked for every version in EngineInterfaceTest.cpp.
    EXPECT_EQ(m_pCEngine->Reset(), 0);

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

TEST(EngineV4MetricalLevel, FastSongsFeltInTwoAtTheirOwnBeat)
{
    // Fast songs whose half tempo is as periodic: 4/4 with a backbeat and one chord per bar (at
    // half tempo, bars of two beats whose midpoints carry the backbeat), kicks on every beat with
    // hats on eighths, and fast waltzes (at half tempo, bars of a beat and a half). Beside them,
    // songs of the same patterns at tempi where the slower level is the beat: a 2/4 polka, a slow
    // 2/4 and a ballad with even eighths.
    struct
    {
        float fBpm;
        const char* pcPattern;
        int iHatsPerPulse;
    } const asCases[] = {{184.F, "KSKS", 1}, {200.F, "K-S-", 1}, {176.F, "K-S-", 1},
                         {180.F, "KKKK", 2}, {180.F, "KSS", 1},  {190.F, "K--", 1},
                         {120.F, "KS", 2},   {80.F, "KS", 2},    {64.F, "KSKS", 2}};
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
        // Two marks per beat.
        EXPECT_EQ(s.iTimeSignatureIdx, 2 * static_cast<int>(std::string(sCase.pcPattern).size()))
            << sCase.fBpm << " " << sCase.pcPattern;
    }
}

} // namespace
