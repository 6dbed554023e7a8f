// The beat tracker on small hand-made onset lists.
#include "ryvBEAT/BeatTrack.h"
#include "OnsetTracking/BeatMarks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
const int kSampleRate = 44100;
const float kfTatum120 = 11025.F; // half a beat at 120 BPM, 44.1 kHz

struct stOnset
{
    int iPos;
    float fEnergy;
};

class BeatTrackTest : public ::testing::Test
{
protected:
    void TearDown() override { CBeatTrackIf::DestroyInstance(m_pCTracker); }

    void SetOnsets(const std::vector<stOnset>& asOnsets)
    {
        m_COnsets.Reset();
        for (const stOnset& s : asOnsets)
            m_COnsets.AddMark(s.iPos, s.fEnergy);
    }
    // Onsets every iStep samples from iFirst on; every second one is stronger.
    void SetRegularOnsets(int iNum, int iFirst, int iStep)
    {
        std::vector<stOnset> asOnsets;
        for (int i = 0; i < iNum; ++i)
            asOnsets.push_back({iFirst + i * iStep, i % 2 ? .5F : .9F});
        SetOnsets(asOnsets);
    }
    void MakeTracker(float fBpm)
    {
        CBeatTrackIf::DestroyInstance(m_pCTracker);
        ASSERT_EQ(CBeatTrackIf::CreateInstance(m_pCTracker, &m_COnsets, &m_CBeats, fBpm, kSampleRate), 0);
    }
    stBeatGrid* GetGrids(float* pfExponent = nullptr)
    {
        stBeatGrid* psGrids = nullptr;
        EXPECT_EQ(m_pCTracker->GetState(&psGrids, pfExponent), CBeatTrackIf::kNumOfGrids);
        return psGrids;
    }
    static const stBeatGrid& Main(const stBeatGrid* psGrids) { return psGrids[2]; }
    // Primes like the engine does and returns a copy of the primed state.
    std::vector<stBeatGrid> Prime(float* pfExponent)
    {
        m_pCTracker->SetUseEnergyRatio(0);
        m_pCTracker->SetBPMAdapt(1);
        m_pCTracker->PreProcessData();
        m_pCTracker->PreProcessData();
        stBeatGrid* psGrids = GetGrids(pfExponent);
        return std::vector<stBeatGrid>(psGrids, psGrids + CBeatTrackIf::kNumOfGrids);
    }
    std::vector<stBeatInfoEntry> Beats()
    {
        stBeatInfoEntry* psBeats = nullptr;
        m_CBeats.GetMarkBuffer(psBeats);
        return std::vector<stBeatInfoEntry>(psBeats, psBeats + m_CBeats.GetNumOfMarks());
    }

    CBeatMarks m_COnsets;
    CBeatMarks m_CBeats;
    CBeatTrackIf* m_pCTracker = nullptr;
};

TEST_F(BeatTrackTest, InitWithTempoSetsPeriodsAndBpmOfAllGrids)
{
    SetRegularOnsets(20, 1000, 11025);
    MakeTracker(120.F);
    EXPECT_EQ(m_pCTracker->PreProcessData(), 0);
    const stBeatGrid* psGrids = GetGrids();
    const float afFactors[] = {4.F, 2.F, 1.F, .5F, 6.F, 3.F, 1.5F};
    for (int k = 0; k < CBeatTrackIf::kNumOfGrids; ++k)
    {
        EXPECT_FLOAT_EQ(psGrids[k].fFactor, afFactors[k]);
        EXPECT_FLOAT_EQ(psGrids[k].fInvFactor, 1.F / afFactors[k]);
        EXPECT_FLOAT_EQ(psGrids[k].fPeriod, afFactors[k] * kfTatum120);
        EXPECT_FLOAT_EQ(psGrids[k].fBpm, 120.F);
        EXPECT_FLOAT_EQ(psGrids[k].fBeatPos, 1000.F);
        EXPECT_FLOAT_EQ(psGrids[k].fExpectedPos, 1000.F + psGrids[k].fPeriod);
        EXPECT_FLOAT_EQ(psGrids[k].fSmoothedScore, .4F);
    }
    EXPECT_FLOAT_EQ(psGrids[1].fPeriod, 22050.F);
    EXPECT_EQ(m_CBeats.GetNumOfMarks(), 0) << "the first call only places the grids";
}

