/*
 * Runs a root source and a list of chained stages as one audio source and splits each block at the
 * sample offsets of queued events. getNextAudioBlock reads from the last stage, which pulls its
 * inputs. Between reads it triggers each due event, and the timeline advances by every sample
 * read. The chain also collects the controllables of its root, stages, events and positionable
 * proxy as targets for its dispatching controllable. A small table of integer markers counts
 * samples.
 */
#include "ControllableAudio/core/AudioSourceChain.h"

#include "ControllableAudio/core/AudioSourceProviderAdapter.h"
#include "ControllableAudio/core/ChainableAudioSourceProviderAdapter.h"

namespace kxoControllableAudio
{
namespace
{
// Marker id of the per-block sample counter.
constexpr int kBlockSampleCounter = 100;
}

AudioSourceChain::AudioSourceChain(kxoControllableLib::ForwardingStrategy* strategy,
                                   AudioEventTimeline* timeline)
{
    initialize(strategy, timeline);
    // Created here so that counting a block's samples never grows the arrays on
    // the audio thread.
    setMarker(kBlockSampleCounter, 0);
}

AudioSourceChain::~AudioSourceChain()
{
    // Stages and root are told they leave this chain before their references are dropped.
    for (auto* stage : m_stages)
        stage->removedFromChain(this);
    if (m_pRoot != nullptr)
        m_pRoot->removedAsRoot(this);
    m_pRoot = nullptr;
    m_stages.clear();
    m_targets.clear();
    m_pPositionableProxy = nullptr;
    m_pControllable = nullptr;
    m_pEventQueue = nullptr;
}

void AudioSourceChain::initialize(kxoControllableLib::ForwardingStrategy* strategy,
                                  AudioEventTimeline* timeline)
{
    // A null timeline makes the queue create a SampleEventTimeline of its own.
    m_pEventQueue = new AudioEventQueue(timeline);
    m_pControllable = new kxoControllableLib::DispatchingControllable(this, strategy);
}

void AudioSourceChain::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    jassert(m_pEventQueue != nullptr && m_pControllable != nullptr && m_pRoot != nullptr);
    if (m_pRoot == nullptr)
        return;
    // The root is prepared before the stages that read from it.
    if (auto* source = m_pRoot->getAudioSource())
        source->prepareToPlay(samplesPerBlockExpected, sampleRate);
    for (auto* stage : m_stages)
        if (auto* source = stage->getAudioSource())
            source->prepareToPlay(samplesPerBlockExpected, sampleRate);
    // The sample rate is stored only when a root exists, because the early return above skips it
    // otherwise.
    m_dSampleRate = sampleRate;
}

void AudioSourceChain::releaseResources()
{
    jassert(m_pRoot != nullptr);
    if (m_pRoot == nullptr)
        return;
    if (auto* source = m_pRoot->getAudioSource())
        source->releaseResources();
    for (auto* stage : m_stages)
        if (auto* source = stage->getAudioSource())
            source->releaseResources();
}

void AudioSourceChain::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    setMarker(kBlockSampleCounter, 0);
    if (m_pRoot == nullptr || m_pRoot->getAudioSource() == nullptr)
        return;
    // The last stage is the output because each stage was linked to the one before it in
    // addSource.
    auto* output = m_stages.isEmpty() ? m_pRoot->getAudioSource() : m_stages.getLast()->getAudioSource();
    if (output == nullptr)
        return;

    int remaining = block.numSamples;
    juce::AudioSourceChannelInfo work(block);
    auto& queue = *m_pEventQueue;
    queue.onBeginAudioBlock();
    AudioEvent* event = nullptr;
    AudioEvent* triggeredHere = nullptr; // event triggered at the current sample
    while (remaining > 0)
    {
        int offset = -1;
        // Example: for a 512-sample block with an event at offset 100, the chain reads 100
        // samples, triggers the event, then finds nothing new at offset 0 and reads the remaining
        // 412.
        event = queue.getNextEvent(offset, event);
        // An event that does not record its trigger with the queue would be found
        // again at the same sample forever; it fires once and the block goes on.
        const bool repeats = offset == 0 && event != nullptr && event == triggeredHere;
        // An offset equal to remaining lies on the first sample of the next block, so it waits for
        // that block.
        if (event == nullptr || offset >= remaining || repeats)
        {
            readSamplesAndIncreaseTime(output, work, remaining);
            work.startSample += remaining;
            break;
        }
        if (offset > 0)
        {
            readSamplesAndIncreaseTime(output, work, offset);
            work.startSample += offset;
            remaining -= offset;
        }
        // Once samples have been read, the time has moved, so the previous event no longer counts
        // as fired at this sample.
        if (offset > 0)
            triggeredHere = nullptr;
        if (remaining > 0)
        {
            triggerEvent(event, output);
            triggeredHere = event;
        }
    }
    queue.onEndAudioBlock();
}

void AudioSourceChain::readSamplesAndIncreaseTime(juce::AudioSource* source,
                                                  const juce::AudioSourceChannelInfo& work, int numSamples)
{
    juce::AudioSourceChannelInfo part(work.buffer, work.startSample, numSamples);
    source->getNextAudioBlock(part);
    incrMarker(kBlockSampleCounter, numSamples);
    // Advancing the timeline after each read keeps the next getNextEvent offsets relative to the
    // sample that comes next.
    m_pEventQueue->getTimeline()->incrementCurrentTime(numSamples);
    onAfterSamplesRead(numSamples);
}

