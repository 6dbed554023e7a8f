/*
 * Turns an in-place audio source into a chained stage. For each block, the wrapper first fills the
 * block from the provider's current chained input and then hands the same block to the wrapped
 * source. The adapter owns the wrapper and forwards parameters to the source when the source is a
 * controllable.
 */
#include "ControllableAudio/core/ChainableAudioSourceProviderAdapter.h"

namespace kxoControllableAudio
{
FilteringAudioSourceWrapper::FilteringAudioSourceWrapper(juce::AudioSource* source,
                                                         ChainableAudioSourceProvider* provider)
    : m_pSource(source), m_pProvider(provider)
{
    jassert(source != nullptr && provider != nullptr);
}

void FilteringAudioSourceWrapper::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    m_pSource->prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void FilteringAudioSourceWrapper::releaseResources()
{
    m_pSource->releaseResources();
}

void FilteringAudioSourceWrapper::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    // The input is looked up on every block, so a change of chain takes effect without rebuilding
    // the wrapper. Without an input, the source works on whatever the block already holds.
    if (auto* input = m_pProvider->getChainedInput())
        if (auto* inputSource = input->getAudioSource())
            inputSource->getNextAudioBlock(block);
    m_pSource->getNextAudioBlock(block);
}

ChainableAudioSourceProviderAdapter::ChainableAudioSourceProviderAdapter(juce::AudioSource* source,
                                                                         bool ownsSource)
    : m_source(source, ownsSource), m_pWrapper(std::make_unique<FilteringAudioSourceWrapper>(source, this)),
      m_pControllable(new kxoControllableLib::ForwardingControllable())
{
    m_pControllable->setTarget(dynamic_cast<kxoControllableAPI::Controllable*>(source));
}

ChainableAudioSourceProviderAdapter::~ChainableAudioSourceProviderAdapter()
{
    // The wrapper goes first because it keeps plain pointers to both this adapter and the source.
    m_pWrapper.reset();
    m_pControllable->setTarget(nullptr);
    m_source.reset();
}

kxoControllableAPI::Controllable* ChainableAudioSourceProviderAdapter::getControllable()
{
    return isControllable() ? m_pControllable.get() : nullptr;
}
} // namespace kxoControllableAudio
