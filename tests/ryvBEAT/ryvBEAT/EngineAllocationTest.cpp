// Pre-analysis of ordinary blocks (between two segment boundaries) allocates nothing: the engine
// made its buffers at creation. Counted through the global operator new of this test program.
#include "EngineRun.h"
#include "GlobalAllocationCounter.h"
#include "SynthMusic.h"
#include "kxoVecLib/kxoVecLib.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
const auto kVersionTestName = [](const auto& sInfo) { return ryvtest::VersionName(sInfo.param); };

class EngineBlockAllocation : public ::testing::TestWithParam<CryvBEAT_If::eryvBEATVersion_t>
{
};
INSTANTIATE_TEST_SUITE_P(Versions, EngineBlockAllocation,
                         ::testing::Values(CryvBEAT_If::kEngineV3, CryvBEAT_If::kEngineV4), kVersionTestName);

TEST_P(EngineBlockAllocation, OrdinaryBlocksAllocateNothing)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 12.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, GetParam(), 30.F), 0);
    std::vector<float*> apfChannels = sSong.GetChannelPointers();

    float* apfBlock[2];
    const long iBefore = ryvtest::numOfGlobalAllocations();
    for (int iPos = 0; iPos + 512 <= sSong.GetLength(); iPos += 512)
    {
        apfBlock[0] = apfChannels[0] + iPos;
        apfBlock[1] = apfChannels[1] + iPos;
        ASSERT_EQ(pCEngine->PreAnalysis(apfBlock, 512), 0);
    }
    const long iAfter = ryvtest::numOfGlobalAllocations();
    EXPECT_EQ(iAfter, iBefore);

    CryvBEAT_If::DestroyInstance(pCEngine);
}
} // namespace

namespace
{
// Every version: nothing throws across the engine's interface, and a failed allocation loses
// nothing.
class EngineAllocation : public ::testing::TestWithParam<CryvBEAT_If::eryvBEATVersion_t>
{
protected:
    // A 12 s song, pre-analysed up to the end of the first pass (not yet finished).
    void SetUp() override
    {
        ryvtest::stSongSpec sSpec;
        sSpec.fLengthInS = 12.F;
        m_sSong = ryvtest::SynthesiseSong(sSpec);
        ASSERT_EQ(CryvBEAT_If::CreateInstance(m_pCEngine, 44100, 2, GetParam(), 30.F), 0);
        ::testing::internal::CaptureStdout();
        ryvtest::PreAnalyse(m_pCEngine, m_sSong.GetChannelPointers(), m_sSong.GetLength(), 512);
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        if (m_pCEngine != nullptr)
            CryvBEAT_If::DestroyInstance(m_pCEngine);
    }

    ryvtest::stSong m_sSong;
    CryvBEAT_If* m_pCEngine = nullptr;
};
INSTANTIATE_TEST_SUITE_P(Versions, EngineAllocation,
                         ::testing::Values(CryvBEAT_If::kEngineV3, CryvBEAT_If::kEngineV0,
                                           CryvBEAT_If::kEngineV4),
                         kVersionTestName);

// An allocation that fails is reported with kCreateFailed.
TEST_P(EngineAllocation, FailedAllocationsAreReportedNotThrown)
{
    const CryvBEAT_If::eryvBEATVersion_t eVersion = GetParam();
    CryvBEAT_If* pCEngine = m_pCEngine;
    ::testing::internal::CaptureStdout();

    // The beat tracker is made when pre-analysis ends.
    int iCode = -1;
    ryvtest::setGlobalAllocationsFail(true);
    EXPECT_NO_THROW(iCode = pCEngine->FinishPreAnalysis(true)) << "version " << eVersion;
    ryvtest::setGlobalAllocationsFail(false);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(iCode, CryvBEAT_If::kCreateFailed) << "version " << eVersion;
    EXPECT_EQ(pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
    // Nothing was lost: finishing again works.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(pCEngine->FinishPreAnalysis(true), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(pCEngine->Process(0.F, 0, false, false), 0);
}

TEST_P(EngineAllocation, ProcessAndQueriesNeedNoGlobalAllocation)
{
    const CryvBEAT_If::eryvBEATVersion_t eVersion = GetParam();
    CryvBEAT_If* pCEngine = m_pCEngine;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(pCEngine->FinishPreAnalysis(true), 0);
    ::testing::internal::GetCapturedStdout();

    // The tempo histogram and the phase sums of the first downbeat live on the stack; a
    // phase count far beyond the beats costs nothing.
    ryvtest::setGlobalAllocationsFail(true);
    int iCode = -1;
    EXPECT_NO_THROW(iCode = pCEngine->Process(0.F, 0, false, false));
    float fTempo = 0;
    EXPECT_NO_THROW(fTempo = pCEngine->GetOverallTempo(CryvBEAT_If::kTempoVariable));
    int iDownbeat = -2;
    EXPECT_NO_THROW(iDownbeat = pCEngine->GetFirstDownBeatEstimate(1 << 30, CryvBEAT_If::kTempoVariable));
    ryvtest::setGlobalAllocationsFail(false);
    EXPECT_EQ(iCode, 0) << "version " << eVersion;
    EXPECT_GT(fTempo, 0.F);
    EXPECT_GE(iDownbeat, 0);
}

float* FailingMalloc(int /*iNumOfFloats*/)
{
    return nullptr;
}

TEST(EngineAllocationV3, ProcessReportsAStraightGridThatCouldNotBeBuilt)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 12.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, CryvBEAT_If::kEngineV3, 30.F), 0);
    ::testing::internal::CaptureStdout();
    ryvtest::PreAnalyse(pCEngine, sSong.GetChannelPointers(), sSong.GetLength(), 512);
    ASSERT_EQ(pCEngine->FinishPreAnalysis(true), 0);
    ::testing::internal::GetCapturedStdout();

    // The straight grid's weighting window comes from the vector library's allocator.
    float* (*const pfnMalloc)(int) = kxofMalloc;
    kxofMalloc = FailingMalloc;
    const int iCode = pCEngine->Process(0.F, 0, false, false);
    kxofMalloc = pfnMalloc;
    EXPECT_EQ(iCode, CryvBEAT_If::kCreateFailed);
    EXPECT_EQ(pCEngine->GetOverallTempo(CryvBEAT_If::kTempoStraight), 0.F);

    EXPECT_EQ(pCEngine->Process(0.F, 0, false, false), 0);
    EXPECT_GT(pCEngine->GetOverallTempo(CryvBEAT_If::kTempoStraight), 0.F);
    CryvBEAT_If::DestroyInstance(pCEngine);
}
} // namespace
