#pragma once
#include <juce_core/juce_core.h>

namespace kxoControllableAudio
{
/** The part of a linear gain ramp that fits into one block. */
struct RampStep
{
    int numSamples; ///< samples of the block that ramp
    double endGain; ///< gain reached after them
};

/** The step of a ramp from @p current towards @p target with @p rampLeft
    samples to go, in a block of @p blockLength samples. */
inline RampStep nextRampStep(double current, double target, int rampLeft, int blockLength) noexcept
{
    const int m = juce::jmin(rampLeft, blockLength);
    const double end = m < rampLeft ? current + (target - current) * m / rampLeft : target;
    return {m, end};
}
} // namespace kxoControllableAudio
