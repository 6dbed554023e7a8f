/*
 * Gives a timeline its "currentTime" parameter and turns each change of it into a new time stamp.
 * The chain reads the time through a raw value pointer. Subclasses supply the unit, the sample
 * distance and the increment. A change that moves the time backwards tells the linked queue to
 * re-sort, so events that were already passed can be found again.
 */
#include "ControllableAudio/core/AudioEventTimeline.h"

#include "ControllableAudio/core/AudioEventQueue.h"

namespace kxoControllableAudio
{
AudioEventTimeline::AudioEventTimeline()
    : m_currentTime(kxoControllableAPI::ParameterType::FLOAT->createParameter("currentTime"))
{
    m_currentTime.description = "The time of the next sample to be read.";
    m_currentTime.defaultValue = 0.0;
    // Reading through this pointer with loadRawValue avoids going through the parameter on the
    // audio thread.
    m_pdCurrentTime = m_currentTime.getRawValuePtr();
    m_currentTime.getParameter()->addChangeListener(this, true);
    addParameter(m_currentTime.getParameterDef(), true);
}

AudioEventTimeline::~AudioEventTimeline()
{
    m_currentTime.getParameter()->removeChangeListener(this, true);
}

double AudioEventTimeline::getCurrentTime() const
{
    return kxoControllableLib::loadRawValue(m_pdCurrentTime);
}

void AudioEventTimeline::setCurrentTime(const double& time)
{
    m_currentTime.setValue(time);
}

kxoControllableAPI::Parameter* AudioEventTimeline::getCurrentTimeParameter() const
{
    return m_currentTime.getParameter();
}

void AudioEventTimeline::changeListenerCallback(kxoControllableAPI::ParameterPtr parameter)
{
    if (parameter.get() != m_currentTime.getParameter())
        return;
    ++m_iTimeStamp;
    const double now = getCurrentTime();
    // After a jump back, for example from 500 to 100, the search start may sit past events that
    // are now ahead again; invalidateEventOrder resets it to 0.
    if (now < m_dPreviousTime && m_pEventQueue != nullptr)
        m_pEventQueue->invalidateEventOrder();
    m_dPreviousTime = now;
}
} // namespace kxoControllableAudio
