/*
 * Keeps a stage's links to its chain and its chained input, lets subclasses pull that input, and
 * searches earlier stages for parameters. addedToChain and removedFromChain swap the links and
 * then report the change through onInputChanged.
 */
#include "ControllableAudio/core/ChainableAudioSourceProvider.h"

namespace kxoControllableAudio
{
void ChainableAudioSourceProvider::addedToChain(AudioSourceChain* chain, AudioSourceProvider* input)
{
    // The old input is held in a counted pointer so that it stays alive through onInputChanged,
    // even if the assignment below drops its last other reference.
    AudioSourceProviderPtr oldInput = m_pChainedInput;
    m_pChain = chain;
    m_pChainedInput = input;
    onInputChanged(chain, oldInput.get(), input);
}

kxoControllableAPI::Parameter* ChainableAudioSourceProvider::getChainedParameter(const juce::String& name)
{
    auto* provider = getChainedInput();
    while (provider != nullptr)
    {
        if (provider->isControllable())
            if (auto* controllable = provider->getControllable())
                if (auto* parameter = controllable->getParameter(name))
                    return parameter;
        // Only chainable stages lead further back, so the walk ends at the root or at any other
        // kind of provider.
        auto* chained = dynamic_cast<ChainableAudioSourceProvider*>(provider);
        provider = chained != nullptr ? chained->getChainedInput() : nullptr;
    }
    return nullptr;
}

void ChainableAudioSourceProvider::removedFromChain(AudioSourceChain* /*chain*/)
{
    AudioSourceProviderPtr oldInput = m_pChainedInput;
    m_pChain = nullptr;
    m_pChainedInput = nullptr;
    onInputChanged(nullptr, oldInput.get(), nullptr);
}

void ChainableAudioSourceProvider::pullChainedInput(const juce::AudioSourceChannelInfo& block)
{
    if (auto* input = m_pChainedInput.get())
        if (auto* source = input->getAudioSource())
            source->getNextAudioBlock(block);
}
} // namespace kxoControllableAudio