TEST_F(BeatTrackTest, InitWithoutTempoDerivesPeriodFromFirstIntervals)
{
    // 5000 samples is 264.6 BPM as a base period: one more interval is added (10000, 132.3).
    SetRegularOnsets(20, 0, 5000);
    MakeTracker(0.F);
    m_pCTracker->PreProcessData();
    const stBeatGrid& sMain = Main(GetGrids());
    EXPECT_FLOAT_EQ(sMain.fPeriod, 10000.F);
    EXPECT_NEAR(sMain.fBpm, 132.3F, .01F);
    EXPECT_FLOAT_EQ(sMain.fSmoothedScore, 0.F) << "fractional part of 5000 / 5000";
}

TEST_F(BeatTrackTest, InitialScoreIsTheFractionalPartOfTheIntervalRatioForAnySign)
{
    // Stored onsets need not be in order: intervals 9000 and -5000 give the ratio -1.8, whose
    // fractional part is 0.2. An interval of 0 has no ratio and gives 0.
    struct
    {
        std::vector<stOnset> asOnsets;
        float fScore;
    } const asCases[] = {
        {{{0, .9F}, {9000, .9F}, {4000, .9F}, {13000, .9F}, {22000, .9F}, {31000, .9F}, {40000, .9F}}, .2F},
        {{{0, .9F}, {9000, .9F}, {9000, .9F}, {18000, .9F}, {27000, .9F}, {36000, .9F}, {45000, .9F}}, 0.F},
        {{{0, .9F}, {9000, .9F}, {21000, .9F}, {30000, .9F}, {39000, .9F}, {48000, .9F}, {57000, .9F}}, .4F},
    };
    for (const auto& sCase : asCases)
    {
        SetOnsets(sCase.asOnsets);
        MakeTracker(0.F);
        m_pCTracker->PreProcessData();
        EXPECT_NEAR(Main(GetGrids()).fSmoothedScore, sCase.fScore, 1e-6F)
            << "second onset interval " << sCase.asOnsets[2].iPos - 9000;
    }
}

TEST_F(BeatTrackTest, CoincidingFirstOnsetsWithoutTempoStillGiveAPeriod)
{
    // Two onsets at one position and no tempo: the derived period would be zero and the
    // period doubling would never end.
    SetOnsets({{1000, .9F}, {1000, .9F}, {1000, .9F}, {1000, .9F}, {1000, .9F}, {1000, .9F}, {1000, .9F}});
    MakeTracker(0.F);
    m_pCTracker->PreProcessData();
    const stBeatGrid& sMain = Main(GetGrids());
    EXPECT_GE(sMain.fPeriod, 1.F);
    EXPECT_TRUE(std::isfinite(sMain.fBpm));
    m_pCTracker->PreProcessData();
}

TEST_F(BeatTrackTest, ZeroGridStateNeverLoops)
{
    SetRegularOnsets(40, 1000, 11025);
    MakeTracker(0.F);
    stBeatGrid asZero[CBeatTrackIf::kNumOfGrids] = {};
    m_pCTracker->Reset(0.F, asZero, 1.F, 1, 0);
    EXPECT_EQ(m_pCTracker->ProcessDataBkwd(), 0);
    EXPECT_EQ(m_pCTracker->ProcessData(), 0);
    m_pCTracker->Reset(120.F, 2.F, asZero, 1.F, 0);
    EXPECT_EQ(m_pCTracker->ProcessData(), 0);
    EXPECT_EQ(m_CBeats.GetNumOfMarks(), 0);
}

