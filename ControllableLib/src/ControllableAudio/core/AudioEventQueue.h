#pragma once
// The events of one audio source chain, sorted by time, and the search for the
// next one to trigger.
#include <atomic>

#include "ControllableAudio/core/AudioEvent.h"
#include "ControllableAudio/core/AudioEventTimeline.h"

namespace kxoControllableAudio
{
/** Events sorted with AudioEventComparator, measured against a timeline.

    Threads: `add`, `remove` and `getNextEvent` take the queue's lock, so events
    may be added on the message thread while the audio thread pulls the chain.
    `getNextEvent`, `beforeEventTriggered` and `invalidateEventOrder` (the latter
    when an event moves itself from `onTriggered`) run on the audio thread and do
    not allocate. */
class AudioEventQueue : public virtual juce::ReferenceCountedObject
{
public:
    /** With no timeline, the queue makes a SampleEventTimeline of its own. */
    explicit AudioEventQueue(AudioEventTimeline* timeline = nullptr);
    ~AudioEventQueue() override;

    void add(AudioEvent* event);
    void remove(AudioEvent* event);
    /** Re-sorts the events and restarts the next search from the first one. */
    void invalidateEventOrder();

    /** The next enabled event at or after the timeline's current time that has
        not been triggered at the current time stamp, or null. @p offset receives
        its distance in samples from now (-1 when there is none). The previous
        event does not change the result. */
    AudioEvent* getNextEvent(int& offset, AudioEvent* previousEvent);
    /** Records that @p event fires now, so that it is not found again until the
        timeline moves. */
    void beforeEventTriggered(AudioEvent* event);

    AudioEventTimeline* getTimeline() const noexcept { return m_pTimeline.get(); }
    void setTimeline(AudioEventTimeline* timeline);

    void onBeginAudioBlock() {}
    void onEndAudioBlock() {}

    int getNumEvents() const;
    AudioEventPtr getEvent(int index) const;

private:
    juce::CriticalSection m_lock;
    AudioEventTimelinePtr m_pTimeline;
    std::atomic<int> m_iSearchStart{-1};
    juce::int64 m_iLastTriggerTimeStamp = -1;
    juce::Array<AudioEvent*> m_triggeredEvents; // storage reserved in add()
    juce::ReferenceCountedArray<AudioEvent> m_events;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioEventQueue)
};

using AudioEventQueuePtr = juce::ReferenceCountedObjectPtr<AudioEventQueue>;
} // namespace kxoControllableAudio
