#pragma once
// Sample positions and lengths travel through int parameters.
#include <juce_core/juce_core.h>

namespace kxoControllableAudio
{
/** The first sample count that int parameters cannot carry: 2^31 - 1. Files and
    buffers of this length or longer are refused. */
constexpr juce::int64 kSampleCountLimit = 2147483647;

inline bool isValidSampleCount(juce::int64 count) noexcept
{
    return count >= 0 && count < kSampleCountLimit;
}

/** @p count limited to 0 .. kSampleCountLimit - 1, for values already checked
    (a failed check is a programming error, reported by an assertion). */
inline int clampedSampleCount(juce::int64 count) noexcept
{
    return (int)juce::jlimit<juce::int64>(0, kSampleCountLimit - 1, count);
}
} // namespace kxoControllableAudio
