#pragma once
#include "ControllableAudio/core/AudioEventTimeline.h"

namespace kxoControllableAudio
{
/** A timeline counted in samples: time t is t samples after the first sample
    the chain read. */
class SampleEventTimeline : public AudioEventTimeline
{
public:
    double getResolution() const override { return 1.0; }
    /** Truncated towards zero; distances beyond the int range are clamped to it. */
    int getSamplesUntil(double time) const override
    {
        return (int)juce::jlimit(-2147483647.0, 2147483647.0, time - getCurrentTime());
    }
    void incrementCurrentTime(int numSamples) override { setCurrentTime(getCurrentTime() + numSamples); }
    bool isNowOrLater(double time) const override { return time >= getCurrentTime(); }
};
} // namespace kxoControllableAudio
