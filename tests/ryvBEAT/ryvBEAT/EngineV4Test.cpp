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
#include <cmath>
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
    // Seeded white noise on both channels: onsets everywhere, periodic nowhere.
    void FeedNoise(float fLengthInS, unsigned uSeed)
    {
        std::vector<float> afNoise(static_cast<size_t>(44100 * fLengthInS));
        unsigned uState = uSeed;
        for (float& f : afNoise)
        {
            uState = uState * 1664525u + 1013904223u;
            f = static_cast<float>(uState >> 8) / static_cast<float>(1u << 24) - .5F;
        }
        std::vector<float*> apf = {afNoise.data(), afNoise.data()};
        ryvtest::PreAnalyse(m_pCEngine, apf, static_cast<int>(afNoise.size()), 512);
    }
    // The first pass's records and grid states as the engine hands them out (copies).
    void StoreFirstPass(std::vector<stBeatInfoEntry>& asRecords, std::vector<stBeatGrid>& asGrids)
    {
        stBeatInfoEntry* psRecords = nullptr;
        stBeatGrid* psGrids = nullptr;
        int iNumOfRecords = 0;
        ASSERT_EQ(m_pCEngine->GetPreAnalysisResult(psRecords, &iNumOfRecords, psGrids, nullptr, nullptr,
                                                   nullptr, nullptr),
                  0);
        asRecords.assign(psRecords, psRecords + iNumOfRecords);
        asGrids.assign(psGrids, psGrids + 7);
    }
    CryvBEAT_If* m_pCEngine = nullptr;
    ryvtest::stSong m_sSong;
};

