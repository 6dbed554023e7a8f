/*
 * Mixes a 40-sample square-wave click into the chain's audio whenever the chain's event queue
 * reaches the click event. MetronomeClickEvent sits in that queue; when triggered it raises the
 * trigger parameter through its shortcut and moves itself to the provider's next click time.
 * MetronomeAudioSource pulls its input, then adds the click table from m_iClickReadPosition across
 * blocks until the whole click is played, and clears the trigger. The event is queued only once
 * the source is placed in a chain (onInputChanged), and prepareToPlay moves it to the next click
 * time.
 */
#include "ControllableAudio/sources/MetronomeAudioSource.h"

namespace kxoControllableAudio
{
MetronomeClickEvent::MetronomeClickEvent(MetronomeTimingProvider* timingProvider,
                                         kxoControllableAPI::Parameter* clickTrigger)
    : AbstractAudioEvent(0), m_pTimingProvider(timingProvider)
{
    jassert(clickTrigger != nullptr);
    // With a null trigger the shortcut stays unbound.
    if (clickTrigger != nullptr)
        m_trigger.updateTarget(clickTrigger->getValue());
}

void MetronomeClickEvent::updateNextClickTime()
{
    jassert(m_pTimingProvider != nullptr);
    if (m_pTimingProvider == nullptr)
        return;
    const double next = m_pTimingProvider->getTimeOfNextEvent(getTime());
    // Only a time that differs from the current one moves the event. A provider with no later
    // click that returns the current time leaves it in place.
    if (next != getTime())
        setTime(next);
}

void MetronomeClickEvent::onTriggered()
{
    // Raising the trigger tells the source to start the click, and the event then moves on to the
    // next click.
    m_trigger.set(true, true);
    updateNextClickTime();
}

void MetronomeClickEvent::changeListenerCallback(kxoControllableAPI::ParameterPtr)
{
    // Any watched parameter change reschedules the event from its current time.
    updateNextClickTime();
}

juce::String MetronomeClickEvent::getDebugInfo()
{
    return "metronome click at " + juce::String(getTime());
}

MetronomeAudioSource::MetronomeAudioSource(MetronomeTimingProvider* timingProvider)
    : m_clickTrigger(kxoControllableAPI::ParameterType::BOOL->createParameter("metronomeClickTrigger")),
      m_clickGain(kxoControllableAPI::ParameterType::FLOAT->createParameter("metronomeClickGain"))
{
    m_clickTrigger.description = "True while a click is sounding.";
    m_clickTrigger.defaultValue = false;
    m_clickGain.description = "The linear gain of the click.";
    m_clickGain.defaultValue = 0.5;
    addParameter(m_clickGain.getParameterDef(), false);
    addParameter(m_clickTrigger.getParameterDef(), true);
    m_triggerFlag.updateTarget(m_clickTrigger.getParameter()->getValue());

    m_pClickEvent = new MetronomeClickEvent(timingProvider, m_clickTrigger.getParameter());

    // Ten samples at -1, ten at +1, ten at -1, ten at +1: a 20-sample square
    // wave, the same at every sample rate.
    auto* click = m_clickSound.getWritePointer(0);
    for (int i = 0; i < kClickLength; ++i)
        click[i] = (i / 10) % 2 == 1 ? 1.0f : -1.0f;
}

MetronomeAudioSource::~MetronomeAudioSource()
{
    // The queued event holds a shortcut to this source's trigger parameter, so it must leave the
    // queue before the source goes away.
    if (auto* queue = m_pClickEvent->getQueue())
        queue->remove(m_pClickEvent.get());
}

void MetronomeAudioSource::onInputChanged(AudioSourceChain* chain, AudioSourceProvider*, AudioSourceProvider*)
{
    // Also called when an input reopens; the event is queued once.
    if (chain != nullptr && m_pClickEvent->getQueue() != chain->getEventQueue())
        chain->getEventQueue()->add(m_pClickEvent.get());
}

void MetronomeAudioSource::prepareToPlay(int, double)
{
    // Reschedules the click event from its current time before playback starts.
    m_pClickEvent->updateNextClickTime();
}

kxoControllableAPI::ParameterPtr MetronomeAudioSource::getClickGain() const
{
    return m_clickGain.getParameter();
}

void MetronomeAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    // The input is pulled first so that the click is added on top of it.
    pullChainedInput(block);
    if (!m_clickTrigger.loadRaw())
        return;
    // Example: from read position 0, a 32-sample block plays 32 samples and the next block plays
    // the last 8. A trigger while a click sounds finds the flag already set, so the click is not
    // restarted.
    const int n = juce::jmin(block.numSamples, kClickLength - m_iClickReadPosition);
    if (n <= 0)
        return;
    const auto gain = (float)m_clickGain.loadRaw();
    for (int c = 0; c < block.buffer->getNumChannels(); ++c)
        block.buffer->addFrom(c, block.startSample, m_clickSound, 0, m_iClickReadPosition, n, gain);
    m_iClickReadPosition += n;
    if (m_iClickReadPosition >= kClickLength)
    {
        // Clearing the trigger ends the click, and the rewind readies the table for the next one.
        m_triggerFlag.set(false, false);
        m_iClickReadPosition = 0;
    }
}
} // namespace kxoControllableAudio
