#pragma once
// How an adapter keeps the plain audio source it wraps.
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>

namespace kxoControllableAudio
{
/** Holds an audio source an adapter wraps. Not owned: a plain pointer (the
    caller keeps the source alive; a reference-counted source needs a counted
    pointer of the caller's). Owned: deleted with the holder, or, for a
    reference-counted source (every controllable stage), released as one
    counted reference, since other counted pointers may share it. */
class SourceOwnership
{
public:
    SourceOwnership(juce::AudioSource* source, bool owned) : m_pSource(source)
    {
        if (!owned || source == nullptr)
            return;
        if (auto* counted = dynamic_cast<juce::ReferenceCountedObject*>(source))
            m_pCountedRef = counted;
        else
            m_pOwned.reset(source);
    }

    juce::AudioSource* get() const noexcept { return m_pSource; }

    /** Lets go of the source (deleting it when owned and not counted elsewhere). */
    void reset()
    {
        m_pSource = nullptr;
        m_pOwned.reset();
        m_pCountedRef = nullptr;
    }

private:
    juce::AudioSource* m_pSource;
    std::unique_ptr<juce::AudioSource> m_pOwned;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> m_pCountedRef;

    JUCE_DECLARE_NON_COPYABLE(SourceOwnership)
};
} // namespace kxoControllableAudio