TEST_F(BeatTrackTest, StartChoiceScansTheFirstQuarterOfTheOnsets)
{
    // 100 onsets: the choice looks at onsets 5 to 24 only.
    std::vector<stOnset> asOnsets;
    for (int i = 0; i < 100; ++i)
        asOnsets.push_back({10000 + i * 11025, .1F});
    asOnsets[4].fEnergy = .95F;  // before the range
    asOnsets[25].fEnergy = .95F; // after it
    asOnsets[17].fEnergy = .6F;
    asOnsets[21].fEnergy = .6F; // equal value later: the first one stays
    SetOnsets(asOnsets);
    MakeTracker(120.F);
    float fExponent = 0;
    std::vector<stBeatGrid> asState = Prime(&fExponent);
    m_pCTracker->Reset(0.F, asState.data(), fExponent, 0, 0);
    EXPECT_FLOAT_EQ(Main(GetGrids()).fBeatPos, static_cast<float>(asOnsets[17].iPos));
}

TEST_F(BeatTrackTest, StartBeyondLastOnsetSkipsBackwardPass)
{
    SetRegularOnsets(40, 1000, 11025);
    MakeTracker(120.F);
    float fExponent = 0;
    std::vector<stBeatGrid> asState = Prime(&fExponent);
    m_CBeats.Reset();
    m_pCTracker->Reset(0.F, asState.data(), fExponent, 10000000, 0);
    EXPECT_FLOAT_EQ(Main(GetGrids()).fBeatPos, -1.F);
    m_pCTracker->ProcessDataBkwd();
    EXPECT_EQ(m_CBeats.GetNumOfMarks(), 0);
    // Stepped forward by whole main periods from -1 - period to the first position >= 0.
    const stBeatGrid& sMain = Main(GetGrids());
    EXPECT_GE(sMain.fBeatPos, 0.F);
    EXPECT_LT(sMain.fBeatPos, sMain.fPeriod);
}

TEST_F(BeatTrackTest, PrimingReturnsMinusOneWhenOnsetsEndBeforeCoarsestExpectation)
{
    SetRegularOnsets(6, 0, 1000); // ends at 5000, the coarsest grid expects a beat at 66150
    MakeTracker(120.F);
    EXPECT_EQ(m_pCTracker->PreProcessData(), 0);
    EXPECT_EQ(m_pCTracker->PreProcessData(), -1);
    EXPECT_EQ(m_CBeats.GetNumOfMarks(), 0);
}

TEST_F(BeatTrackTest, FewOnsetsLeaveTheGridsEmpty)
{
    SetRegularOnsets(5, 0, 11025);
    MakeTracker(120.F);
    EXPECT_EQ(m_pCTracker->PreProcessData(), 0);
    EXPECT_FLOAT_EQ(Main(GetGrids()).fPeriod, 0.F);
    EXPECT_EQ(m_pCTracker->PreProcessData(), 0);
    EXPECT_EQ(m_pCTracker->ProcessData(), 0);
    EXPECT_EQ(m_CBeats.GetNumOfMarks(), 0);
}

TEST_F(BeatTrackTest, GetOnsetOffsetFindsStrongestPhase)
{
    for (int i = 0; i < 10; ++i)
    {
        const float fWeight = (i == 2 || i == 6) ? 1.F : 0.F;
        m_CBeats.AddMark(i * 1000, fWeight, 120.F, 1.F);
    }
    MakeTracker(120.F);
    EXPECT_EQ(m_pCTracker->GetOnsetOffset(4), 2);
    EXPECT_EQ(m_pCTracker->GetOnsetOffset(0), 0);
}

TEST_F(BeatTrackTest, GetOnsetOffsetWithoutPositiveSumIsZero)
{
    for (int i = 0; i < 10; ++i)
        m_CBeats.AddMark(i * 1000, 0.F, 120.F, 1.F);
    MakeTracker(120.F);
    EXPECT_EQ(m_pCTracker->GetOnsetOffset(3), 0);
}

// Tracking over regular onsets, seeded with and without a tempo: the beat list locks to the
// onsets at half a beat of the tempo.
class BeatTrackRegularTest : public BeatTrackTest, public ::testing::WithParamInterface<float>
{
};

