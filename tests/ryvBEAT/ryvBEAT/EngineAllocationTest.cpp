// Pre-analysis of ordinary blocks (between two segment boundaries) allocates nothing: the engine
// made its buffers at creation. Counted through the global operator new of this test program.
#include "SynthMusic.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<long> g_iNumOfAllocations{0};
} // namespace

// Every non-aligned form is replaced, so that each allocation and its release meet the same
// allocator (sanitizers check that they match).
namespace
{
void* CountedAlloc(std::size_t iSize)
{
    g_iNumOfAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(iSize ? iSize : 1);
}
} // namespace

void* operator new(std::size_t iSize)
{
    if (void* pv = CountedAlloc(iSize))
        return pv;
    throw std::bad_alloc();
}
void* operator new[](std::size_t iSize)
{
    if (void* pv = CountedAlloc(iSize))
        return pv;
    throw std::bad_alloc();
}
void* operator new(std::size_t iSize, const std::nothrow_t&) noexcept
{
    return CountedAlloc(iSize);
}
void* operator new[](std::size_t iSize, const std::nothrow_t&) noexcept
{
    return CountedAlloc(iSize);
}
void operator delete(void* pv) noexcept
{
    std::free(pv);
}
void operator delete[](void* pv) noexcept
{
    std::free(pv);
}
void operator delete(void* pv, std::size_t) noexcept
{
    std::free(pv);
}
void operator delete[](void* pv, std::size_t) noexcept
{
    std::free(pv);
}
void operator delete(void* pv, const std::nothrow_t&) noexcept
{
    std::free(pv);
}
void operator delete[](void* pv, const std::nothrow_t&) noexcept
{
    std::free(pv);
}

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
    const long iBefore = g_iNumOfAllocations.load();
    for (int iPos = 0; iPos + 512 <= sSong.GetLength(); iPos += 512)
    {
        apfBlock[0] = apfChannels[0] + iPos;
        apfBlock[1] = apfChannels[1] + iPos;
        pCEngine->PreAnalysis(apfBlock, 512);
    }
    const long iAfter = g_iNumOfAllocations.load();
    EXPECT_EQ(iAfter, iBefore);

    CryvBEAT_If::DestroyInstance(pCEngine);
}
} // namespace
