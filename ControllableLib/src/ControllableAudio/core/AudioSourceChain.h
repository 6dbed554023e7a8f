#pragma once
// A chain of audio sources: one root stage that produces samples and chained
// stages that process them in place, pulled as one audio source.
#include "ControllableAudio/core/AudioEventQueue.h"
#include "ControllableAudio/core/ChainableAudioSourceProvider.h"

namespace kxoControllableAudio
{
/** The chain cuts every block at the sample positions of its scheduled events
    so that each event takes effect exactly at its sample, and exposes the
    parameters of all its stages as one controllable (with the forward-to-first
    strategy, a name several stages define belongs to the first of them).

    Build order, on the message thread while nothing pulls: construct, then
    setRootSource, addSource for each stage, and optionally
    enablePositionableProxy. Then prepareToPlay, getNextAudioBlock per block and
    releaseResources on the thread that pulls audio; may repeat.

    Real-time: getNextAudioBlock allocates nothing and takes only the event
    queue's lock (and whatever its stages take). */
class AudioSourceChain : public juce::AudioSource,
                         public AudioSourceProvider,
                         public kxoControllableLib::TargetProvider
{
public:
    class PositionableProxy;

    /** @p timeline may be null: the event queue then counts samples. */
    AudioSourceChain(kxoControllableLib::ForwardingStrategy* strategy,
                     AudioEventTimeline* timeline = nullptr);
    ~AudioSourceChain() override;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

    /** Creates the seekable front (after the stages are in place). */
    virtual void enablePositionableProxy();
    /** Wraps a plain source (not a provider) in an AudioSourceProviderAdapter. */
    virtual void setRootSource(juce::AudioSource* source, bool owned);
    virtual void setRootSource(AudioSourceProvider* provider);
    /** Wraps a plain source (not a provider) in a ChainableAudioSourceProviderAdapter. */
    virtual void addSource(juce::AudioSource* source, bool owned);
    virtual void addSource(ChainableAudioSourceProvider* provider);
    /** The positionable proxy when enabled, else the chain itself. */
    juce::AudioSource* getAudioSource() override;
    bool isControllable() override { return m_pControllable != nullptr; }
    kxoControllableAPI::Controllable* getControllable() override { return m_pControllable.get(); }
    bool isPositionable() override;
    juce::PositionableAudioSource* getPositionableAudioSource() override;
    /** The stages' controllables in chain order (message thread: copies the array). */
    juce::ReferenceCountedArray<kxoControllableAPI::Controllable> getTargets() override { return m_targets; }
    virtual void readSamplesAndIncreaseTime(juce::AudioSource* source,
                                            const juce::AudioSourceChannelInfo& work, int numSamples);
    virtual void triggerEvent(AudioEvent* event, juce::AudioSource* source);
    /** Replaces the event queue and the controllable. */
    virtual void initialize(kxoControllableLib::ForwardingStrategy* strategy, AudioEventTimeline* timeline);
    virtual void onEventAdded(AudioEvent*) {}
    virtual void onEventRemoved(AudioEvent*) {}
    virtual void onAfterSamplesRead(int) {}

    AudioSourceProvider* getRoot() const noexcept { return m_pRoot.get(); }
    int getNumStages() const noexcept { return m_stages.size(); }
    ChainableAudioSourceProvider* getStage(int index) const noexcept { return m_stages[index].get(); }
    juce::PositionableAudioSource* getPositionableRootSource();
    AudioEventQueue* getEventQueue() const noexcept { return m_pEventQueue.get(); }
    double getSampleRate() const noexcept { return m_dSampleRate; }

    /** Adds @p event to the queue and its parameters to the chain's targets. */
    void addEvent(AudioEvent* event);
    void removeEvent(AudioEvent* event);
    /** Tells every stage after @p provider (all stages for null or the root)
        that its input changed. */
    void informThatInputChanged(AudioSourceProvider* provider);

    /** Named sample counters; marker 100 counts the samples of the current block. */
    void setMarker(int id, int value);
    void incrMarker(int id, int amount);
    int getMarker(int id);

private:
    int findMarker(int id);

    AudioSourceProviderPtr m_pRoot;
    juce::ReferenceCountedArray<ChainableAudioSourceProvider> m_stages;
    AudioEventQueuePtr m_pEventQueue;
    juce::ReferenceCountedObjectPtr<kxoControllableLib::DispatchingControllable> m_pControllable;
    juce::ReferenceCountedArray<kxoControllableAPI::Controllable> m_targets;
    double m_dSampleRate = 0.0;
    juce::Array<int> m_markerIds;
    juce::Array<int> m_markerValues;
    juce::ReferenceCountedObjectPtr<PositionableProxy> m_pPositionableProxy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioSourceChain)
};

using AudioSourceChainPtr = juce::ReferenceCountedObjectPtr<AudioSourceChain>;
} // namespace kxoControllableAudio

#include "ControllableAudio/core/AudioSourceChainPositionableProxy.h"