TEST_F(FreshEngineV4, NoiseHasNoTempo)
{
    // Seeded white noise has onsets but no beat: no tempo, no beats, no meter, and no error.
    FeedNoise(20.F, 12345u);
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

// The first pass is kept once, in the envelope: the records handed out are made from it, a stored
// result is installed into it, and audio given after that is analysed as a new signal.
TEST_F(FreshEngineV4, StoredFirstPassRestoresExactlyAndAudioAfterItStartsAfresh)
{
    FeedSong(12.F);
    const ryvtest::stAnalysis sFirst = ryvtest::FinishAndQuery(m_pCEngine);
    ASSERT_EQ(sFirst.iProcessResult, 0);
    std::vector<stBeatInfoEntry> asStored;
    std::vector<stBeatGrid> asGrids;
    StoreFirstPass(asStored, asGrids);
    int iNumOfFrames = static_cast<int>(asStored.size());
    ASSERT_GT(iNumOfFrames, 1000);
    stBeatInfoEntry* psFrames = nullptr;
    stBeatGrid* psGrids = nullptr;

    // A harmonic change between the frames that carry one is no result of this engine.
    std::vector<stBeatInfoEntry> asDamaged = asStored;
    asDamaged[1].probability = .5F;
    EXPECT_EQ(m_pCEngine->SetPreAnalysisResult(asDamaged.data(), iNumOfFrames, asGrids.data(), 7, 0.F, 0, 0),
              CryvBEAT_If::kInvalidParam);

    ASSERT_EQ(m_pCEngine->Reset(), 0);
    ASSERT_EQ(m_pCEngine->SetPreAnalysisResult(asStored.data(), iNumOfFrames, asGrids.data(), 7, 0.F, 0, 0),
              0);
    ASSERT_EQ(m_pCEngine->SetInitialBPMEstimate(sFirst.fInitialBpm), 0);
    ryvtest::stAnalysis sRestored = ryvtest::ProcessAndQuery(m_pCEngine);
    sRestored.iFinishResult = 0;
    EXPECT_TRUE(sRestored == sFirst);
    ASSERT_EQ(m_pCEngine->GetPreAnalysisResult(psFrames, &iNumOfFrames, psGrids, nullptr, nullptr, nullptr,
                                               nullptr),
              0);
    ASSERT_EQ(iNumOfFrames, static_cast<int>(asStored.size()));
    for (int f = 0; f < iNumOfFrames; ++f)
    {
        const stBeatInfoEntry &sOut = psFrames[f], &sIn = asStored[static_cast<size_t>(f)];
        ASSERT_TRUE(sOut.position == sIn.position && sOut.transitionEnergy == sIn.transitionEnergy &&
                    sOut.bpm == sIn.bpm && sOut.probability == sIn.probability)
            << "frame " << f;
    }

    ryvtest::PreAnalyse(m_pCEngine, m_sSong.GetChannelPointers(), m_sSong.GetLength(), 512);
    EXPECT_EQ(m_pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
    EXPECT_TRUE(ryvtest::FinishAndQuery(m_pCEngine) == sFirst);
}

// After every pitch-class profile's frames the first pass hands out a record of the profile's
// levels (probability -1, the position of the frame before it). A result stored without them (an
// earlier build's) is still installed, and analysed without the chords' bars; a damaged one is
// refused.
TEST_F(FreshEngineV4, PitchClassRecordsFollowEveryProfileAndMayBeMissing)
{
    FeedSong(12.F);
    ASSERT_EQ(ryvtest::FinishAndQuery(m_pCEngine).iProcessResult, 0);
    std::vector<stBeatInfoEntry> asStored;
    std::vector<stBeatGrid> asGrids;
    StoreFirstPass(asStored, asGrids);
    std::vector<stBeatInfoEntry> asFramesOnly;
    for (size_t i = 0; i < asStored.size(); ++i)
    {
        const bool bPitchRecord = i % 5 == 4;
        EXPECT_EQ(asStored[i].probability < 0.F, bPitchRecord) << i;
        if (bPitchRecord)
            EXPECT_EQ(asStored[i].position, asStored[i - 1].position) << i;
        else
            asFramesOnly.push_back(asStored[i]);
    }

    ASSERT_EQ(m_pCEngine->SetPreAnalysisResult(asFramesOnly.data(), static_cast<int>(asFramesOnly.size()),
                                               asGrids.data(), 7, 0.F, 0, 0),
              0);
    EXPECT_EQ(m_pCEngine->Process(0.F, 0, false, false), 0);
    EXPECT_GT(m_pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable), 0);

    std::vector<stBeatInfoEntry> asMoved = asStored, asUnpacked = asStored, asCut = asStored;
    asMoved[9].position += 1;
    asUnpacked[14].bpm = .5F;
    asCut.resize(5 * 10 + 4); // ten profiles with their records, then one whole profile without
    for (std::vector<stBeatInfoEntry>* pas : {&asMoved, &asUnpacked, &asCut})
        EXPECT_EQ(m_pCEngine->SetPreAnalysisResult(pas->data(), static_cast<int>(pas->size()), asGrids.data(),
                                                   7, 0.F, 0, 0),
                  CryvBEAT_If::kInvalidParam);
}

// Audio after the first pass ended changes the envelope the analysis reads: the first pass is
// open again, nothing is reported until it ends, and then the whole signal is analysed.
TEST_F(FreshEngineV4, AudioAfterTheFirstPassOpensItAgain)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 16.F;
    m_sSong = ryvtest::SynthesiseSong(sSpec);
    const int iHalf = m_sSong.GetLength() / 2;
    ryvtest::PreAnalyse(m_pCEngine, m_sSong.GetChannelPointers(), iHalf, 512);
    ASSERT_EQ(m_pCEngine->FinishPreAnalysis(true), 0);
    ASSERT_EQ(m_pCEngine->Process(0.F, 0, false, false), 0);
    ASSERT_GT(m_pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable), 0);

    std::vector<float*> apfRest = m_sSong.GetChannelPointers();
    for (float*& pf : apfRest)
        pf += iHalf;
    ryvtest::PreAnalyse(m_pCEngine, apfRest, m_sSong.GetLength() - iHalf, 512);
    EXPECT_EQ(m_pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable), 0);
    EXPECT_EQ(m_pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
    stBeatInfoEntry* psFrames = nullptr;
    stBeatGrid* psGrids = nullptr;
    EXPECT_EQ(
        m_pCEngine->GetPreAnalysisResult(psFrames, nullptr, psGrids, nullptr, nullptr, nullptr, nullptr),
        CryvBEAT_If::kNotReady);

    const ryvtest::stAnalysis sWhole = ryvtest::FinishAndQuery(m_pCEngine);
    const ryvtest::stAnalysis sFresh = ryvtest::AnalyseSignal(
        m_sSong.GetChannelPointers(), m_sSong.GetLength(), 44100, 512, CryvBEAT_If::kEngineV4);
    EXPECT_TRUE(sWhole == sFresh);
}