TEST_P(BeatTrackRegularTest, LocksToRegularOnsets)
{
    const int iFirst = 3000;
    const int iNumOfOnsets = 200;
    SetRegularOnsets(iNumOfOnsets, iFirst, 11025); // eighth notes at 120 BPM
    MakeTracker(GetParam());
    float fExponent = 0;
    std::vector<stBeatGrid> asState = Prime(&fExponent);
    EXPECT_GT(m_CBeats.GetNumOfMarks(), 0) << "priming appends marks";
    EXPECT_LE(fExponent, 50.F);

    // The engine's order: backward from a start, drop those beats, forward from the earliest.
    const int iStart = iFirst + 50 * 11025;
    m_CBeats.Reset();
    m_pCTracker->SetUseEnergyRatio(.05F);
    m_pCTracker->Reset(GetParam(), asState.data(), fExponent, iStart, 1);
    m_pCTracker->SetBPMAdapt(0);
    m_pCTracker->ProcessDataBkwd();
    const std::vector<stBeatInfoEntry> asBackward = Beats();
    ASSERT_GE(asBackward.size(), 45u);
    EXPECT_LE(asBackward.front().position, iFirst + 11025);
    m_CBeats.Reset();
    m_pCTracker->ProcessData();

    const std::vector<stBeatInfoEntry> asBeats = Beats();
    ASSERT_GE(asBeats.size(), static_cast<size_t>(iNumOfOnsets - 10));
    const int iLastOnset = iFirst + (iNumOfOnsets - 1) * 11025;
    EXPECT_GE(asBeats.back().position, iLastOnset - 11025);
    // Tolerance: 1 % of a tatum for spacing and lock once the tracker has settled.
    const float fTol = .01F * kfTatum120;
    for (size_t i = 10; i < asBeats.size(); ++i)
    {
        EXPECT_NEAR(asBeats[i].position - asBeats[i - 1].position, kfTatum120, fTol) << "beat " << i;
        const float fPhase = std::fmod(static_cast<float>(asBeats[i].position - iFirst), kfTatum120);
        EXPECT_LT(std::min(fPhase, kfTatum120 - fPhase), fTol) << "beat " << i;
        EXPECT_NEAR(asBeats[i].bpm, 120.F, 1.2F);
        EXPECT_GT(asBeats[i].probability, 0.F);
        EXPECT_LE(asBeats[i].probability, 1.F);
    }
}

INSTANTIATE_TEST_SUITE_P(SeedTempo, BeatTrackRegularTest, ::testing::Values(120.F, 0.F, 119.F));

TEST_F(BeatTrackTest, BackwardPassKeepsAscendingBeatsFromStart)
{
    SetRegularOnsets(120, 2000, 11025);
    MakeTracker(120.F);
    float fExponent = 0;
    std::vector<stBeatGrid> asState = Prime(&fExponent);
    m_CBeats.Reset();
    const int iStart = 2000 + 60 * 11025;
    m_pCTracker->Reset(120.F, asState.data(), fExponent, iStart, 1);
    m_pCTracker->ProcessDataBkwd();
    const std::vector<stBeatInfoEntry> asBeats = Beats();
    ASSERT_GE(asBeats.size(), 55u);
    EXPECT_LT(asBeats.back().position, iStart);
    for (size_t i = 1; i < asBeats.size(); ++i)
        EXPECT_GT(asBeats[i].position, asBeats[i - 1].position);
    // The tracker now stands at the earliest beat.
    EXPECT_FLOAT_EQ(Main(GetGrids()).fBeatPos, static_cast<float>(asBeats.front().position));
}

TEST_F(BeatTrackTest, SecondResetFormKeepsScoresAndBoundsAdaptationConstant)
{
    SetRegularOnsets(60, 1000, 11025);
    MakeTracker(120.F);
    float fExponent = 0;
    std::vector<stBeatGrid> asState = Prime(&fExponent);
    asState[2].fSmoothedScore = .321F;
    m_pCTracker->Reset(0.F, 0.F, asState.data(), fExponent, 5000);
    const stBeatGrid* psGrids = GetGrids();
    EXPECT_FLOAT_EQ(Main(psGrids).fSmoothedScore, .321F);
    EXPECT_FLOAT_EQ(Main(psGrids).fBeatPos, 5000.F);
    EXPECT_FLOAT_EQ(Main(psGrids).fMatchScore, 0.F);
    EXPECT_FLOAT_EQ(static_cast<CBeatTrack*>(m_pCTracker)->GetAdaptationConst(), .01F);
}

