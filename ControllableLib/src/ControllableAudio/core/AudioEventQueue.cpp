/*
 * Keeps a chain's events sorted by time and priority and finds the next one to fire against the
 * timeline. add and remove maintain the event's back link, and every change of order goes through
 * invalidateEventOrder, which also resets the search start. getNextEvent and beforeEventTriggered
 * share the list of events fired at the timeline's current time stamp. Together they keep an event
 * from being returned again at the same sample until the timeline moves.
 */
#include "ControllableAudio/core/AudioEventQueue.h"

#include "ControllableAudio/core/SampleEventTimeline.h"

namespace kxoControllableAudio
{
AudioEventQueue::AudioEventQueue(AudioEventTimeline* timeline)
    : m_pTimeline(timeline != nullptr ? timeline : new SampleEventTimeline())
{
    m_pTimeline->setEventQueue(this);
}

AudioEventQueue::~AudioEventQueue()
{
    // Back links are cleared only when they still point here, so a timeline or event already moved
    // to another queue keeps its link.
    if (m_pTimeline != nullptr && m_pTimeline->getEventQueue() == this)
        m_pTimeline->setEventQueue(nullptr);
    for (auto* event : m_events)
        if (event->getQueue() == this)
            event->setQueue(nullptr);
}

void AudioEventQueue::add(AudioEvent* event)
{
    jassert(event != nullptr);
    if (event == nullptr)
        return;
    const juce::ScopedLock lock(m_lock);
    event->setQueue(this);
    m_events.add(event);
    // The triggered list holds at most one entry per event; growing it here keeps
    // beforeEventTriggered free of allocation on the audio thread.
    m_triggeredEvents.ensureStorageAllocated(m_events.size());
    invalidateEventOrder();
}

void AudioEventQueue::remove(AudioEvent* event)
{
    const juce::ScopedLock lock(m_lock);
    // Holds a reference while the queue drops its own, so the event is not freed before its back
    // link is cleared below.
    AudioEventPtr keepAlive(event);
    m_events.removeObject(event);
    m_triggeredEvents.removeAllInstancesOf(event);
    if (event != nullptr && event->getQueue() == this)
        event->setQueue(nullptr);
    invalidateEventOrder();
}

void AudioEventQueue::invalidateEventOrder()
{
    // Also taken here (the lock is re-entrant): an event that moves itself on the
    // audio thread must not sort while the message thread adds or removes.
    const juce::ScopedLock lock(m_lock);
    AudioEventComparator comparator;
    m_events.sort(comparator, false); // std::sort: no temporary buffer
    // -1 makes the next search start at index 0, since getNextEvent clamps it with jmax.
    m_iSearchStart = -1;
}

AudioEvent* AudioEventQueue::getNextEvent(int& offset, AudioEvent* /*previousEvent*/)
{
    const juce::ScopedLock lock(m_lock);
    const int n = m_events.size();
    if (n == 0)
    {
        offset = -1;
        return nullptr;
    }

    auto& timeline = *m_pTimeline;
    if (timeline.getTimeStamp() != m_iLastTriggerTimeStamp)
        m_triggeredEvents.clearQuick(); // time has moved: events may fire again

    // The search starts at the last event found, then wraps once to index 0; with 3 events and
    // start 1, indices 1, 2 and 0 are checked.
    const int start = juce::jmax(0, m_iSearchStart.load());
    for (int k = start; k <= n; ++k)
    {
        const int index = k % n;
        auto* event = m_events.getObjectPointerUnchecked(index);
        const bool nowOrLater = timeline.isNowOrLater(event->getTime());
        const int eventOffset = nowOrLater ? timeline.getSamplesUntil(event->getTime()) : -1;
        // An event fired at this exact sample and time stamp is skipped, so the chain's loop can
        // move on to the next event at the same time.
        const bool alreadyDone = eventOffset == 0 && m_triggeredEvents.contains(event);
        if (nowOrLater && !alreadyDone && event->isEnabled())
        {
            m_iSearchStart = index;
            offset = eventOffset;
            return event;
        }
    }
    offset = -1;
    return nullptr;
}

void AudioEventQueue::beforeEventTriggered(AudioEvent* event)
{
    const juce::ScopedLock lock(m_lock);
    const auto stamp = m_pTimeline->getTimeStamp();
    if (stamp != m_iLastTriggerTimeStamp)
    {
        // clearQuick keeps the storage reserved in add, so no allocation happens here.
        m_triggeredEvents.clearQuick();
        m_iLastTriggerTimeStamp = stamp;
    }
    m_triggeredEvents.addIfNotAlreadyThere(event);
}

void AudioEventQueue::setTimeline(AudioEventTimeline* timeline)
{
    const juce::ScopedLock lock(m_lock);
    if (m_pTimeline != nullptr)
        m_pTimeline->setEventQueue(nullptr);
    m_pTimeline = timeline != nullptr ? timeline : new SampleEventTimeline();
    m_pTimeline->setEventQueue(this);
    // Time stamps of the new timeline are unrelated to the old one's, so the triggered list and
    // search position start over.
    m_iLastTriggerTimeStamp = -1;
    m_triggeredEvents.clearQuick();
    m_iSearchStart = -1;
}

int AudioEventQueue::getNumEvents() const
{
    const juce::ScopedLock lock(m_lock);
    return m_events.size();
}

AudioEventPtr AudioEventQueue::getEvent(int index) const
{
    const juce::ScopedLock lock(m_lock);
    return m_events[index];
}
} // namespace kxoControllableAudio