// Beat and mark stores are made for the fastest tempo a caller may ask for: at that tempo on noise
// (no periodicity of its own), the beats still reach from the start of the signal to its end.
TEST_F(FreshEngineV4, FastestCallerTempoKeepsEveryBeat)
{
    const float fLengthInS = 20.F;
    FeedNoise(fLengthInS, 777u);
    ASSERT_EQ(m_pCEngine->FinishPreAnalysis(true), 0);
    ASSERT_EQ(m_pCEngine->SetInitialBPMEstimate(300.F), 0);
    const ryvtest::stAnalysis s = ryvtest::ProcessAndQuery(m_pCEngine);
    ASSERT_EQ(s.iProcessResult, 0);
    ASSERT_GT(s.asBeats.size(), 100u);
    // The beats lie between the first and the last clear onset, which noise has within a frame
    // or two of its ends.
    EXPECT_LT(s.asBeats.front().position, 44100);
    EXPECT_GT(s.asBeats.back().position, static_cast<int>(44100 * (fLengthInS - 1.F)));
}

// The dynamic program keeps its scores only as far back as the slowest tempo reaches; a caller's
// tempo slower than the engine ever tracks makes room for itself.
TEST_F(FreshEngineV4, VerySlowCallerTempoIsTracked)
{
    const float fLengthInS = 60.F, fBpm = 4.F;
    FeedNoise(fLengthInS, 99u);
    ASSERT_EQ(m_pCEngine->FinishPreAnalysis(true), 0);
    ASSERT_EQ(m_pCEngine->SetInitialBPMEstimate(fBpm), 0);
    const ryvtest::stAnalysis s = ryvtest::ProcessAndQuery(m_pCEngine);
    ASSERT_EQ(s.iProcessResult, 0);
    // A beat every 15 s: the marks (beats and midpoints) are 7.5 s apart.
    ASSERT_GE(s.asBeats.size(), 5u);
    for (size_t i = 1; i < s.asBeats.size(); ++i)
        EXPECT_NEAR(s.asBeats[i].position - s.asBeats[i - 1].position, 44100 * 7.5, 44100 * 2.);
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

// 30 s of a synthesised song at fBpm with pcPattern's pulses and iHatsPerPulse hats per pulse.
struct stLevelCase
{
    float fBpm;
    const char* pcPattern;
    int iHatsPerPulse;
};

ryvtest::stAnalysis AnalyseLevelCase(const stLevelCase& sCase)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fPulseBpm = sCase.fBpm;
    sSpec.sPattern = sCase.pcPattern;
    sSpec.iHatsPerPulse = sCase.iHatsPerPulse;
    sSpec.fLengthInS = 30.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    return ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(), sSong.iSampleRate, 512,
                                  CryvBEAT_If::kEngineV4);
}

TEST(EngineV4MetricalLevel, FastAndSlowSongsAtTheirOwnBeat)
{
    // Songs whose other metrical levels are periodic too: kicks on every beat at 170 with hats
    // on eighths (an even stream of eighths also repeats after a beat and a half), a slow song
    // with a backbeat, and a slow song whose bars of four beats last 4.3 s. (A slow song whose
    // even eighths are as periodic as its beats comes out at double tempo: only its chords,
    // which change every eighth eighth, said otherwise, and chords held for two bars say the
    // same of songs at their own tempo.)
    const stLevelCase asCases[] = {{170.F, "KKKK", 2}, {84.F, "K-S-", 1}, {56.F, "KSKS", 1}};
    for (const stLevelCase& sCase : asCases)
    {
        const ryvtest::stAnalysis s = AnalyseLevelCase(sCase);
        EXPECT_NEAR(s.fOverallTempo / sCase.fBpm, 1.F, .02F)
            << sCase.fBpm << " " << sCase.pcPattern << ": " << s.fOverallTempo;
    }
}