TEST_F(BeatTrackTest, FirstResetFormDerivesAdaptationConstantAndScore)
{
    // Onsets exactly every main period: r = mean / period is just below 1 and the spread is 0,
    // so with the processing flag C = 2 * 10^r and the smoothed score is capped at 0.95.
    SetRegularOnsets(60, 1000, 11025);
    MakeTracker(120.F);
    float fExponent = 0;
    std::vector<stBeatGrid> asState = Prime(&fExponent);
    m_pCTracker->Reset(120.F, asState.data(), fExponent, 5000, 1);
    const float fMean = 59.F * 11025.F / 60.F;
    const float fRatio = fMean / 11025.F;
    EXPECT_NEAR(static_cast<CBeatTrack*>(m_pCTracker)->GetAdaptationConst(), 2.F * std::pow(10.F, fRatio),
                1e-3F);
    EXPECT_FLOAT_EQ(Main(GetGrids()).fSmoothedScore, .95F);
    // Snapped to the onset closest to 5000 (at 1000).
    EXPECT_FLOAT_EQ(Main(GetGrids()).fBeatPos, 1000.F);
}
} // namespace

namespace
{
// Eighth notes at 120 BPM, slightly uneven, with a break of twenty beats in the middle. At the
// start of the break no grid finds an onset ahead, so the coarsest grid steers with the previous
// step's correction d and test value q. Carrying the raw deviation of the last match instead
// steers those steps with a stale, unscaled value: the priming marks after the break land 1 to 3
// samples later and the tempo freezes during the break instead of following the smoothing. The
// expected values are those of the tracker that carries d and q.
TEST_F(BeatTrackTest, CarriedCorrectionSteersAcrossABreak)
{
    const int iFirst = 3000;
    std::vector<stOnset> asOnsets;
    for (int i = 0; i < 160; ++i)
    {
        if (i >= 60 && i < 100)
            continue;
        const int iJitter = (i * 37) % 400 - 200;
        asOnsets.push_back({iFirst + i * 11025 + iJitter, i % 2 ? .5F : .9F});
    }
    SetOnsets(asOnsets);
    MakeTracker(120.F);
    float fExponent = 0;
    std::vector<stBeatGrid> asState = Prime(&fExponent);
    const std::vector<stBeatInfoEntry> asPrimed = Beats();
    ASSERT_GE(asPrimed.size(), 104u);
    const int aiAfterBreak[] = {1060413, 1071447, 1082515, 1093615, 1104741, 1115885, 1127039, 1138194};
    for (size_t i = 0; i < sizeof(aiAfterBreak) / sizeof(aiAfterBreak[0]); ++i)
        EXPECT_EQ(asPrimed[96 + i].position, aiAfterBreak[i]) << "priming mark " << 96 + i;

    m_CBeats.Reset();
    m_pCTracker->SetUseEnergyRatio(.05F);
    m_pCTracker->Reset(120.F, asState.data(), fExponent, iFirst, 1);
    m_pCTracker->SetBPMAdapt(0);
    m_pCTracker->ProcessData();
    const std::vector<stBeatInfoEntry> asBeats = Beats();
    ASSERT_GE(asBeats.size(), 150u);
    // Tolerance: float rounding of the smoothed tempo; the stale deviation gives 120.0618.
    EXPECT_NEAR(asBeats[95].bpm, 120.06516F, 1e-4F) << "tempo at the end of the break";
    // Through the break the beats keep one spacing, and after it they lock to the onsets again
    // (within 1 % of a tatum plus the onsets' unevenness of 200 samples).
    for (size_t i = 62; i < 96; ++i)
        EXPECT_EQ(asBeats[i].position - asBeats[i - 1].position, asBeats[61].position - asBeats[60].position)
            << "beat " << i;
    for (size_t i = 115; i < asBeats.size(); ++i)
    {
        const float fPhase = std::fmod(static_cast<float>(asBeats[i].position - iFirst), kfTatum120);
        EXPECT_LT(std::min(fPhase, kfTatum120 - fPhase), 200.F + .01F * kfTatum120) << "beat " << i;
    }
}
} // namespace
