#include "GlobalAllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> g_lNumOfAllocations{0};
std::atomic<bool> g_bAllocationsFail{false};

void* countedAllocation(std::size_t uiSize) noexcept
{
    g_lNumOfAllocations.fetch_add(1, std::memory_order_relaxed);
    if (g_bAllocationsFail.load(std::memory_order_relaxed))
        return nullptr;
    return std::malloc(uiSize == 0 ? 1 : uiSize);
}
} // namespace

long ryvtest::numOfGlobalAllocations()
{
    return g_lNumOfAllocations.load();
}

void ryvtest::setGlobalAllocationsFail(bool bFail)
{
    g_bAllocationsFail.store(bFail);
}

// Every non-aligned form is replaced, so that each allocation and its release meet the same
// allocator (sanitizers check that they match).
void* operator new(std::size_t uiSize)
{
    if (void* pv = countedAllocation(uiSize))
        return pv;
    throw std::bad_alloc();
}

void* operator new[](std::size_t uiSize)
{
    if (void* pv = countedAllocation(uiSize))
        return pv;
    throw std::bad_alloc();
}

void* operator new(std::size_t uiSize, const std::nothrow_t&) noexcept
{
    return countedAllocation(uiSize);
}

void* operator new[](std::size_t uiSize, const std::nothrow_t&) noexcept
{
    return countedAllocation(uiSize);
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
