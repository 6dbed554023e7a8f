#pragma once
// A chain stage that scales the block with a smoothly ramped gain.
#include "ControllableAudio/core/ControllableFramework.h"
#include "ControllableAudio/sources/CrossfadeableSource.h"

namespace kxoControllableAudio
{
/** Scales every channel by "gain" (linear, 0..2; "gainDb" is the same value in
    decibels). A new gain is reached linearly over "gainRamp" samples, across
    block boundaries; a change during a ramp starts a new full-length ramp from
    the gain reached so far. With "detectClipping" on, "clipping" turns on when a
    block peaks above 1.0 and off "clipReleaseSamples" samples later.

    Put it into a chain with addSource (source, owned): it works on the block
    the previous stage filled. Real-time: getNextAudioBlock allocates nothing and
    reads its parameters through raw value pointers. */
class GainAudioSource : public kxoControllableLib::BasicControllable,
                        public juce::AudioSource,
                        public CrossfadeableSource
{
public:
    GainAudioSource();

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

    kxoControllableAPI::ParameterPtr getGain() const;
    /** The clip watch over the block's active region. */
    void detectClippingInActiveBufferRegion(const juce::AudioSourceChannelInfo& block);
    void onEndCrossfadeOut() override;

private:
    kxoControllableHandle::FloatParamDefHandle m_gain;
    kxoControllableAPI::ParameterPtr m_pGainDb;
    kxoControllableHandle::IntParamDefHandle m_gainRamp;
    kxoControllableHandle::BoolParamDefHandle m_detectClipping;
    kxoControllableHandle::BoolParamDefHandle m_clipping;
    kxoControllableLib::BoolShortcutValue m_clippingFlag; // set on the audio thread
    kxoControllableHandle::IntParamDefHandle m_clipReleaseSamples;

    double m_dCurrentGain = 1.0;
    double m_dTargetGain = 1.0;
    bool m_bRampReset = false;
    int m_iRampSamplesLeft = 0;
    int m_iClipHoldLeft = 0;
};

} // namespace kxoControllableAudio
