// A long input is analysed with memory that does not grow with its length: the engine keeps
// at most two meter segments of audio and the marks, never the whole signal.
#include "EngineRun.h"
#include "SynthMusic.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>

namespace
{
// Heap bytes in use (small blocks and mmap-ed large ones).
size_t HeapInUse()
{
    const struct mallinfo2 sInfo = mallinfo2();
    return sInfo.uordblks + sInfo.hblkhd;
}

// Feeds iSeconds of a repeated song and returns the heap growth after pre-analysis and processing.
size_t GrowthFor(int iSeconds, ryvtest::stSong& sSong)
{
    const size_t iBefore = HeapInUse();
    CryvBEAT_If* pCEngine = nullptr;
    EXPECT_EQ(CryvBEAT_If::CreateInstance(pCEngine, sSong.iSampleRate, 1, CryvBEAT_If::kEngineV3, 30.F), 0);
    const int iTotal = iSeconds * sSong.iSampleRate;
    std::vector<float*> apfChannels = sSong.GetChannelPointers();
    size_t iPeak = 0;
    for (int iDone = 0; iDone < iTotal;)
    {
        // The song is looped, so an input of any length costs no test memory.
        const int iBlock = std::min(sSong.GetLength(), iTotal - iDone);
        ryvtest::PreAnalyse(pCEngine, apfChannels, iBlock, 4096);
        iDone += iBlock;
        iPeak = std::max(iPeak, HeapInUse());
    }
    const ryvtest::stAnalysis sResult = ryvtest::FinishAndQuery(pCEngine);
    EXPECT_EQ(sResult.iProcessResult, 0);
    EXPECT_GT(sResult.asBeats.size(), static_cast<size_t>(iSeconds)); // beats all the way through
    iPeak = std::max(iPeak, HeapInUse());
    CryvBEAT_If::DestroyInstance(pCEngine);
    return iPeak - iBefore;
}
} // namespace

TEST(EngineMemory, PeakHeapDoesNotGrowWithTheLengthOfTheInput)
{
    if (HeapInUse() == 0)
        GTEST_SKIP() << "the allocator in use (e.g. a sanitizer's) does not report heap statistics";
    ryvtest::stSongSpec sSpec;
    sSpec.fLengthInS = 30.F;
    sSpec.iSampleRate = 22050;
    sSpec.iNumOfChannels = 1;
    ryvtest::stSong sSong = ryvtest::SynthesiseSong(sSpec);

    const size_t iShort = GrowthFor(60, sSong);
    const size_t iLong = GrowthFor(240, sSong);
    // Three more minutes of mono audio would be 16 MB; the marks of three minutes (about 1500 beats
    // and as many onsets, 16 bytes each) stay far below 1 MB.
    constexpr size_t kMarksAllowance = 1 << 20;
    EXPECT_LT(iLong, iShort + kMarksAllowance) << "short: " << iShort << " long: " << iLong;
}
