#pragma once
// A chain stage that plays its input backwards.
#include <memory>

#include "ControllableAudio/core/AudioSourceChain.h"

namespace kxoControllableAudio
{
/** Plays its input backwards while "reverse" is on and takes over the
    positioning of the stages before it (the input must be positionable). Its
    own position counts output samples from the start, in either direction. */
class PositionableReverser : public ChainableAudioSourceProvider,
                             public juce::PositionableAudioSource,
                             public kxoControllableLib::BasicControllable
{
public:
    PositionableReverser();

    juce::AudioSource* getAudioSource() override { return this; }
    bool isPositionable() override { return true; }
    juce::PositionableAudioSource* getPositionableAudioSource() override { return this; }
    bool isControllable() override { return true; }
    kxoControllableAPI::Controllable* getControllable() override { return this; }
    void onInputChanged(AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override {}

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    /** May grow the scratch buffer when a block is longer than prepared. */
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;
    /** Positions of 2^31 - 1 or more are refused (assertion, no change). */
    void setNextReadPosition(juce::int64 position) override;
    juce::int64 getNextReadPosition() const override { return m_iNextReadPosition; }
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping(bool shouldLoop) override;

private:
    juce::PositionableAudioSource* getPositionableInput() const;

    static constexpr int kScratchChannels = 6;
    kxoControllableHandle::BoolParamDefHandle m_reverse;
    bool m_bSeekPending = false;
    int m_iNextReadPosition = 0;
    juce::AudioBuffer<float> m_scratch;
};

} // namespace kxoControllableAudio
