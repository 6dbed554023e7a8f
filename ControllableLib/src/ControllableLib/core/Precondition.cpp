/*
 * Counts and reports failed preconditions: each failure bumps an atomic counter that tests read
 * and writes the condition, file and line to stderr, and debug builds also log a JUCE assertion.
 */
#include "ControllableLib/core/Precondition.h"

#include <cstdio>
#include <juce_core/juce_core.h>

namespace kxoControllableLib
{
namespace
{
std::atomic<int> preconditionFailures{0};
}

void reportPreconditionFailure(const char* condition, const char* file, int line) noexcept
{
    ++preconditionFailures;
    std::fprintf(stderr, "precondition failed: %s (%s:%d)\n", condition, file, line);
#if JUCE_DEBUG
    juce::logAssertion(file, line);
#endif
}

int getPreconditionFailureCount() noexcept
{
    return preconditionFailures.load();
}
} // namespace kxoControllableLib
