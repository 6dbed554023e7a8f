#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

namespace kxoControllableAudio
{
/** An audio source that does nothing: a base for sources that override only
    what they need. */
class BasicAudioSource : public juce::AudioSource
{
public:
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo&) override {}
};
} // namespace kxoControllableAudio
