#pragma once
// The playback chain: the analysed file, attenuated, with a click on every
// mark of the beat list.
#include "ControllableAudio/core/AudioSourceChain.h"
#include "ControllableAudio/sources/GainAudioSource.h"
#include "ControllableAudio/sources/MetronomeAudioSource.h"
#include "ControllableAudio/sources/StreamingFileAudioSource.h"
#include "ryvBEATDemo/BeatTimingProvider.h"

/** Root: a streaming file source (the caller sets its "audioFileName"); stage
    0: gain 0.5; stage 1: a metronome with click gain 0.4 driven by a
    BeatTimingProvider made from the beat list. Played through
    getPositionableAudioSource. Clicks land on the beat positions in samples of
    the file, whatever the device's rate, because the chain's timeline counts
    samples read from the file.

    Each beat the provider schedules is re-broadcast by this object on the
    message thread, with isDownBeat telling its kind.

    Threads: built and destroyed on the message thread while nothing pulls;
    pulled on the audio thread. One clicker serves one playback run. */
class BeatClicker : public kxoControllableAudio::AudioSourceChain,
                    public juce::ChangeBroadcaster,
                    public juce::ChangeListener
{
public:
    static constexpr float kMusicGain = 0.5f;
    static constexpr float kClickGain = 0.4f;

    /** Copies @p pBeats into its own timing provider. */
    BeatClicker(const juce::Array<stBeatInfo>* pBeats, int iTimeSignature, int iFirstDownBeat);
    ~BeatClicker() override;

    kxoControllableAudio::StreamingFileAudioSourcePtr getFileSource() const { return m_pFileSource; }
    /** Kind of the beat announced last (copied on the message thread). */
    bool isDownBeat() const noexcept { return m_bDownBeat; }

    /** The provider announced a beat: copy its kind and tell our listeners. */
    void changeListenerCallback(juce::ChangeBroadcaster* pSource) override;

private:
    kxoControllableAudio::StreamingFileAudioSourcePtr m_pFileSource;
    juce::ReferenceCountedObjectPtr<kxoControllableAudio::GainAudioSource> m_pGain;
    juce::ReferenceCountedObjectPtr<kxoControllableAudio::MetronomeAudioSource> m_pMetronome;
    BeatTimingProvider* m_pTimingProvider; // owned by the metronome's click event
    bool m_bDownBeat = false;

    JUCE_DECLARE_NON_COPYABLE(BeatClicker)
};

using BeatClickerPtr = juce::ReferenceCountedObjectPtr<BeatClicker>;
