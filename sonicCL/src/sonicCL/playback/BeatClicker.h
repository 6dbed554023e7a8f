#pragma once
// The playback chain: the analysed file, attenuated, with a click on every
// mark of the beat list.
#include "ControllableAudio/core/AudioSourceChain.h"
#include "ControllableAudio/sources/GainAudioSource.h"
#include "ControllableAudio/sources/MetronomeAudioSource.h"
#include "ControllableAudio/sources/StreamingFileAudioSource.h"
#include "sonicCL/playback/BeatTimingProvider.h"

/** Root: a streaming file source (the caller sets its "audioFileName"); stage
    0: gain 0.5; stage 1: a metronome with click gain 0.4 driven by a
    BeatTimingProvider made from the beat list. Played through
    getPositionableAudioSource. Clicks land on the beat positions in samples of
    the file, whatever the device's rate, because the chain's timeline counts
    samples read from the file.

    The beat whose click has just sounded is published by the provider through
    an atomic; getLastSoundedBeat reads it from any thread (the indicator polls
    it on the message thread).

    Threads: built and destroyed on the message thread while nothing pulls;
    pulled on the audio thread. One clicker serves one playback run. */
class BeatClicker : public kxoControllableAudio::AudioSourceChain
{
public:
    static constexpr float kMusicGain = 0.5f;
    static constexpr float kClickGain = 0.4f;

    /** Copies @p pBeats into its own timing provider. */
    BeatClicker(const juce::Array<stBeatInfo>* pBeats, int iTimeSignature, int iFirstDownBeat);
    ~BeatClicker() override = default;

    kxoControllableAudio::StreamingFileAudioSourcePtr getFileSource() const { return m_pFileSource; }
    /** The beat whose click sounded last (count 0 before the first). */
    BeatTimingProvider::SoundedBeat getLastSoundedBeat() const noexcept
    {
        return m_pTimingProvider->getLastSoundedBeat();
    }
    /** Kind of the beat whose click sounded last. */
    bool isDownBeat() const noexcept { return getLastSoundedBeat().bDownBeat; }

private:
    kxoControllableAudio::StreamingFileAudioSourcePtr m_pFileSource;
    juce::ReferenceCountedObjectPtr<kxoControllableAudio::GainAudioSource> m_pGain;
    juce::ReferenceCountedObjectPtr<kxoControllableAudio::MetronomeAudioSource> m_pMetronome;
    BeatTimingProvider* m_pTimingProvider; // owned by the metronome's click event

    JUCE_DECLARE_NON_COPYABLE(BeatClicker)
};

using BeatClickerPtr = juce::ReferenceCountedObjectPtr<BeatClicker>;
