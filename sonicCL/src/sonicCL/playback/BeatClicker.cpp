/*
 * Builds the playback chain. The streaming file source is the root, a gain stage lowers the music
 * to 0.5, and a metronome clicks at 0.4. The click times come from a BeatTimingProvider holding
 * its own copy of the beat list.
 */
#include "sonicCL/playback/BeatClicker.h"

#include "ControllableAudio/core/SampleEventTimeline.h"

BeatClicker::BeatClicker(const juce::Array<stBeatInfo>* pBeats, int iTimeSignature, int iFirstDownBeat)
    : kxoControllableAudio::AudioSourceChain(new kxoControllableLib::ForwardToFirstStrategy(),
                                             new kxoControllableAudio::SampleEventTimeline()),
      m_pFileSource(new kxoControllableAudio::StreamingFileAudioSource()),
      m_pGain(new kxoControllableAudio::GainAudioSource()),
      m_pTimingProvider(new BeatTimingProvider(pBeats, iTimeSignature, iFirstDownBeat))
{
    // Only a raw pointer to the provider is kept; its lifetime follows the metronome's click
    // event.
    m_pMetronome = new kxoControllableAudio::MetronomeAudioSource(m_pTimingProvider);

    setRootSource(m_pFileSource.get());

    m_pGain->getGain()->getValue()->setFloat(kMusicGain);
    // The gain stage is added without transferring ownership; the reference-counted member keeps
    // it alive.
    addSource(static_cast<juce::AudioSource*>(m_pGain.get()), false);

    m_pMetronome->getClickGain()->getValue()->setFloat(kClickGain);
    addSource(static_cast<kxoControllableAudio::ChainableAudioSourceProvider*>(m_pMetronome.get()));

    // Enables the positionable proxy that playback pulls through getPositionableAudioSource.
    enablePositionableProxy();
}
