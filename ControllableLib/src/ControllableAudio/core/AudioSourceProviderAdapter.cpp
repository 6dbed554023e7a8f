/*
 * Wraps a plain audio source as a root stage. The constructor probes the source once for seeking
 * and parameters, and the destructor drops those links before letting go of the source.
 */
#include "ControllableAudio/core/AudioSourceProviderAdapter.h"

namespace kxoControllableAudio
{
AudioSourceProviderAdapter::AudioSourceProviderAdapter(juce::AudioSource* source, bool ownsSource)
    : m_source(source, ownsSource), m_pPositionable(dynamic_cast<juce::PositionableAudioSource*>(source)),
      m_pControllable(new kxoControllableLib::ForwardingControllable())
{
    // A null target, meaning the source is not a controllable, makes isControllable false.
    m_pControllable->setTarget(dynamic_cast<kxoControllableAPI::Controllable*>(source));
}

AudioSourceProviderAdapter::~AudioSourceProviderAdapter()
{
    m_pControllable->setTarget(nullptr);
    m_pPositionable = nullptr;
    m_source.reset();
}

kxoControllableAPI::Controllable* AudioSourceProviderAdapter::getControllable()
{
    return isControllable() ? m_pControllable.get() : nullptr;
}
} // namespace kxoControllableAudio
