#pragma once
// A chain stage that attenuates the left or the right channel.
#include "ControllableAudio/core/ControllableFramework.h"
#include "ControllableAudio/sources/CrossfadeableSource.h"

namespace kxoControllableAudio
{
/** Attenuates one side: "balance" -1 is full left (the right channel silent),
    0 centre (nothing touched), +1 full right. Changes ramp over "balanceRamp"
    samples. Channels from 2 on follow the attenuated gain. Real-time as the
    gain stage. */
class BalanceAudioSource : public kxoControllableLib::BasicControllable,
                           public juce::AudioSource,
                           public CrossfadeableSource
{
public:
    BalanceAudioSource();

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

private:
    kxoControllableHandle::FloatParamDefHandle m_balance;
    kxoControllableHandle::IntParamDefHandle m_balanceRamp;

    double m_dCurrentGain = 1.0;
    double m_dTargetGain = 1.0;
    int m_iRampSamplesLeft = 0;
};

} // namespace kxoControllableAudio
