// Process must not allocate: every buffer is made at creation. Counts both the global operator
// new of this test program and the signal-processing library's allocator.
#include "OnsetSignals.h"

#include "kxoVecLib/kxoAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> g_lNumOfNews{0};
}

// Every replaceable form is replaced, so that all of them pair up with the same malloc and free
// (sanitizers check the pairing).
namespace
{
void* CountedAllocation(std::size_t uiSize) noexcept
{
    ++g_lNumOfNews;
    return std::malloc(uiSize == 0 ? 1 : uiSize);
}
} // namespace

void* operator new(std::size_t uiSize)
{
    if (void* pv = CountedAllocation(uiSize))
        return pv;
    throw std::bad_alloc();
}

void* operator new[](std::size_t uiSize)
{
    if (void* pv = CountedAllocation(uiSize))
        return pv;
    throw std::bad_alloc();
}

void* operator new(std::size_t uiSize, const std::nothrow_t&) noexcept
{
    return CountedAllocation(uiSize);
}

void* operator new[](std::size_t uiSize, const std::nothrow_t&) noexcept
{
    return CountedAllocation(uiSize);
}

// GCC would otherwise flag free() of memory that it believes came from the built-in operator new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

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

using namespace onsettest;

TEST(OnsetRealTimeSafety, ProcessAllocatesNothing)
{
    const int iRate = 44100;
    std::vector<float> afSignal(static_cast<size_t>(6 * iRate), 0.F);
    Noise sNoise;
    for (int i = 0; i < 20; ++i)
        AddSnare(afSignal, 2000 + i * 12000, iRate, 0.7F, sNoise);

    Detector sDetector(iRate, 2);
    const long lNewsBefore = g_lNumOfNews.load();
    const std::int64_t lLibraryBytesBefore = kxoAllocator::getNumOfBytesAllocated();
    for (size_t iStart = 0; iStart + 512 <= afSignal.size(); iStart += 512)
    {
        float* apfChannels[] = {afSignal.data() + iStart, afSignal.data() + iStart};
        sDetector->Process(apfChannels, 512);
    }
    EXPECT_EQ(g_lNumOfNews.load(), lNewsBefore);
    EXPECT_EQ(kxoAllocator::getNumOfBytesAllocated(), lLibraryBytesBefore);
    EXPECT_GE(sDetector->GetNumOfOnsetMarks(), 15); // the frames did produce marks
}
