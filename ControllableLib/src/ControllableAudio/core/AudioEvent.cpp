/*
 * Implements the event's time and queue link and the default trigger: moving a queued event makes
 * its queue re-sort, and a queued AbstractAudioEvent records its trigger with the queue before
 * running onTriggered.
 */
#include "ControllableAudio/core/AudioEvent.h"

#include "ControllableAudio/core/AudioEventQueue.h"

namespace kxoControllableAudio
{
AudioEvent::AudioEvent(int priority) : m_iPriority(priority) {}

AudioEvent::~AudioEvent() = default;

void AudioEvent::setTime(double time)
{
    m_dTime = time;
    if (m_pQueue != nullptr)
        m_pQueue->invalidateEventOrder();
}

AudioEventTimeline* AudioEvent::getTimeline() const
{
    return m_pQueue != nullptr ? m_pQueue->getTimeline() : nullptr;
}

void AbstractAudioEvent::trigger()
{
    // An event that is not in a queue does nothing when triggered.
    if (auto* queue = getQueue())
    {
        queue->beforeEventTriggered(this);
        onTriggered();
    }
}
} // namespace kxoControllableAudio
