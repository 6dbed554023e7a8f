/*
 * Runs one synthesised 3/4 segment at 140 beats per minute through a fresh CDownbeat on each call.
 * The tests check that feeding and processing allocate nothing, that results are identical for any
 * block size, and that the rates 11025 and 96000 still find three beats per bar with the right
 * period. runSegment counts global operator new calls and library-allocator bytes only from after
 * SetAnalysisBounds to after Process. Allocations in CreateInstance, SetOnsetMarks and
 * SetAnalysisBounds are therefore outside the count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "Downbeat/Downbeat.h"
#include "GlobalAllocationCounter.h"
#include "MeterSynth.h"
#include "kxoVecLib/kxoAllocator.h"

namespace
{
// The codes start at -1, so a run that stopped after a failed CreateInstance cannot pass for a
// success (0).
struct stRun
{
    int iBoundsResult = -1;
    int iProcessResult = -1;
    CDownbeat::stDownbeatResult sResult = {};
    long lNews = 0;        // operator new calls while feeding and processing
    long long llBytes = 0; // bytes from the library allocator in the same stretch
};

// One 3/4 segment through a fresh estimator, fed in blocks of iBlockSize.
stRun runSegment(int iSampleRate, int iBlockSize)
{
    metersynth::stSegment sSeg = metersynth::makeSegment(iSampleRate, 30., 3, 60. / 140.);
    CDownbeat* pCDownbeat = nullptr;
    stRun sRun;
    EXPECT_EQ(CDownbeat::CreateInstance(pCDownbeat, iSampleRate, 1, 0), 0);
    // Returns the default stRun, whose -1 codes make the callers' ASSERTs fail.
    if (!pCDownbeat)
        return sRun;
    EXPECT_EQ(pCDownbeat->SetOnsetMarks(sSeg.asOnsets.data(), static_cast<int>(sSeg.asOnsets.size())), 0);
    sRun.iBoundsResult = pCDownbeat->SetAnalysisBounds(0, static_cast<int>(sSeg.afAudio.size()));

    const long lNewsBefore = ryvtest::numOfGlobalAllocations();
    const long long llBytesBefore = kxoAllocator::getNumOfBytesAllocated();
    for (size_t i = 0; i < sSeg.afAudio.size(); i += iBlockSize)
    {
        float* pfBlock = sSeg.afAudio.data() + i;
        EXPECT_EQ(pCDownbeat->Analyse(
                      &pfBlock, static_cast<int>(std::min<size_t>(iBlockSize, sSeg.afAudio.size() - i))),
                  0);
    }
    sRun.iProcessResult = pCDownbeat->Process();
    sRun.lNews = ryvtest::numOfGlobalAllocations() - lNewsBefore;
    sRun.llBytes = kxoAllocator::getNumOfBytesAllocated() - llBytesBefore;
    // GetResults runs after the counters are read, so anything it allocates is not counted.
    pCDownbeat->GetResults(&sRun.sResult);
    CDownbeat::DestroyInstance(pCDownbeat);
    return sRun;
}

void expectSameResult(const stRun& sA, const stRun& sB)
{
    EXPECT_EQ(sA.sResult.iPeriod, sB.sResult.iPeriod);
    EXPECT_EQ(sA.sResult.fPeriodConf, sB.sResult.fPeriodConf);
    EXPECT_EQ(sA.sResult.iDownbeatPos, sB.sResult.iDownbeatPos);
    EXPECT_EQ(sA.sResult.fMeterConf, sB.sResult.fMeterConf);
    EXPECT_EQ(sA.sResult.iBeatsPerBar, sB.sResult.iBeatsPerBar);
}

TEST(DownbeatRobustness, FeedingAndProcessingAllocateNothing)
{
    const stRun sRun = runSegment(44100, 1024);
    ASSERT_EQ(sRun.iProcessResult, 0);
    EXPECT_EQ(sRun.lNews, 0);
    EXPECT_EQ(sRun.llBytes, 0);
}

TEST(DownbeatRobustness, SameResultForAnyBlockSize)
{
    const stRun sReference = runSegment(22050, 1024);
    ASSERT_EQ(sReference.iProcessResult, 0);
    EXPECT_EQ(sReference.sResult.iBeatsPerBar, 3);
    // 7 gives very many tiny blocks and 32768 is the largest count Analyse accepts (32769 is
    // rejected elsewhere); both must match the 1024-block reference exactly, including the float
    // confidences.
    for (int iBlockSize : {7, 32768})
    {
        SCOPED_TRACE(iBlockSize);
        expectSameResult(runSegment(22050, iBlockSize), sReference);
    }
}

TEST(DownbeatRobustness, SampleRatesAtTheEdges)
{
    for (int iSampleRate : {11025, 96000})
    {
        SCOPED_TRACE(iSampleRate);
        const stRun sRun = runSegment(iSampleRate, 1024);
        ASSERT_EQ(sRun.iBoundsResult, 0);
        ASSERT_EQ(sRun.iProcessResult, 0);
        EXPECT_EQ(sRun.sResult.iBeatsPerBar, 3);
        // The expected bar is one beat rounded to whole samples, times three; at 11025 Hz,
        // 60/140*11025 = 4725 samples, so 14175, with about 425 samples of 3 % slack.
        const int iBar = static_cast<int>(60. / 140. * iSampleRate + 0.5) * 3;
        EXPECT_NEAR(sRun.sResult.iPeriod, iBar, iBar * 0.03);
    }
}
} // namespace