void AudioSourceChain::triggerEvent(AudioEvent* event, juce::AudioSource* /*source*/)
{
    event->trigger();
}

void AudioSourceChain::enablePositionableProxy()
{
    jassert(m_pPositionableProxy == nullptr);
    // The proxy looks for a positionable stage when it is created, so this call must come after
    // the stages are added.
    m_pPositionableProxy = new PositionableProxy(*this);
    // As a target, the proxy's "nextReadPosition" and "totalLength" become parameters of the
    // chain.
    m_targets.add(m_pPositionableProxy.get());
}

void AudioSourceChain::setRootSource(juce::AudioSource* source, bool owned)
{
    jassert(dynamic_cast<AudioSourceProvider*>(source) == nullptr);
    setRootSource(new AudioSourceProviderAdapter(source, owned));
}

void AudioSourceChain::setRootSource(AudioSourceProvider* provider)
{
    jassert(provider != nullptr);
    if (provider == nullptr)
        return;
    // Setting the same provider again skips removedAsRoot but calls addedToChain again.
    if (m_pRoot != nullptr && m_pRoot.get() != provider)
        m_pRoot->removedAsRoot(this);
    m_pRoot = provider;
    provider->addedToChain(this, nullptr);
    if (provider->isControllable())
        if (auto* controllable = provider->getControllable())
            m_targets.add(controllable);
}

void AudioSourceChain::addSource(juce::AudioSource* source, bool owned)
{
    jassert(dynamic_cast<AudioSourceProvider*>(source) == nullptr);
    addSource(new ChainableAudioSourceProviderAdapter(source, owned));
}

void AudioSourceChain::addSource(ChainableAudioSourceProvider* provider)
{
    jassert(m_pRoot != nullptr && provider != nullptr);
    if (m_pRoot == nullptr || provider == nullptr)
        return;
    // Holds a reference while addedToChain runs, so a new provider that has no owner yet is not
    // freed by that call.
    ChainableAudioSourceProviderPtr keepAlive(provider);
    // A new stage reads from the last stage, or from the root when it is the first stage.
    AudioSourceProvider* input = m_stages.isEmpty() ? m_pRoot.get() : m_stages.getLast().get();
    provider->addedToChain(this, input);
    m_stages.add(provider);
    if (provider->isControllable())
        if (auto* controllable = provider->getControllable())
            m_targets.add(controllable);
}

juce::AudioSource* AudioSourceChain::getAudioSource()
{
    // Pullers get the proxy once it is enabled, so that seeks through its parameter are applied
    // before each block.
    if (m_pPositionableProxy != nullptr)
        return m_pPositionableProxy.get();
    return this;
}

bool AudioSourceChain::isPositionable()
{
    return m_pRoot != nullptr && m_pRoot->isPositionable();
}

juce::PositionableAudioSource* AudioSourceChain::getPositionableAudioSource()
{
    jassert(isPositionable() && m_pPositionableProxy != nullptr);
    return m_pPositionableProxy.get();
}

juce::PositionableAudioSource* AudioSourceChain::getPositionableRootSource()
{
    return m_pRoot != nullptr ? m_pRoot->getPositionableAudioSource() : nullptr;
}

void AudioSourceChain::addEvent(AudioEvent* event)
{
    m_pEventQueue->add(event);
    m_targets.add(event);
    onEventAdded(event);
}

void AudioSourceChain::removeEvent(AudioEvent* event)
{
    // The queue and the target list both drop their references, so this one keeps the event alive
    // through onEventRemoved.
    AudioEventPtr keepAlive(event);
    m_pEventQueue->remove(event);
    m_targets.removeObject(event);
    onEventRemoved(event);
}

void AudioSourceChain::informThatInputChanged(AudioSourceProvider* provider)
{
    int start = 0;
    AudioSourceProvider* input = m_pRoot.get();
    if (provider != nullptr && provider != m_pRoot.get())
    {
        // A provider that is not a chainable stage casts to null and is not found, so the method
        // returns.
        const int index = m_stages.indexOf(dynamic_cast<ChainableAudioSourceProvider*>(provider));
        jassert(index >= 0); // a stage of another chain
        if (index < 0)
            return;
        // Example: with stages A, B and C and provider A, B gets A as input and C gets B.
        start = index + 1;
        input = provider;
    }
    for (int i = start; i < m_stages.size(); ++i)
    {
        auto* stage = m_stages.getObjectPointerUnchecked(i);
        stage->onInputChanged(this, input, input);
        input = stage;
    }
}

int AudioSourceChain::findMarker(int id)
{
    const int index = m_markerIds.indexOf(id);
    if (index >= 0)
        return index;
    // An unknown id gets a new entry with value 0; this grows the arrays, which is why the block
    // counter is created in the constructor.
    m_markerIds.add(id);
    m_markerValues.add(0);
    return m_markerIds.size() - 1;
}

void AudioSourceChain::setMarker(int id, int value)
{
    m_markerValues.set(findMarker(id), value);
}

void AudioSourceChain::incrMarker(int id, int amount)
{
    const int index = findMarker(id);
    m_markerValues.set(index, m_markerValues[index] + amount);
}

int AudioSourceChain::getMarker(int id)
{
    return m_markerValues[findMarker(id)];
}
} // namespace kxoControllableAudio
