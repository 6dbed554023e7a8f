#pragma once
// A chain stage that silences the block.
#include "ControllableAudio/core/ControllableFramework.h"

namespace kxoControllableAudio
{
/** Silences the block while "mute" is on. */
class MuteAudioSource : public kxoControllableLib::BasicControllable, public juce::AudioSource
{
public:
    MuteAudioSource();

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

private:
    kxoControllableHandle::BoolParamDefHandle m_mute;
};
} // namespace kxoControllableAudio
