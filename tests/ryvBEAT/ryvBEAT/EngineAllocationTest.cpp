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
TEST(EngineAllocation, OrdinaryBlocksAllocateNothing)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 8.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, CryvBEAT_If::kEngineV3, 30.F), 0);
    std::vector<float*> apfChannels = sSong.GetChannelPointers();

    float* apfBlock[2];
    const long iBefore = ryvtest::numOfGlobalAllocations();
    for (int iPos = 0; iPos + 512 <= sSong.GetLength(); iPos += 512)
    {
        apfBlock[0] = apfChannels[0] + iPos;
        apfBlock[1] = apfChannels[1] + iPos;
        pCEngine->PreAnalysis(apfBlock, 512);
    }
    const long iAfter = ryvtest::numOfGlobalAllocations();
    EXPECT_EQ(iAfter, iBefore);

    CryvBEAT_If::DestroyInstance(pCEngine);
}
} // namespace

namespace
{
// Nothing throws across the engine's interface: an allocation that fails is reported with
// kCreateFailed.
TEST(EngineAllocation, FailedAllocationsAreReportedNotThrown)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 12.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    for (CryvBEAT_If::eryvBEATVersion_t eVersion : {CryvBEAT_If::kEngineV3, CryvBEAT_If::kEngineV0})
    {
        CryvBEAT_If* pCEngine = nullptr;
        ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, eVersion, 30.F), 0);
        ::testing::internal::CaptureStdout();
        ryvtest::PreAnalyse(pCEngine, sSong.GetChannelPointers(), sSong.GetLength(), 512);

        // The beat tracker is made when pre-analysis ends.
        int iCode = -1;
        ryvtest::setGlobalAllocationsFail(true);
        EXPECT_NO_THROW(iCode = pCEngine->FinishPreAnalysis(true)) << "version " << eVersion;
        ryvtest::setGlobalAllocationsFail(false);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(iCode, CryvBEAT_If::kCreateFailed) << "version " << eVersion;
        EXPECT_EQ(pCEngine->Process(0.F, 0, false, false), CryvBEAT_If::kNotReady);
        CryvBEAT_If::DestroyInstance(pCEngine);
    }
}

TEST(EngineAllocation, ProcessAndQueriesNeedNoGlobalAllocation)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 12.F;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);
    for (CryvBEAT_If::eryvBEATVersion_t eVersion : {CryvBEAT_If::kEngineV3, CryvBEAT_If::kEngineV0})
    {
        CryvBEAT_If* pCEngine = nullptr;
        ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, eVersion, 30.F), 0);
        ::testing::internal::CaptureStdout();
        ryvtest::PreAnalyse(pCEngine, sSong.GetChannelPointers(), sSong.GetLength(), 512);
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
        CryvBEAT_If::DestroyInstance(pCEngine);
    }
}

float* FailingMalloc(int /*iNumOfFloats*/)
{
    return nullptr;
}

TEST(EngineAllocation, ProcessReportsAStraightGridThatCouldNotBeBuilt)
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
