#pragma once
// Precondition checks of the parameter framework: a failed check is reported
// with its condition, file and line (and raises a JUCE assertion in debug
// builds); the operation then continues with its documented fallback.
#include <atomic>

namespace kxoControllableLib
{
void reportPreconditionFailure(const char* condition, const char* file, int line) noexcept;

/** Number of failed preconditions since program start (lets tests see them). */
int getPreconditionFailureCount() noexcept;
} // namespace kxoControllableLib

#define KXO_PRECONDITION(condition)                                                                          \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            ::kxoControllableLib::reportPreconditionFailure(#condition, __FILE__, __LINE__);                 \
    } while (false)
