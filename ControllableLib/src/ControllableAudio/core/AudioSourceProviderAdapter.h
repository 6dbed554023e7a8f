#pragma once
// Makes a root stage out of a plain audio source (a memory source, a tone).
#include "ControllableAudio/core/AudioSourceProvider.h"
#include "ControllableAudio/core/SourceOwnership.h"

namespace kxoControllableAudio
{
/** A root stage around a plain audio source; positionable when the source can
    seek, controllable when the source is a controllable. With owned set, the
    source goes with the adapter. */
class AudioSourceProviderAdapter : public AudioSourceProvider
{
public:
    AudioSourceProviderAdapter(juce::AudioSource* source, bool ownsSource);
    ~AudioSourceProviderAdapter() override;

    juce::AudioSource* getAudioSource() override { return m_source.get(); }
    bool isControllable() override { return m_pControllable->getTarget() != nullptr; }
    kxoControllableAPI::Controllable* getControllable() override;
    bool isPositionable() override { return m_pPositionable != nullptr; }
    juce::PositionableAudioSource* getPositionableAudioSource() override { return m_pPositionable; }

private:
    SourceOwnership m_source;
    juce::PositionableAudioSource* m_pPositionable;
    juce::ReferenceCountedObjectPtr<kxoControllableLib::ForwardingControllable> m_pControllable;
};
} // namespace kxoControllableAudio
