// Pre-analysis of ordinary blocks (between two segment boundaries) allocates nothing: the engine
// made its buffers at creation. Counted through the global operator new of this test program.
#include "GlobalAllocationCounter.h"
#include "SynthMusic.h"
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
