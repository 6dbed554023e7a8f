#pragma once
// Makes a chained stage out of a plain audio source that processes blocks in
// place (gain, balance, mute, analysis).
#include <memory>

#include "ControllableAudio/core/ChainableAudioSourceProvider.h"
#include "ControllableAudio/core/SourceOwnership.h"

namespace kxoControllableAudio
{
/** The audio source of a chained adapter: fills the block from the chained
    input, then lets the wrapped source work on the same block in place.
    Preparing and releasing go to the wrapped source only. */
class FilteringAudioSourceWrapper : public juce::AudioSource
{
public:
    FilteringAudioSourceWrapper(juce::AudioSource* source, ChainableAudioSourceProvider* provider);

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

private:
    juce::AudioSource* m_pSource;
    ChainableAudioSourceProvider* m_pProvider;
};

/** A chained stage around a plain audio source. When the source is also a
    controllable, the stage exposes its parameters. With owned set, the source
    goes with the adapter. */
class ChainableAudioSourceProviderAdapter : public ChainableAudioSourceProvider
{
public:
    ChainableAudioSourceProviderAdapter(juce::AudioSource* source, bool ownsSource);
    ~ChainableAudioSourceProviderAdapter() override;

    juce::AudioSource* getAudioSource() override { return m_pWrapper.get(); }
    bool isControllable() override { return m_pControllable->getTarget() != nullptr; }
    kxoControllableAPI::Controllable* getControllable() override;
    void onInputChanged(AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override {}

private:
    SourceOwnership m_source;
    std::unique_ptr<FilteringAudioSourceWrapper> m_pWrapper;
    juce::ReferenceCountedObjectPtr<kxoControllableLib::ForwardingControllable> m_pControllable;
};
} // namespace kxoControllableAudio