TEST(EngineV4MetricalLevel, FastSongsFeltInTwoAtTheirOwnBeat)
{
    // Fast songs whose half tempo is as periodic: 4/4 with a backbeat and one chord per bar (at
    // half tempo, bars of two beats whose midpoints carry the backbeat), kicks on every beat with
    // hats on eighths, fast waltzes (at half tempo, bars of a beat and a half) and fast 2/4 of
    // bass and chords in turn (at half tempo the chords strike the midpoints). Beside them, songs
    // of the same patterns at tempi where the slower level is the beat: a 2/4 polka, a slow 2/4, a
    // ballad and a moderate 2/4 of bass and chords.
    const stLevelCase asCases[] = {{184.F, "KSKS", 1}, {200.F, "K-S-", 1}, {176.F, "K-S-", 1},
                                   {180.F, "KKKK", 2}, {180.F, "KSS", 1},  {190.F, "K--", 1},
                                   {120.F, "KS", 2},   {80.F, "KS", 2},    {64.F, "KSKS", 1},
                                   {184.F, "KC", 0},   {204.F, "KC", 0},   {120.F, "KC", 0}};
    for (const stLevelCase& sCase : asCases)
    {
        const ryvtest::stAnalysis s = AnalyseLevelCase(sCase);
        EXPECT_NEAR(s.fOverallTempo / sCase.fBpm, 1.F, .02F)
            << sCase.fBpm << " " << sCase.pcPattern << ": " << s.fOverallTempo;
        // Two marks per beat.
        EXPECT_EQ(s.iTimeSignatureIdx, 2 * static_cast<int>(std::string(sCase.pcPattern).size()))
            << sCase.fBpm << " " << sCase.pcPattern;
    }
}

TEST(EngineV4MetricalLevel, SongsWhoseChordsLastTwoBarsAtTheirOwnBeat)
{
    // A backbeat with hats on eighths and every chord held for two bars of four beats: the chords
    // repeat after eight beats and after none of two to seven, as they would if the beats were the
    // eighths of a slow bar, but the drums say where the beat is.
    for (float fBpm : {84.F, 100.F, 120.F})
    {
        const ryvtest::stAnalysis s = AnalyseLevelCase({fBpm, "KSKSKSKS", 2});
        EXPECT_NEAR(s.fOverallTempo / fBpm, 1.F, .02F) << fBpm << ": " << s.fOverallTempo;
    }
}

TEST(EngineV4MetricalLevel, PlayedFastSongsAtTheirOwnBeat)
{
    // Fast songs felt in two as a band plays them, every stroke 18 ms off the grid on average
    // (cut at 45 ms): the subdivisions between the tracked beats, which lie where the strokes
    // should be rather than where they are, must count as on the grid (a frame either way of the
    // computed point misses about half of them, and the first of these songs falls to half tempo).
    const stLevelCase asCases[] = {{184.F, "KSKS", 1}, {200.F, "K-S-", 1}, {176.F, "K-S-", 1}};
    for (const stLevelCase& sCase : asCases)
        for (unsigned uSeed : {1u, 2u, 3u})
        {
            ryvtest::stSongSpec sSpec;
            sSpec.fPulseBpm = sCase.fBpm;
            sSpec.sPattern = sCase.pcPattern;
            sSpec.iHatsPerPulse = sCase.iHatsPerPulse;
            sSpec.fLengthInS = 30.F;
            sSpec.uSeed = uSeed;
            sSpec.fStrokeJitterMs = 18.F;
            ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
            const ryvtest::stAnalysis s =
                ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(), sSong.iSampleRate, 512,
                                       CryvBEAT_If::kEngineV4);
            EXPECT_NEAR(s.fOverallTempo / sCase.fBpm, 1.F, .02F)
                << sCase.fBpm << " " << sCase.pcPattern << " seed " << uSeed << ": " << s.fOverallTempo;
        }
}

TEST(EngineV4MetricalLevel, CompoundSongsAtTheirDottedQuarterBeat)
{
    // Pulses are eighths, three to a beat: kicks and snares on the beats, chord stabs on the two
    // eighths after each and a hi-hat on every eighth (12/8 and 6/8). Their quarter-note level
    // (two eighths) lies nearest the tempo prior's centre. Beside them, waltzes whose chords sit
    // on beats two and three, slow and fast, stay at their own beat and bar.
    struct
    {
        float fBpm; // of the pulses
        const char* pcPattern;
        int iHatsPerPulse, iPulsesPerBeat;
    } const asCases[] = {{252.F, "KCCSCCKCCSCC", 1, 3},
                         {252.F, "KCCSCC", 1, 3},
                         {288.F, "KCCSCC", 1, 3},
                         {66.F, "KCC", 1, 1},
                         {210.F, "KCC", 1, 1}};
    for (const auto& sCase : asCases)
    {
        const ryvtest::stAnalysis s = AnalyseLevelCase({sCase.fBpm, sCase.pcPattern, sCase.iHatsPerPulse});
        const float fBeatBpm = sCase.fBpm / static_cast<float>(sCase.iPulsesPerBeat);
        EXPECT_NEAR(s.fOverallTempo / fBeatBpm, 1.F, .02F)
            << sCase.fBpm << " " << sCase.pcPattern << ": " << s.fOverallTempo;
        // Two marks per beat.
        EXPECT_EQ(s.iTimeSignatureIdx,
                  2 * static_cast<int>(std::string(sCase.pcPattern).size()) / sCase.iPulsesPerBeat)
            << sCase.fBpm << " " << sCase.pcPattern;
    }
}

