#pragma once
// Turns the analysed beat list into click times for the metronome and tells,
// for each beat, whether it is a downbeat.
#include <atomic>

#include <juce_events/juce_events.h>

#include "ControllableAudio/sources/MetronomeAudioSource.h"
#include "ryvBEAT/ryvBEAT_If.h"

/** Each time the metronome asks for its next click, the provider moves to the
    first beat after the given time, remembers whether it is a downbeat and
    sends a change message (delivered later on the message thread).

    A beat i counts as a downbeat when (i + 1) mod time signature equals the
    first downbeat estimate. A time signature of 0 or below (no bar period
    found) flags no beat as a downbeat.

    Threads: getTimeOfNextEvent on the audio thread; isDownBeat from any thread
    (a reader may see a later beat's flag than the one announced). */
class BeatTimingProvider : public kxoControllableAudio::MetronomeTimingProvider,
                           public juce::ChangeBroadcaster
{
public:
    /** Copies @p pBeats (ascending positions; null means no beats). */
    BeatTimingProvider(const juce::Array<stBeatInfo>* pBeats, int iTimeSignature, int iFirstDownBeat);

    /** The position (samples) of the first beat strictly after @p dTime, or the
        position returned last (-1 at first) when there is none. Going back in
        time starts the search again from the first beat. */
    double getTimeOfNextEvent(double dTime) override;
    bool isDownBeat() const noexcept { return m_bDownBeat.load(); }

private:
    juce::Array<stBeatInfo> m_aBeats;
    int m_iNextIndex = 0;
    int m_iLastTime = -1;
    int m_iTimeSignature;
    int m_iFirstDownBeat;
    std::atomic<bool> m_bDownBeat{false};
};
