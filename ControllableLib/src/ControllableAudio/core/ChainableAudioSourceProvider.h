#pragma once
#include "ControllableAudio/core/AudioSourceProvider.h"

namespace kxoControllableAudio
{
/** A stage that processes the output of the stage before it in a chain. Its
    audio source pulls the chained input first and then works on the block in
    place, so pulling the last stage pulls the whole chain.

    Threads: the chain calls addedToChain / removedFromChain / onInputChanged on
    the message thread (or when an input reopens, on the thread that reopened
    it), never while the chain is pulled for the same stage. */
class ChainableAudioSourceProvider : public AudioSourceProvider
{
public:
    void addedToChain(AudioSourceChain* chain, AudioSourceProvider* input) override;

    virtual AudioSourceProvider* getChainedInput() const { return m_pChainedInput.get(); }
    /** Searches the stages before this one, nearest first, for a parameter. */
    virtual kxoControllableAPI::Parameter* getChainedParameter(const juce::String& name);
    virtual void removedFromChain(AudioSourceChain* chain);
    /** The stage reacts to a new chain or input (@p chain null when removed). */
    virtual void onInputChanged(AudioSourceChain* chain, AudioSourceProvider* oldInput,
                                AudioSourceProvider* newInput) = 0;

    AudioSourceChain* getChain() const noexcept { return m_pChain; }

protected:
    /** Lets the chained input fill @p block (leaves it untouched without input). */
    void pullChainedInput(const juce::AudioSourceChannelInfo& block);

private:
    AudioSourceChain* m_pChain = nullptr; // back link
    AudioSourceProviderPtr m_pChainedInput;
};

using ChainableAudioSourceProviderPtr = juce::ReferenceCountedObjectPtr<ChainableAudioSourceProvider>;
} // namespace kxoControllableAudio
