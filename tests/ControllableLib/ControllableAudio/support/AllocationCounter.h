#pragma once
// Counts heap allocations made by the calling thread while a scope is armed,
// to prove that block paths allocate nothing.
#include <cstddef>

namespace audiotest
{
/** Allocations counted on this thread since the last arm(). */
class AllocationCounter
{
public:
    static void arm();
    static void disarm();
    static std::size_t count();
};

/** Arms the counter on this thread for the lifetime of the scope. */
struct CountAllocations
{
    CountAllocations() { AllocationCounter::arm(); }
    ~CountAllocations() { AllocationCounter::disarm(); }
    std::size_t count() const { return AllocationCounter::count(); }
};
} // namespace audiotest
