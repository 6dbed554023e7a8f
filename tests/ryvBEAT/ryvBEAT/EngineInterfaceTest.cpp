// The contract of CryvBEAT_If: factory, versions, codes in each state and index bounds.
#include "EngineRun.h"
#include "OnsetTracking/BeatMarksIf.h"
#include "SynthMusic.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace
{
using ryvtest::stAnalysis;

// The table pins the value for each selector; selectors 7 and -1, outside 0 to 3, return the same
// value as selector 0 here, so an out-of-range selector gives the first part rather than an error
// code.
TEST(EngineInterface, VersionParts)
{
    struct
    {
        int iSelector;
        int iExpected;
    } const asCases[] = {{0, 3}, {1, 1}, {2, 8}, {3, 211}, {7, 3}, {-1, 3}};
    for (const auto& sCase : asCases)
        EXPECT_EQ(CryvBEAT_If::GetVersion(static_cast<CryvBEAT_If::Version_t>(sCase.iSelector)),
                  sCase.iExpected)
            << "selector " << sCase.iSelector;
}

TEST(EngineInterface, BuildDateHasCompilerDateForm)
{
    ASSERT_NE(CryvBEAT_If::GetBuildDate(), nullptr);
    // The pattern is the form of the standard __DATE__ macro: a three-letter month, a
    // two-character day padded with a leading space (so a single-digit day leaves two spaces after
    // the month), then a four-digit year.
    EXPECT_TRUE(std::regex_match(
        std::string(CryvBEAT_If::GetBuildDate()),
        std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}")))
        << CryvBEAT_If::GetBuildDate();
}

// Versions 3 and 4 share the contract of the tests run once per version.
const auto kaeSharedVersions = ::testing::Values(CryvBEAT_If::kEngineV3, CryvBEAT_If::kEngineV4);
// Names each instantiation through ryvtest::VersionName, so a failure reports the version by name
// instead of by parameter index.
const auto kVersionTestName = [](const auto& sInfo) { return ryvtest::VersionName(sInfo.param); };

class EngineCreation : public ::testing::TestWithParam<CryvBEAT_If::eryvBEATVersion_t>
{
};
INSTANTIATE_TEST_SUITE_P(Versions, EngineCreation, kaeSharedVersions, kVersionTestName);

// 11025 Hz with one channel is accepted while 11024 Hz fails, so the lowest rate this table
// accepts is 11025; a zero rate, zero channels and a negative channel count fail alike, and 192000
// Hz with 8 channels succeeds.
TEST_P(EngineCreation, SampleRatesAndChannelCounts)
{
    struct
    {
        int iSampleRate;
        int iNumOfChannels;
        int iExpectedCode;
    } const asCases[] = {
        {44100, 2, 0},
        {11025, 1, 0},
        {11024, 2, CryvBEAT_If::kCreateFailed},
        {0, 2, CryvBEAT_If::kCreateFailed},
        {44100, 0, CryvBEAT_If::kCreateFailed},
        {44100, -3, CryvBEAT_If::kCreateFailed},
        {192000, 8, 0},
    };
    for (const auto& sCase : asCases)
    {
        // The pointer starts at its own address, a non-null value, so the checks below pass on a
        // failing case only if CreateInstance itself writes nullptr into it.
        CryvBEAT_If* pCEngine = reinterpret_cast<CryvBEAT_If*>(&pCEngine); // must be nulled first
        EXPECT_EQ(
            CryvBEAT_If::CreateInstance(pCEngine, sCase.iSampleRate, sCase.iNumOfChannels, GetParam(), 30.F),
            sCase.iExpectedCode)
            << sCase.iSampleRate << " Hz, " << sCase.iNumOfChannels << " ch";
        // Checks both directions: a zero code must come with an instance, and a non-zero code with
        // none.
        EXPECT_EQ(pCEngine != nullptr, sCase.iExpectedCode == 0)
            << sCase.iSampleRate << " Hz, " << sCase.iNumOfChannels << " ch";
        if (pCEngine)
        {
            EXPECT_EQ(CryvBEAT_If::DestroyInstance(pCEngine), 0);
            // DestroyInstance takes the pointer by reference and nulls it, so a caller's copy
            // cannot be destroyed twice through this variable.
            EXPECT_EQ(pCEngine, nullptr);
        }
    }
}

// Segment lengths are accepted up to 300 s and refused at 301, 0, -1 and NaN; unknown version
// numbers 3 and -1 return 0 yet create nothing, so a caller must test the pointer as well as the
// code.
TEST(EngineInterface, SegmentLengthsAndUnknownVersions)
{
    struct
    {
        int iSampleRate;
        int iNumOfChannels;
        int iVersion;
        float fSegmentLength;
        int iExpectedCode;
        // Kept apart from the code because the unknown-version cases return success with no
        // instance, which the code alone cannot express.
        bool bExpectInstance;
    } const asCases[] = {
        {44100, 2, CryvBEAT_If::kEngineV3, 0.F, CryvBEAT_If::kCreateFailed, false},
        {44100, 2, CryvBEAT_If::kEngineV3, -1.F, CryvBEAT_If::kCreateFailed, false},
        {11025, 1, CryvBEAT_If::kEngineV3, 300.F, 0, true},
        {44100, 2, CryvBEAT_If::kEngineV3, 301.F, CryvBEAT_If::kCreateFailed, false},
        {44100, 2, CryvBEAT_If::kEngineV3, std::numeric_limits<float>::quiet_NaN(),
         CryvBEAT_If::kCreateFailed, false},
        {44100, 2, 3, 30.F, 0, false}, // unknown version: success code, no instance
        {44100, 2, -1, 30.F, 0, false},
    };
    for (const auto& sCase : asCases)
    {
        // As above, a non-null start value catches a failure path that leaves the pointer as it
        // was.
        CryvBEAT_If* pCEngine = reinterpret_cast<CryvBEAT_If*>(&pCEngine); // must be nulled first
        const int iCode = CryvBEAT_If::CreateInstance(
            pCEngine, sCase.iSampleRate, sCase.iNumOfChannels,
            static_cast<CryvBEAT_If::eryvBEATVersion_t>(sCase.iVersion), sCase.fSegmentLength);
        EXPECT_EQ(iCode, sCase.iExpectedCode)
            << sCase.iSampleRate << " Hz, " << sCase.iNumOfChannels << " ch";
        EXPECT_EQ(pCEngine != nullptr, sCase.bExpectInstance)
            << sCase.iSampleRate << " Hz, " << sCase.iNumOfChannels << " ch";
        if (pCEngine)
        {
            EXPECT_EQ(CryvBEAT_If::DestroyInstance(pCEngine), 0);
            EXPECT_EQ(pCEngine, nullptr);
        }
    }
}

// Either outcome passes, but the code and the pointer must agree, and a failure must be reported
// as kCreateFailed rather than any other code.
TEST(EngineInterface, VersionZeroEitherMakesAnEngineOrFailsCleanly)
{
    CryvBEAT_If* pCEngine = nullptr;
    const int iCode = CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, CryvBEAT_If::kEngineV0, 30.F);
    EXPECT_EQ(iCode == 0, pCEngine != nullptr);
    if (pCEngine)
    {
        EXPECT_EQ(CryvBEAT_If::DestroyInstance(pCEngine), 0);
    }
    else
    {
        EXPECT_EQ(iCode, CryvBEAT_If::kCreateFailed);
    }
}

TEST(EngineInterface, DestroyNullIsInvalidParam)
{
    CryvBEAT_If* pCEngine = nullptr;
    // A null pointer is reported as kInvalidParam, not as 0.
    EXPECT_EQ(CryvBEAT_If::DestroyInstance(pCEngine), CryvBEAT_If::kInvalidParam);
}

// Create asserts success, and TearDown destroys only what was created, so a failed Create in SetUp
// leaves nothing to free and the test body is skipped.
class EngineFixtureBase : public ::testing::Test
{
protected:
    void Create(CryvBEAT_If::eryvBEATVersion_t eVersion)
    {
        // 44100 Hz stereo with 30 s segments, the setting the other tests in this document use as
        // well.
        ASSERT_EQ(CryvBEAT_If::CreateInstance(m_pCEngine, 44100, 2, eVersion, 30.F), 0);
        ASSERT_NE(m_pCEngine, nullptr);
    }
    void TearDown() override
    {
        if (m_pCEngine)
            CryvBEAT_If::DestroyInstance(m_pCEngine);
    }
    CryvBEAT_If* m_pCEngine = nullptr;
};

// A fresh engine of version 3.
class FreshEngine : public EngineFixtureBase
{
protected:
    void SetUp() override { Create(CryvBEAT_If::kEngineV3); }
};

// A fresh engine of each version that shares the contract.
class FreshEngineOfEachVersion : public EngineFixtureBase,
                                 public ::testing::WithParamInterface<CryvBEAT_If::eryvBEATVersion_t>
{
protected:
    void SetUp() override { Create(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(Versions, FreshEngineOfEachVersion, kaeSharedVersions, kVersionTestName);

// Before FinishPreAnalysis every query answers with a sentinel: 0 marks, -1 for the time signature
// and the downbeat, 0 BPM, and refusals from GetBeatMark, Process and GetPreAnalysisResult.
TEST_P(FreshEngineOfEachVersion, QueriesBeforeFinishSayNothingIsThere)
{
    const CryvBEAT_If::eTempoModes_t aeModes[] = {CryvBEAT_If::kTempoVariable, CryvBEAT_If::kTempoStraight};
    for (CryvBEAT_If::eTempoModes_t eMode : aeModes)
    {
        EXPECT_EQ(m_pCEngine->GetNumBeatMarks(eMode), 0);
        EXPECT_EQ(m_pCEngine->GetTimeSignatureIdx(eMode), -1);
        EXPECT_EQ(m_pCEngine->GetFirstDownBeatEstimate(0, eMode), -1);
        EXPECT_EQ(m_pCEngine->GetFirstDownBeatEstimate(8, eMode), -1);
        EXPECT_EQ(m_pCEngine->GetOverallTempo(eMode), 0.F);
        // Preset fields reveal any write by the refused call; position must still be 7 afterwards.
        stBeatInfo sBeat = {7, 8.F, 9.F};
        EXPECT_EQ(m_pCEngine->GetBeatMark(&sBeat, 0, eMode), CryvBEAT_If::kInvalidParam);
        EXPECT_EQ(sBeat.position, 7);
    }
    EXPECT_FALSE(m_pCEngine->IsBPMEstimateReady());
    EXPECT_EQ(m_pCEngine->GetInitialBPMEstimate(), 0.F);
    EXPECT_EQ(m_pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
    stBeatInfoEntry* psOnsets = nullptr;
    stBeatGrid* psGrid = nullptr;
    int iNumOnsets = 0, iNumGrids = 0, iDown = 0, iPeriod = 0;
    float fState = 0;
    EXPECT_EQ(m_pCEngine->GetPreAnalysisResult(psOnsets, &iNumOnsets, psGrid, &iNumGrids, &fState, &iDown,
                                               &iPeriod),
              CryvBEAT_If::kNotReady);
    // The downbeat and period are optional outputs.
    EXPECT_EQ(m_pCEngine->GetPreAnalysisResult(psOnsets, &iNumOnsets, psGrid, &iNumGrids, &fState, nullptr,
                                               nullptr),
              CryvBEAT_If::kNotReady);
}

// Folding doubles or halves until the tempo lies in range: 400 halves twice to 100, 30 doubles
// twice to 120, 64 doubles once to 128, while 170 and 180 stay and 0 stays 0.
TEST_F(FreshEngine, TempoFoldingOnRequest)
{
    struct
    {
        float fIn;
        float fOut;
    } const asCases[] = {{170.F, 170.F}, {400.F, 100.F}, {30.F, 120.F},
                         {64.F, 128.F},  {180.F, 180.F}, {0.F, 0.F}};
    for (const auto& sCase : asCases)
    {
        // The setter stores the value unfolded; only CalculateInitialBPMEstimate folds it, and the
        // getter afterwards returns the folded value, so the calculation writes its result back.
        EXPECT_EQ(m_pCEngine->SetInitialBPMEstimate(sCase.fIn), 0);
        EXPECT_FLOAT_EQ(m_pCEngine->CalculateInitialBPMEstimate(), sCase.fOut) << sCase.fIn;
        EXPECT_FLOAT_EQ(m_pCEngine->GetInitialBPMEstimate(), sCase.fOut) << sCase.fIn;
    }
}

TEST(EngineInterface, NegativeAndNonFiniteInitialTempoIsRefused)
{
    // Either would seed the tracker with a negative or undefined base period. 0 stays the
    // request to let the tracker derive its own period.
    const float afBad[] = {-5.F, -std::numeric_limits<float>::min(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    // The refusal is required from version 0 as well as version 3.
    for (CryvBEAT_If::eryvBEATVersion_t eVersion : {CryvBEAT_If::kEngineV3, CryvBEAT_If::kEngineV0})
    {
        CryvBEAT_If* pCEngine = nullptr;
        ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, eVersion, 30.F), 0);
        ASSERT_EQ(pCEngine->SetInitialBPMEstimate(120.F), 0);
        // Each refused value must leave the 120 stored before; minus the smallest normal float
        // shows that any negative value is refused, however close to zero.
        for (float fBad : afBad)
        {
            EXPECT_EQ(pCEngine->SetInitialBPMEstimate(fBad), CryvBEAT_If::kInvalidParam) << fBad;
            EXPECT_EQ(pCEngine->GetInitialBPMEstimate(), 120.F) << "unchanged after " << fBad;
        }
        EXPECT_EQ(pCEngine->SetInitialBPMEstimate(0.F), 0);
        EXPECT_EQ(pCEngine->GetInitialBPMEstimate(), 0.F);
        CryvBEAT_If::DestroyInstance(pCEngine);
    }
}

// Five seconds of zeros give too few onsets, so FinishPreAnalysis returns kNotEnoughData and the
// engine stays not ready, answering queries with the same sentinels as a fresh one.
TEST_P(FreshEngineOfEachVersion, SilenceHasTooFewOnsets)
{
    std::vector<float> afSilence(44100 * 5, 0.F);
    std::vector<float*> apf = {afSilence.data(), afSilence.data()};
    ryvtest::PreAnalyse(m_pCEngine, apf, static_cast<int>(afSilence.size()), 4096);
    EXPECT_EQ(m_pCEngine->FinishPreAnalysis(true), CryvBEAT_If::kNotEnoughData);
    EXPECT_EQ(m_pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
    EXPECT_EQ(m_pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable), 0);
    EXPECT_EQ(m_pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable), -1);
}

TEST_P(FreshEngineOfEachVersion, NullAndEmptyBlocksAreRefusedWithoutHarm)
{
    float afBlock[16] = {};
    float* apfOneNull[2] = {afBlock, nullptr};
    // A null channel array and an array with one null channel are both refused; a zero-length
    // block returns 0, while a negative length is refused.
    EXPECT_EQ(m_pCEngine->PreAnalysis(nullptr, 16), CryvBEAT_If::kInvalidParam);
    EXPECT_EQ(m_pCEngine->PreAnalysis(apfOneNull, 16), CryvBEAT_If::kInvalidParam);
    float* apf[2] = {afBlock, afBlock};
    EXPECT_EQ(m_pCEngine->PreAnalysis(apf, 0), 0);
    EXPECT_EQ(m_pCEngine->PreAnalysis(apf, -5), CryvBEAT_If::kInvalidParam);
    EXPECT_EQ(m_pCEngine->GetBeatMark(nullptr, 0, CryvBEAT_If::kTempoVariable), CryvBEAT_If::kInvalidParam);
    // A null onset list with a non-zero count is refused.
    EXPECT_EQ(m_pCEngine->SetPreAnalysisResult(nullptr, 10, nullptr, 7, 1.F, 0, 0),
              CryvBEAT_If::kInvalidParam);
}

// One short song pre-analysed for the tests that need a ready engine.
class ProcessedEngineBase : public EngineFixtureBase
{
protected:
    void CreateAndPreAnalyse(CryvBEAT_If::eryvBEATVersion_t eVersion)
    {
        Create(eVersion);
        // An ASSERT inside Create returns only from Create, so without this check the setup would
        // go on and pre-analyse into a null engine.
        if (HasFatalFailure())
            return;
        ryvtest::stSongSpec sSpec;
        // A 12 s song, shorter than one 30 s segment.
        sSpec.fLengthInS = 12.F;
        m_sSong = ryvtest::SynthesiseSong(sSpec);
        ryvtest::PreAnalyse(m_pCEngine, m_sSong.GetChannelPointers(), m_sSong.GetLength(), 512);
        // Asserted here, so every test using this fixture starts ready but not yet processed.
        ASSERT_EQ(m_pCEngine->FinishPreAnalysis(true), 0);
    }
    ryvtest::stSong m_sSong;
};

class ProcessedEngine : public ProcessedEngineBase
{
protected:
    void SetUp() override { CreateAndPreAnalyse(CryvBEAT_If::kEngineV3); }
};

class ProcessedEngineOfEachVersion : public ProcessedEngineBase,
                                     public ::testing::WithParamInterface<CryvBEAT_If::eryvBEATVersion_t>
{
protected:
    void SetUp() override { CreateAndPreAnalyse(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(Versions, ProcessedEngineOfEachVersion, kaeSharedVersions, kVersionTestName);

TEST_F(ProcessedEngine, BeatIndexBounds)
{
    // Ready but not processed: the priming marks are counted, single beats are refused.
    EXPECT_GT(m_pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable), 0);
    stBeatInfo sBeat = {};
    EXPECT_EQ(m_pCEngine->GetBeatMark(&sBeat, 0, CryvBEAT_If::kTempoVariable), CryvBEAT_If::kInvalidParam);

    // After Process the valid indices run from 0 to the count minus one in both modes; -1, the
    // count itself and 1 << 30 are refused and leave the record as it was.
    ASSERT_EQ(m_pCEngine->Process(0.F, 0, false, false), 0);
    const CryvBEAT_If::eTempoModes_t aeModes[] = {CryvBEAT_If::kTempoVariable, CryvBEAT_If::kTempoStraight};
    for (CryvBEAT_If::eTempoModes_t eMode : aeModes)
    {
        const int iNum = m_pCEngine->GetNumBeatMarks(eMode);
        ASSERT_GT(iNum, 0);
        struct
        {
            int iIdx;
            int iExpected;
        } const asCases[] = {{-1, CryvBEAT_If::kInvalidParam},
                             {0, 0},
                             {iNum - 1, 0},
                             {iNum, CryvBEAT_If::kInvalidParam},
                             {1 << 30, CryvBEAT_If::kInvalidParam}};
        for (const auto& sCase : asCases)
        {
            stBeatInfo sOut = {-7, -7.F, -7.F};
            EXPECT_EQ(m_pCEngine->GetBeatMark(&sOut, sCase.iIdx, eMode), sCase.iExpected) << sCase.iIdx;
            if (sCase.iExpected != 0)
            {
                EXPECT_EQ(sOut.position, -7) << "record untouched";
            }
        }
    }
    // A mode value outside the enum gives a count of 0, and GetBeatMark refuses it.
    const auto eBadMode = static_cast<CryvBEAT_If::eTempoModes_t>(5);
    EXPECT_EQ(m_pCEngine->GetNumBeatMarks(eBadMode), 0);
    EXPECT_EQ(m_pCEngine->GetBeatMark(&sBeat, 0, eBadMode), CryvBEAT_If::kInvalidParam);
}

// Reset after Process returns the engine to the state of a fresh one, clearing the initial tempo
// estimate and the ready flag as well as the marks.
TEST_P(ProcessedEngineOfEachVersion, ResetReturnsToCollecting)
{
    ASSERT_EQ(m_pCEngine->Process(0.F, 0, false, false), 0);
    EXPECT_EQ(m_pCEngine->Reset(), 0);
    EXPECT_EQ(m_pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable), 0);
    EXPECT_EQ(m_pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable), -1);
    EXPECT_EQ(m_pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
    EXPECT_EQ(m_pCEngine->GetInitialBPMEstimate(), 0.F);
    EXPECT_FALSE(m_pCEngine->IsBPMEstimateReady());
    stBeatInfo sBeat = {};
    EXPECT_EQ(m_pCEngine->GetBeatMark(&sBeat, 0, CryvBEAT_If::kTempoVariable), CryvBEAT_If::kInvalidParam);
}

TEST_P(ProcessedEngineOfEachVersion, StraightListIsEvenAndEndsJustAfterTrackedList)
{
    ASSERT_EQ(m_pCEngine->Process(0.F, 0, false, false), 0);
    const stAnalysis sResult = ryvtest::Query(m_pCEngine);
    ASSERT_GT(sResult.asStraightBeats.size(), 2u);
    ASSERT_GT(sResult.fStraightTempo, 0.F);
    // Marks lie half a beat apart, so the spacing is 60 / 2 seconds times the rate over the tempo;
    // at 120 BPM that is 30 * 44100 / 120 = 11025 samples.
    const double dPeriod = 30. * 44100. / sResult.fStraightTempo;
    for (size_t i = 0; i < sResult.asStraightBeats.size(); ++i)
    {
        const stBeatInfo& sBeat = sResult.asStraightBeats[i];
        // Straight marks carry no uncertainty: probability 1 and the single straight tempo on
        // each.
        EXPECT_EQ(sBeat.probability, 1.F);
        EXPECT_EQ(sBeat.bpm, sResult.fStraightTempo);
        if (i > 0)
        {
            // Positions are rounded to whole samples.
            EXPECT_NEAR(sBeat.position - sResult.asStraightBeats[i - 1].position, dPeriod, 1.);
        }
    }
    const int iLastTracked = sResult.asBeats.back().position;
    // Together with the next check, the straight list ends exactly one mark past the last tracked
    // mark: its last mark lies at or after it, the one before lies strictly before it.
    EXPECT_GE(sResult.asStraightBeats.back().position, iLastTracked);
    EXPECT_LT(sResult.asStraightBeats[sResult.asStraightBeats.size() - 2].position, iLastTracked);
}

// Each argument of Process changes the result; a run that ignored one would equal the run with
// the application's arguments (0, 0, false, false).
TEST_F(ProcessedEngine, AdaptationConstantSelectsTheSecondSeeding)
{
    ASSERT_EQ(m_pCEngine->Process(0.F, 0, false, false), 0);
    const stAnalysis sDefault = ryvtest::Query(m_pCEngine);
    // The second seeding keeps the primed smoothed scores and uses the constant as given: the
    // matching exponent, and with it every probability, follows the constant.
    ASSERT_EQ(m_pCEngine->Process(50.F, 0, false, false), 0);
    const stAnalysis sSharp = ryvtest::Query(m_pCEngine);
    ASSERT_EQ(m_pCEngine->Process(.5F, 0, false, false), 0);
    const stAnalysis sSoft = ryvtest::Query(m_pCEngine);
    // Both constants must move the result away from the default run, so the value 0 is not handled
    // the same way as 50 or .5.
    EXPECT_FALSE(sSharp == sDefault);
    EXPECT_FALSE(sSoft == sDefault);
    // A larger constant raises the exponent p faster, which brings s^(1/p) closer to 1.
    const auto meanProbability = [](const stAnalysis& sResult)
    {
        double dSum = 0;
        for (const stBeatInfo& sBeat : sResult.asBeats)
            dSum += sBeat.probability;
        // An empty list gives a mean of 0 instead of dividing by zero.
        return sResult.asBeats.empty() ? 0. : dSum / static_cast<double>(sResult.asBeats.size());
    };
    EXPECT_GT(meanProbability(sSharp), meanProbability(sSoft));
}

// The fourth argument of Process turns tempo adaptation on; at least one local tempo at a shared
// index must differ from the fixed run, comparing only over the shorter list.
TEST_F(ProcessedEngine, TempoAdaptationChangesTheLocalTempi)
{
    ASSERT_EQ(m_pCEngine->Process(0.F, 0, false, false), 0);
    const stAnalysis sFixed = ryvtest::Query(m_pCEngine);
    ASSERT_EQ(m_pCEngine->Process(0.F, 0, false, true), 0);
    const stAnalysis sAdapted = ryvtest::Query(m_pCEngine);
    ASSERT_FALSE(sFixed.asBeats.empty());
    ASSERT_FALSE(sAdapted.asBeats.empty());
    bool bTempoDiffers = false;
    for (size_t i = 0; i < std::min(sFixed.asBeats.size(), sAdapted.asBeats.size()); ++i)
        bTempoDiffers = bTempoDiffers || sFixed.asBeats[i].bpm != sAdapted.asBeats[i].bpm;
    EXPECT_TRUE(bTempoDiffers);
}

TEST_F(ProcessedEngine, ExplicitStartWithoutKeepBackwardTracksForwardFromTheEarliestBeat)
{
    ASSERT_EQ(m_pCEngine->Process(0.F, 0, false, false), 0);
    const stAnalysis sDefault = ryvtest::Query(m_pCEngine);
    ASSERT_GT(sDefault.asBeats.size(), 20u);
    // Start at an onset in the middle (the start snaps to the closest onset, so it stays).
    stBeatInfoEntry* psOnsets = nullptr;
    stBeatGrid* psGrid = nullptr;
    int iNumOfOnsets = 0;
    // Only the onset list is needed, so the grid count, state, downbeat and period are passed as
    // nullptr.
    ASSERT_EQ(
        m_pCEngine->GetPreAnalysisResult(psOnsets, &iNumOfOnsets, psGrid, nullptr, nullptr, nullptr, nullptr),
        0);
    ASSERT_GT(iNumOfOnsets, 20);
    // The middle onset of the pre-analysis list, so that beats exist both before and after the
    // start.
    const int iStart = psOnsets[iNumOfOnsets / 2].position;

    // The third argument keeps the backward-tracked beats; the second run passes false with the
    // same start for comparison.
    ASSERT_EQ(m_pCEngine->Process(0.F, iStart, true, false), 0);
    const stAnalysis sKept = ryvtest::Query(m_pCEngine);
    ASSERT_EQ(m_pCEngine->Process(0.F, iStart, false, false), 0);
    const stAnalysis sDropped = ryvtest::Query(m_pCEngine);

    // Kept: the backward beats, then the forward pass from the start again.
    const auto containsStart = [iStart](const stAnalysis& sResult)
    {
        for (const stBeatInfo& sBeat : sResult.asBeats)
        {
            if (sBeat.position == iStart)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(containsStart(sKept));
    // Dropped: one forward pass from the earliest beat the backward pass found; it need not
    // meet the start position, and every beat lies after the previous one.
    EXPECT_FALSE(sDropped == sKept);
    EXPECT_FALSE(sDropped == sDefault);
    ASSERT_FALSE(sDropped.asBeats.empty());
    // The first beat lies before the start, so the backward pass still chooses where the single
    // forward pass begins even when its beats are dropped.
    EXPECT_LT(sDropped.asBeats.front().position, iStart);
    for (size_t i = 1; i < sDropped.asBeats.size(); ++i)
        EXPECT_GT(sDropped.asBeats[i].position, sDropped.asBeats[i - 1].position) << "beat " << i;
}

TEST_F(ProcessedEngine, StartAtDownbeatKeepsBeatsBeforeIt)
{
    int iDown = 0;
    int iPeriod = 0;
    stBeatInfoEntry* psOnsets = nullptr;
    stBeatGrid* psGrid = nullptr;
    int iNumOnsets = 0, iNumGrids = 0;
    float fState = 0;
    ASSERT_EQ(m_pCEngine->GetPreAnalysisResult(psOnsets, &iNumOnsets, psGrid, &iNumGrids, &fState, &iDown,
                                               &iPeriod),
              0);
    EXPECT_EQ(iNumGrids, 7);
    // The downbeat estimate must lie more than one second (44100 samples) into the song, so that
    // marks before it can exist at all.
    ASSERT_GT(iDown, 44100) << "the synthesised song's downbeat estimate lies after the first second";
    ASSERT_EQ(m_pCEngine->Process(0.F, 0, false, false), 0);
    stBeatInfo sFirst = {};
    ASSERT_EQ(m_pCEngine->GetBeatMark(&sFirst, 0, CryvBEAT_If::kTempoVariable), 0);
    // With a start of 0, tracking does not begin at the downbeat: the first tracked mark lies
    // before it.
    EXPECT_LT(sFirst.position, iDown);
}
} // namespace
