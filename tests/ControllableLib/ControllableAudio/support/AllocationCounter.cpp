// Replaces the global allocation functions of the test program with ones that
// count, per thread, while a test has armed the counter.
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Thread-local, so allocations on threads other than the arming one are never counted.
thread_local bool t_armed = false;
thread_local std::size_t t_count = 0;

void* countedAlloc(std::size_t size)
{
    if (t_armed)
        ++t_count;
    // A zero size is raised to 1 so each call returns a distinct non-null pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace audiotest
{
void AllocationCounter::arm()
{
    // The count is reset before arming, so count() reports only allocations since the last arm().
    t_count = 0;
    t_armed = true;
}

void AllocationCounter::disarm()
{
    t_armed = false;
}

std::size_t AllocationCounter::count()
{
    return t_count;
}
} // namespace audiotest

void* operator new(std::size_t size)
{
    return countedAlloc(size);
}

void* operator new[](std::size_t size)
{
    return countedAlloc(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms count the same way but return null on failure instead of throwing.
    if (t_armed)
        ++t_count;
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (t_armed)
        ++t_count;
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p) noexcept
{
    // Every new form here allocates with malloc, so every delete form releases with free.
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
