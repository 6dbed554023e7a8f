/*
 * Tests the library's allocator: byte accounting, alignment, realloc that keeps contents, and
 * replacing the allocation hook. Two hooks replace the heap: one always fails and counts its
 * calls, and the other succeeds a set number of times before failing. The fixture runs the
 * dispatcher first so the function-pointer table is filled, and it clears any custom hook after
 * each test. The last test runs every allowed-allocation count through the transform,
 * cross-correlation and ring-buffer factories.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "kxoVecLib/RingBuffer.h"
#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLib/kxoVecLibVariants.h"

namespace
{
int g_iHookCalls = 0;
// Counts its calls and never allocates, so every request made through it fails.
void* failingMalloc(int, kxoAlloc::MemoryAlignment_t)
{
    g_iHookCalls++;
    return nullptr;
}

// Succeeds for the first g_iAllowedAllocations calls, then fails: reaches every failure path
// of a factory that allocates several buffers.
int g_iAllowedAllocations = 0;
void* limitedMalloc(int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment)
{
    // The post-decrement lets the counter go below zero. Any count at or below zero fails, so a
    // budget of 0 fails the first call and a budget of 2 lets exactly two calls through.
    if (g_iAllowedAllocations-- <= 0)
        return nullptr;
    return kxoAllocator::defaultMalloc(iNumOfBytes, eAlignment);
}

// Restores the default hooks whatever the test does.
class kxoAllocatorTest : public ::testing::Test
{
protected:
    // The dispatcher fills kxofMalloc and the other table entries. Calling through them before it
    // runs would use pointers that are still null.
    void SetUp() override { kxoVecLibDispatcher(); }
    // TearDown runs even when an assertion ends a test early, so a failing test cannot leave its
    // hook installed for the next one.
    void TearDown() override { kxoAllocatorIf::setCustomAllocator(nullptr); }
};

TEST_F(kxoAllocatorTest, MallocCountsBytesAndFreeNullsThePointer)
{
    const std::int64_t lBefore = kxoAllocator::getNumOfBytesAllocated();
    float* pfBuffer = kxofMalloc(10);
    ASSERT_NE(pfBuffer, nullptr);
    // 10 floats of 4 bytes each add 40 bytes to the count.
    EXPECT_EQ(kxoAllocator::getNumOfBytesAllocated() - lBefore, 40);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pfBuffer) % 16, 0u);
    kxofFree(pfBuffer);
    EXPECT_EQ(pfBuffer, nullptr);
    // Freeing does not lower the count, so it is a running total of bytes ever allocated and the
    // difference stays 40.
    EXPECT_EQ(kxoAllocator::getNumOfBytesAllocated() - lBefore, 40);
    kxofFree(pfBuffer); // releasing null does nothing
    EXPECT_EQ(pfBuffer, nullptr);
}

TEST_F(kxoAllocatorTest, TypedMallocAndSetZero)
{
    const std::int64_t lBefore = kxoAllocator::getNumOfBytesAllocated();
    int* piBuffer = kxoAllocator::malloc<int>(5, kxoAlloc::kAlign8);
    ASSERT_NE(piBuffer, nullptr);
    EXPECT_EQ(kxoAllocator::getNumOfBytesAllocated() - lBefore, 5 * static_cast<std::int64_t>(sizeof(int)));
    for (int i = 0; i < 5; i++)
        piBuffer[i] = 7;
    // setZero clears only the first count elements: indices 0 to 2 become 0 and indices 3 and 4
    // keep 7.
    kxoAllocator::setZero(piBuffer, 3);
    EXPECT_EQ(piBuffer[2], 0);
    EXPECT_EQ(piBuffer[3], 7);
    kxoAllocator::free(piBuffer);
}

TEST_F(kxoAllocatorTest, DefaultHooksHonourAlignmentsAboveTheHeapsOwn)
{
    // The realloc below must keep the 32-byte alignment and carry over the byte written at index
    // 99.
    void* pvPtr = kxoAllocator::malloc(100, kxoAlloc::kAlign32);
    ASSERT_NE(pvPtr, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pvPtr) % 32, 0u);
    static_cast<char*>(pvPtr)[99] = 42;
    pvPtr = kxoAllocator::realloc(pvPtr, 5000, kxoAlloc::kAlign32);
    ASSERT_NE(pvPtr, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pvPtr) % 32, 0u);
    EXPECT_EQ(static_cast<char*>(pvPtr)[99], 42);
    kxoAllocator::free(pvPtr);
}

TEST_F(kxoAllocatorTest, FailedAllocationReturnsNullAndDoesNotCount)
{
    kxoAllocatorIf::setCustomAllocator(&failingMalloc);
    g_iHookCalls = 0;
    const std::int64_t lBefore = kxoAllocator::getNumOfBytesAllocated();
    // Each of the three entry points goes through the hook once, which gives three calls. A failed
    // allocation adds nothing to the byte count.
    EXPECT_EQ(kxofMalloc(10), nullptr);
    EXPECT_EQ(kxofMalloc_Gen(10), nullptr);
    EXPECT_EQ(kxoAllocator::malloc<float>(3, kxoAlloc::kAlign8), nullptr);
    EXPECT_EQ(g_iHookCalls, 3);
    EXPECT_EQ(kxoAllocator::getNumOfBytesAllocated(), lBefore);
}

TEST_F(kxoAllocatorTest, FactoriesReportOutOfMemoryAtEveryAllocationStep)
{
    kxoAllocatorIf::setCustomAllocator(&limitedMalloc);
    // Every prefix of successful allocations must end in 1000001 and no object, never a crash
    // or a leak (the sanitizer build checks the latter).
    for (int iAllowed = 0; iAllowed < 12; iAllowed++)
    {
        // The two transform factories share one signature, so a single loop runs both against the
        // same allocation budget.
        const struct
        {
            int (*pfnCreate)(CkxofFFT_If*&, int, int, CkxofFFT_If::_Fft_Windows_);
            int (*pfnDestroy)(CkxofFFT_If*&);
        } aFactories[] = {{&kxofFFTCreateInstance_Gen, &kxofFFTDestroyInstance_Gen},
                          {&kxofFFTCreateInstance_AltiVec, &kxofFFTDestroyInstance_AltiVec}};
        for (const auto& Factory : aFactories)
        {
            // The budget is set again before each factory, because the previous factory used some
            // of it up.
            g_iAllowedAllocations = iAllowed;
            CkxofFFT_If* pCFFT = nullptr;
            const int iResult = Factory.pfnCreate(pCFFT, 256, 2, CkxofFFT_If::kWindowHann);
            EXPECT_TRUE(iResult == 0 || iResult == 1000001) << iResult;
            // With no allocation allowed a factory must fail. Eleven allocations are enough for
            // every factory at these sizes, so the last pass must succeed.
            if (iAllowed == 0)
            {
                EXPECT_EQ(iResult, 1000001);
            }
            if (iAllowed == 11)
            {
                EXPECT_EQ(iResult, 0);
            }
            // An object comes back exactly when the result is 0, so a failed factory must leave
            // the pointer null rather than a partly built object.
            EXPECT_EQ(pCFFT != nullptr, iResult == 0);
            if (pCFFT)
            {
                EXPECT_EQ(Factory.pfnDestroy(pCFFT), 0);
            }
        }

        g_iAllowedAllocations = iAllowed;
        CkxofCcf_If* pCCcf = nullptr;
        const int iCcfResult = kxofCCFCreateInstance(pCCcf, 64, 1);
        EXPECT_TRUE(iCcfResult == 0 || iCcfResult == 1000001);
        if (iAllowed == 0)
        {
            EXPECT_EQ(iCcfResult, 1000001);
        }
        if (iAllowed == 11)
        {
            EXPECT_EQ(iCcfResult, 0);
        }
        EXPECT_EQ(pCCcf != nullptr, iCcfResult == 0);
        if (pCCcf)
        {
            EXPECT_EQ(kxofCCFDestroyInstance(pCCcf), 0);
        }

        g_iAllowedAllocations = iAllowed;
        CRingBuffer<float>* pCRing = nullptr;
        const int iRingResult = CRingBuffer<float>::CreateInstance(pCRing, 100);
        // The ring buffer's factory fails only when no allocation is allowed, so one allocation is
        // enough for it.
        EXPECT_EQ(iRingResult, iAllowed == 0 ? 1000001 : 0);
        if (pCRing)
        {
            EXPECT_EQ(CRingBuffer<float>::DestroyInstance(pCRing), 0);
        }
    }
}
} // namespace
