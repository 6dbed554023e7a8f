#pragma once
// A stable seekable front for a source its owner may replace at any time.
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>

#include "ControllableAudio/core/ControllableFramework.h"
#include "ControllableAudio/core/SampleLimits.h"

namespace kxoControllableAudio
{
/** Forwards to the source in the owner's slot (which may be empty), and keeps
    the owner's "nextReadPosition" parameter equal to the next sample to be
    read: writing the parameter seeks at the start of the next block.

    Threads: blocks run on the thread that pulls audio and hold the switch lock
    for the whole block; the owner takes the same lock while it replaces the
    source, so a block never sees half a switch. */
template <typename SourceType>
class PositionableAudioProxy : public juce::PositionableAudioSource
{
public:
    explicit PositionableAudioProxy(std::unique_ptr<SourceType>& slot) : m_slot(slot) {}

    /** Binds the position to @p nextReadPosition (an int parameter). */
    void connect(kxoControllableAPI::Parameter* nextReadPosition)
    {
        jassert(nextReadPosition != nullptr);
        if (nextReadPosition != nullptr)
            m_position.updateTarget(nextReadPosition->getValue());
    }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override
    {
        const juce::ScopedLock lock(m_switchLock);
        if (m_slot != nullptr)
            m_slot->prepareToPlay(samplesPerBlockExpected, sampleRate);
    }

    void releaseResources() override
    {
        const juce::ScopedLock lock(m_switchLock);
        if (m_slot != nullptr)
            m_slot->releaseResources();
    }

    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override
    {
        const juce::ScopedLock lock(m_switchLock);
        if (m_slot == nullptr)
        {
            block.clearActiveBufferRegion();
            return;
        }
        const int position = m_position.get();
        if (position != m_slot->getNextReadPosition())
            m_slot->setNextReadPosition(position);
        m_slot->getNextAudioBlock(block);
        const auto next = m_slot->getNextReadPosition();
        jassert(isValidSampleCount(next));
        m_position.set(clampedSampleCount(next), true);
    }

    /** Positions of 2^31 - 1 or more are refused (assertion, no change). */
    void setNextReadPosition(juce::int64 position) override
    {
        jassert(isValidSampleCount(position));
        if (isValidSampleCount(position))
            m_position.set((int)position, true);
    }

    juce::int64 getNextReadPosition() const override { return m_position.get(); }

    juce::int64 getTotalLength() const override
    {
        const juce::ScopedLock lock(m_switchLock);
        return m_slot != nullptr ? m_slot->getTotalLength() : -1;
    }

    bool isLooping() const override
    {
        const juce::ScopedLock lock(m_switchLock);
        return m_slot != nullptr && m_slot->isLooping();
    }

    void setLooping(bool shouldLoop) override
    {
        const juce::ScopedLock lock(m_switchLock);
        if (m_slot != nullptr)
            m_slot->setLooping(shouldLoop);
    }

    juce::CriticalSection& getSwitchLock() noexcept { return m_switchLock; }

private:
    std::unique_ptr<SourceType>& m_slot;
    juce::CriticalSection m_switchLock;
    mutable kxoControllableLib::IntShortcutValue m_position;
};
} // namespace kxoControllableAudio
