#pragma once
// A stage of an audio source chain as the chain sees it: hands out the stage's
// audio source and says whether the stage has parameters and can seek.
#include <juce_audio_basics/juce_audio_basics.h>

#include "ControllableAudio/core/ControllableFramework.h"

namespace kxoControllableAudio
{
class AudioSourceChain;

class AudioSourceProvider : public virtual juce::ReferenceCountedObject
{
public:
    ~AudioSourceProvider() override = default;

    /** The source that produces this stage's output (may be null, for example
        while a stage has no input). */
    virtual juce::AudioSource* getAudioSource() = 0;
    virtual bool isControllable() = 0;
    virtual kxoControllableAPI::Controllable* getControllable() { return nullptr; }
    virtual bool isPositionable() { return false; }
    virtual juce::PositionableAudioSource* getPositionableAudioSource() { return nullptr; }
    /** Called when the stage is put into @p chain behind @p input (null for the root). */
    virtual void addedToChain(AudioSourceChain* /*chain*/, AudioSourceProvider* /*input*/) {}
    /** Called when @p chain stops using this provider as its root (the chain is
        replacing its root or going away): forget any pointer to it. */
    virtual void removedAsRoot(AudioSourceChain* /*chain*/) {}
};

using AudioSourceProviderPtr = juce::ReferenceCountedObjectPtr<AudioSourceProvider>;

/** A root stage that can seek and report its length (file and memory sources). */
class PositionableAudioSourceProvider : public AudioSourceProvider
{
public:
    bool isPositionable() override { return true; }
    juce::AudioSource* getAudioSource() override { return getPositionableAudioSource(); }
    juce::PositionableAudioSource* getPositionableAudioSource() override = 0;
};
} // namespace kxoControllableAudio
