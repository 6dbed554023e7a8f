#pragma once
// A chain stage that changes playback speed and pitch together.
#include <memory>

#include "ControllableAudio/core/AudioSourceChain.h"

namespace kxoControllableAudio
{
/** Plays its input faster or slower: "resamplingRatio" input samples are
    consumed per output sample (pitch follows speed); "resamplingLinear" is the
    same ratio on a log-32 scale (-1 is 1/32, 0 is 1, +1 is 32). Within 0.0001 of
    1 the input passes straight through.

    Threads: the resampling source is swapped under a lock (message thread) that
    every block takes (audio thread). */
class Resampler : public ChainableAudioSourceProvider,
                  public kxoControllableLib::BasicControllable,
                  public juce::AudioSource
{
public:
    Resampler();
    ~Resampler() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool isControllable() override { return true; }
    kxoControllableAPI::Controllable* getControllable() override { return this; }
    void onInputChanged(AudioSourceChain* chain, AudioSourceProvider* oldInput,
                        AudioSourceProvider* newInput) override;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

private:
    kxoControllableHandle::FloatParamDefHandle m_ratio;
    kxoControllableAPI::ParameterPtr m_pLinear;
    std::unique_ptr<juce::ResamplingAudioSource> m_pResampler;
    juce::AudioSource* m_pResampledInput = nullptr;
    juce::CriticalSection m_lock;
};

} // namespace kxoControllableAudio
