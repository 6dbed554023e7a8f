// The decision rules of engine version 3 on hand-made values: tempo folding, the weighing of
// meter estimates, the first-downbeat rule and the straight grid.
#include "OnsetTracking/BeatMarks.h"
#include "ryvBEAT/BeatTrackAPI.h"
#include "ryvBEAT/ryvBEAT3.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
TEST(EngineRules, TempoFold)
{
    const float fInf = std::numeric_limits<float>::infinity();
    struct
    {
        float fIn;
        float fMax;
        float fOut;
    } const asCases[] = {
        // End of pre-analysis: 65 to 165 BPM.
        {480.F, CryvBEAT3::kfMaxInitialBpmAtFinish, 120.F},
        {170.F, CryvBEAT3::kfMaxInitialBpmAtFinish, 85.F},
        {64.F, CryvBEAT3::kfMaxInitialBpmAtFinish, 128.F},
        {165.F, CryvBEAT3::kfMaxInitialBpmAtFinish, 165.F},
        {65.F, CryvBEAT3::kfMaxInitialBpmAtFinish, 65.F},
        {20.F, CryvBEAT3::kfMaxInitialBpmAtFinish, 80.F},
        // On request: 65 to 180 BPM.
        {170.F, CryvBEAT3::kfMaxInitialBpmOnRequest, 170.F},
        {400.F, CryvBEAT3::kfMaxInitialBpmOnRequest, 100.F},
        // No octave to fold into.
        {0.F, CryvBEAT3::kfMaxInitialBpmAtFinish, 0.F},
        {-5.F, CryvBEAT3::kfMaxInitialBpmAtFinish, 0.F},
        {fInf, CryvBEAT3::kfMaxInitialBpmAtFinish, 0.F},
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CryvBEAT3::FoldTempo(sCase.fIn, sCase.fMax), sCase.fOut)
            << sCase.fIn << " up to " << sCase.fMax;
}

class MeterWeighing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CryvBEAT3::CreateInstance(m_pCEngine, 44100, 1, 30.F, nullptr), 0);
        ::testing::internal::CaptureStdout(); // one diagnostic line per estimate
    }
    void TearDown() override
    {
        ::testing::internal::GetCapturedStdout();
        CryvBEAT3::DestroyInstance(m_pCEngine);
    }
    // Period in samples, period strength, beats per period (meter match 1, downbeat 0).
    void Weigh(int iPeriod, float fPeriodConf, int iBeats)
    {
        m_pCEngine->WeighMeterEstimate({iPeriod, fPeriodConf, 0, 1.F, iBeats});
    }
    CryvBEAT3* m_pCEngine = nullptr;
};

TEST_F(MeterWeighing, TempoOfTheBestEstimateBeforeFolding)
{
    EXPECT_FALSE(m_pCEngine->IsBPMEstimateReady());
    Weigh(22050, 1.F, 4); // 4 beats in half a second
    EXPECT_TRUE(m_pCEngine->IsBPMEstimateReady());
    EXPECT_FLOAT_EQ(m_pCEngine->GetInitialBPMEstimate(), 480.F);
    EXPECT_FLOAT_EQ(
        CryvBEAT3::FoldTempo(m_pCEngine->GetInitialBPMEstimate(), CryvBEAT3::kfMaxInitialBpmAtFinish), 120.F);
}

TEST_F(MeterWeighing, EqualScoreKeepsTheEarlierEstimate)
{
    Weigh(44100, 1.F, 4); // 240
    Weigh(44100, 1.F, 2); // 120, same score
    EXPECT_FLOAT_EQ(m_pCEngine->GetInitialBPMEstimate(), 240.F);
    Weigh(44100, 1.01F, 2);
    EXPECT_FLOAT_EQ(m_pCEngine->GetInitialBPMEstimate(), 120.F);
}

TEST_F(MeterWeighing, BeatMusicPrefersMultiplesOfFourBeats)
{
    struct
    {
        bool bBeatMusic;
        int iSecondBeats;
        float fExpectedBpm;
    } const asCases[] = {
        {true, 8, 480.F},  // 0.8 x 1.5 beats 1.0
        {false, 8, 360.F}, // 0.8 loses against 1.0
        {true, 6, 360.F},  // 6 is no multiple of 4
    };
    for (const auto& sCase : asCases)
    {
        ASSERT_EQ(m_pCEngine->Reset(), 0);
        m_pCEngine->SetBeatMusicOpt(sCase.bBeatMusic);
        Weigh(44100, 1.F, 6);                  // 360 BPM
        Weigh(44100, .8F, sCase.iSecondBeats); // 480 or 360 BPM
        EXPECT_FLOAT_EQ(m_pCEngine->GetInitialBPMEstimate(), sCase.fExpectedBpm)
            << "beat music " << sCase.bBeatMusic << ", second estimate " << sCase.iSecondBeats << " beats";
    }
}

// Onset marks every half beat at 120 BPM from sample 1000 (stored records, as a caller keeps them).
std::vector<stBeatInfoEntry> MakeRegularOnsets(int iNum)
{
    std::vector<stBeatInfoEntry> asOnsets;
    for (int i = 0; i < iNum; ++i)
        asOnsets.push_back({1000 + i * 11025, i % 2 ? .5F : .9F, 0.F, 0.F});
    return asOnsets;
}

