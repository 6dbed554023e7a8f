#pragma once
// A chain stage that mixes a short click into the audio at event times.
#include <memory>

#include "ControllableAudio/core/AudioSourceChain.h"

namespace kxoControllableAudio
{
/** Says when the clicks fall. */
class MetronomeTimingProvider
{
public:
    virtual ~MetronomeTimingProvider() = default;
    /** The time of the first click after @p time; a time not later than
        @p time when there is none. */
    virtual double getTimeOfNextEvent(double time) = 0;
};

/** The event that starts a click: when the chain reaches it, it sets the
    metronome's "metronomeClickTrigger" and moves itself to the next click time.
    Owns its timing provider. */
class MetronomeClickEvent : public AbstractAudioEvent, public kxoControllableAPI::ParameterChangeListener
{
public:
    MetronomeClickEvent(MetronomeTimingProvider* timingProvider, kxoControllableAPI::Parameter* clickTrigger);

    /** Moves the event to the provider's next click after its current time. */
    void updateNextClickTime();
    void onTriggered() override;
    void changeListenerCallback(kxoControllableAPI::ParameterPtr parameter) override;
    juce::String getDebugInfo() override;

private:
    std::unique_ptr<MetronomeTimingProvider> m_pTimingProvider;
    kxoControllableLib::BoolShortcutValue m_trigger;
};

/** Mixes a 40-sample click (two periods of a full-scale square wave, scaled by
    "metronomeClickGain") into every channel, starting exactly at each click
    event's sample and continuing across block boundaries. A trigger while a
    click sounds does not restart it.

    Real-time: getNextAudioBlock allocates nothing; the click table is made at
    construction. */
class MetronomeAudioSource : public ChainableAudioSourceProvider,
                             public juce::AudioSource,
                             public kxoControllableLib::BasicControllable
{
public:
    static constexpr int kClickLength = 40;

    explicit MetronomeAudioSource(MetronomeTimingProvider* timingProvider);
    ~MetronomeAudioSource() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool isControllable() override { return true; }
    kxoControllableAPI::Controllable* getControllable() override { return this; }
    void onInputChanged(AudioSourceChain* chain, AudioSourceProvider* oldInput,
                        AudioSourceProvider* newInput) override;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override;

    kxoControllableAPI::ParameterPtr getClickGain() const;

private:
    kxoControllableHandle::BoolParamDefHandle m_clickTrigger;
    kxoControllableHandle::FloatParamDefHandle m_clickGain;
    kxoControllableLib::BoolShortcutValue m_triggerFlag; // reset on the audio thread
    juce::ReferenceCountedObjectPtr<MetronomeClickEvent> m_pClickEvent;
    juce::AudioBuffer<float> m_clickSound{1, kClickLength};
    int m_iClickReadPosition = 0;
};
} // namespace kxoControllableAudio
