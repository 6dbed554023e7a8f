#pragma once
// Something that happens at an exact position of an audio source chain's
// timeline: the chain reads the samples before the event's time, triggers the
// event, then reads the samples after it.
#include "ControllableAudio/core/ControllableFramework.h"

namespace kxoControllableAudio
{
class AudioEventQueue;
class AudioEventTimeline;

/** An event with a time (in its timeline's unit) and a priority (higher first
    among events at the same time). An event may carry parameters of its own.

    Threads: `trigger` and `onTriggered` run on the thread that pulls the chain
    (the audio thread). `setTime` re-sorts the queue and may be called from
    `onTriggered`; elsewhere, call it only while nothing pulls the chain. */
class AudioEvent : public kxoControllableLib::BasicControllable
{
public:
    explicit AudioEvent(int priority);
    ~AudioEvent() override;

    virtual bool isEnabled() const = 0;
    /** Called by the chain when the event's sample is reached. */
    virtual void trigger() = 0;
    virtual void onTriggered() = 0;

    double getTime() const noexcept { return m_dTime; }
    /** Moves the event; when it is queued, the queue re-sorts. */
    void setTime(double time);
    int getPriority() const noexcept { return m_iPriority; }
    void setQueue(AudioEventQueue* queue) noexcept { m_pQueue = queue; }
    AudioEventQueue* getQueue() const noexcept { return m_pQueue; }
    /** The timeline of the queue, or null while the event is not queued. */
    AudioEventTimeline* getTimeline() const;

private:
    const int m_iPriority;
    AudioEventQueue* m_pQueue = nullptr; // back link, not counted
    double m_dTime = 0.0;
};

using AudioEventPtr = juce::ReferenceCountedObjectPtr<AudioEvent>;

/** An event with an enabled flag; triggering it inside a queue records the
    trigger with the queue (so it does not fire twice at the same time stamp)
    and then calls `onTriggered`. */
class AbstractAudioEvent : public AudioEvent
{
public:
    explicit AbstractAudioEvent(int priority) : AudioEvent(priority) {}

    bool isEnabled() const override { return m_bEnabled; }
    void setEnabled(bool enabled) noexcept { m_bEnabled = enabled; }
    void trigger() override;

private:
    bool m_bEnabled = true;
};

/** Orders events by time, earlier first; at equal times the higher priority
    comes first. Usable with juce::ReferenceCountedArray::sort. */
struct AudioEventComparator
{
    static int compareElements(const AudioEvent* first, const AudioEvent* second) noexcept
    {
        if (first->getTime() < second->getTime())
            return -1;
        if (first->getTime() > second->getTime())
            return 1;
        if (first->getPriority() > second->getPriority())
            return -1;
        if (first->getPriority() < second->getPriority())
            return 1;
        return 0;
    }
};
} // namespace kxoControllableAudio