TEST(EngineV4MetricalLevel, FastWaltzesWithChordsOnTwoOrThreeAtTheirOwnBeat)
{
    // A kick on one and a chord stab on two or on three and nothing else: the tempo picker
    // prefers the bar (75 to 82 BPM) and the chords change with every bar. With nothing played
    // on two and three the bar is all there is to count.
    struct
    {
        float fBpm;
        const char* pcPattern;
        float fExpectedBpm;
    } const asCases[] = {{240.F, "K-C", 240.F},
                         {246.F, "KC-", 246.F},
                         {225.F, "K-C", 225.F},
                         {240.F, "K--", 80.F},
                         {246.F, "K--", 82.F}};
    for (const auto& sCase : asCases)
    {
        const ryvtest::stAnalysis s = AnalyseLevelCase({sCase.fBpm, sCase.pcPattern, 0});
        EXPECT_NEAR(s.fOverallTempo / sCase.fExpectedBpm, 1.F, .02F)
            << sCase.fBpm << " " << sCase.pcPattern << ": " << s.fOverallTempo;
    }
}

// Dance music whose off-beats are louder than its kicks: open hi-hats twice as loud, with and
// without an off-beat bass as loud as the kicks. Kicks and the backbeat's snares mark the beats;
// the tracked beats (the marks of the first downbeat's parity) must lie on them, not between.
struct stOffBeatCase
{
    float fBpm;
    const char* pcPattern;
    float fBassGain;
};

TEST(EngineV4BeatPhase, BeatsOnTheKicksUnderLoudOffBeats)
{
    const stOffBeatCase asCases[] = {
        {128.F, "KKKK", 0.F}, {128.F, "KKKK", .45F}, {124.F, "KSKS", .45F}, {116.F, "KKKK", .45F}};
    for (const stOffBeatCase& sCase : asCases)
    {
        ryvtest::stSongSpec sSpec;
        sSpec.fPulseBpm = sCase.fBpm;
        sSpec.sPattern = sCase.pcPattern;
        sSpec.iHatsPerPulse = 1;
        sSpec.fLengthInS = 30.F;
        sSpec.fOffBeatHatGain = 1.F;
        sSpec.fOffBeatBassGain = sCase.fBassGain;
        ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
        const ryvtest::stAnalysis s = ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(),
                                                             sSong.iSampleRate, 512, CryvBEAT_If::kEngineV4);
        ASSERT_EQ(s.iProcessResult, 0) << sCase.fBpm << " " << sCase.pcPattern;
        EXPECT_NEAR(s.fOverallTempo / sCase.fBpm, 1.F, .02F) << sCase.fBpm << " " << sCase.pcPattern;
        // A quarter of the beat apart from the nearest pulse is as far as a mark can be from
        // both the pulses and the off-beats; an off-beat mark sits half a beat away.
        const double dTolerance = sSong.dPulsePeriod / 4.;
        int iOnPulse = 0, iNumOfBeats = 0;
        for (size_t i = static_cast<size_t>(s.iFirstDownbeatIdx % 2); i < s.asBeats.size();
             i += 2, ++iNumOfBeats)
        {
            const double dFromBar = s.asBeats[i].position - sSong.adBarStarts[0];
            const double dPulses = dFromBar / sSong.dPulsePeriod;
            const double dDistance = std::fabs(dPulses - std::round(dPulses)) * sSong.dPulsePeriod;
            iOnPulse += dDistance < dTolerance ? 1 : 0;
        }
        EXPECT_GE(iOnPulse, iNumOfBeats * 9 / 10)
            << sCase.fBpm << " " << sCase.pcPattern << " bass " << sCase.fBassGain << ": " << iOnPulse
            << " of " << iNumOfBeats;
    }
}
} // namespace