TEST(EngineRules, FirstDownbeatIsTheIndexOfTheBeatAtTheDownbeatModuloTheSignature)
{
    // A primed tracker state for these onsets.
    std::vector<stBeatInfoEntry> asOnsets = MakeRegularOnsets(80);
    CBeatMarks COnsets, CBeats;
    COnsets.PutBuffers(asOnsets.data(), static_cast<int>(asOnsets.size()));
    CBeatTrackIf* pCTracker = nullptr;
    ASSERT_EQ(CBeatTrackIf::CreateInstance(pCTracker, &COnsets, &CBeats, 120.F, 44100), 0);
    pCTracker->SetUseEnergyRatio(0);
    pCTracker->PreProcessData();
    pCTracker->PreProcessData();
    stBeatGrid* psGrid = nullptr;
    float fExponent = 0;
    pCTracker->GetState(&psGrid, &fExponent);
    std::vector<stBeatGrid> asGrid(psGrid, psGrid + CBeatTrackIf::kNumOfGrids);
    CBeatTrackIf::DestroyInstance(pCTracker);

    // The downbeat at onset 19; bars of 4 beats (8 marks).
    const int iDownbeat = asOnsets[19].position;
    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 1, CryvBEAT_If::kEngineV3, 30.F), 0);
    ASSERT_EQ(pCEngine->SetPreAnalysisResult(asOnsets.data(), static_cast<int>(asOnsets.size()),
                                             asGrid.data(), 7, fExponent, iDownbeat, 8 * 11025),
              0);
    ASSERT_EQ(pCEngine->SetInitialBPMEstimate(120.F), 0);
    ASSERT_EQ(pCEngine->Process(0.F, 0, false, false), 0);

    // Tracking starts at the downbeat and keeps the 19 beats before it.
    stBeatInfo sBeat = {};
    ASSERT_EQ(pCEngine->GetBeatMark(&sBeat, 19, CryvBEAT_If::kTempoVariable), 0);
    EXPECT_EQ(sBeat.position, iDownbeat);
    EXPECT_EQ(pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable), 8);
    EXPECT_EQ(pCEngine->GetFirstDownBeatEstimate(8, CryvBEAT_If::kTempoVariable), 19 % 8);
    EXPECT_EQ(pCEngine->GetFirstDownBeatEstimate(0, CryvBEAT_If::kTempoVariable), 19 % 8);
    EXPECT_EQ(pCEngine->GetFirstDownBeatEstimate(6, CryvBEAT_If::kTempoVariable), 19 % 6);
    CryvBEAT_If::DestroyInstance(pCEngine);
}

TEST(EngineRules, StraightGridOnTrackedBeatsAtExactly120Bpm)
{
    // Tracked beats every 11025 samples (half a beat at 120 BPM, 44.1 kHz) from sample 3000.
    const int iFirst = 3000;
    std::vector<stBeatInfoEntry> asTracked;
    for (int i = 0; i < 100; ++i)
        asTracked.push_back({iFirst + i * 11025, 1.F, 120.F, .9F});
    CBeatMarks CStraight;
    float fStraightTempo = -1.F;
    ASSERT_EQ(CryvBEAT3::ComputeStraightGrid(asTracked.data(), static_cast<int>(asTracked.size()),
                                             iFirst + 4 * 11025, 44100, &CStraight, fStraightTempo),
              0);
    EXPECT_EQ(fStraightTempo, 120.F);
    // The grid lies on the tracked beats and ends with the first mark at or after the last one.
    ASSERT_EQ(CStraight.GetNumOfMarks(), static_cast<int>(asTracked.size()));
    for (int i = 0; i < CStraight.GetNumOfMarks(); ++i)
        EXPECT_EQ(CStraight.GetMark(i), asTracked[static_cast<size_t>(i)].position) << "mark " << i;

    // Shifted by 1234 samples: same tempo, phase follows.
    for (stBeatInfoEntry& sBeat : asTracked)
        sBeat.position += 1234;
    CBeatMarks CShifted;
    ASSERT_EQ(CryvBEAT3::ComputeStraightGrid(asTracked.data(), static_cast<int>(asTracked.size()),
                                             iFirst + 1234, 44100, &CShifted, fStraightTempo),
              0);
    EXPECT_EQ(fStraightTempo, 120.F);
    ASSERT_GT(CShifted.GetNumOfMarks(), 0);
    EXPECT_EQ(CShifted.GetMark(0), iFirst + 1234);
}

TEST(EngineRules, MinimumProbabilityOfTheLagSearchIsSummedInFloat)
{
    // One certain beat and ten nearly impossible ones: in float each small probability is lost
    // against the 1.0 already summed (it is below half a unit in the last place), in double it
    // is not, and the two thresholds differ by several units in the last place.
    std::vector<stBeatInfoEntry> asBeats = {{0, 1.F, 120.F, 1.F}};
    for (int i = 1; i <= 10; ++i)
        asBeats.push_back({i * 11025, 1.F, 120.F, 5e-8F});
    const float fInFloat = 1.F / 11.F * .99F;
    double dSum = 0;
    for (const stBeatInfoEntry& sBeat : asBeats)
        dSum += sBeat.probability;
    ASSERT_NE(static_cast<float>(dSum / 11.) * .99F, fInFloat) << "the case must tell the two apart";
    EXPECT_EQ(CryvBEAT3::GetMinProbability(asBeats.data(), static_cast<int>(asBeats.size())), fInFloat);
    EXPECT_EQ(CryvBEAT3::GetMinProbability(asBeats.data(), 0), 0.F);
}

TEST(EngineRules, StraightGridWithoutTempoIsEmpty)
{
    CBeatMarks CStraight;
    float fStraightTempo = -1.F;
    EXPECT_EQ(CryvBEAT3::ComputeStraightGrid(nullptr, 0, 0, 44100, &CStraight, fStraightTempo), 0);
    EXPECT_EQ(fStraightTempo, 0.F);
    EXPECT_EQ(CStraight.GetNumOfMarks(), 0);
}
} // namespace
