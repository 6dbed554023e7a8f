#pragma once
// Turns the analysed beat list into click times for the metronome and tells,
// for each beat, whether it is a downbeat.
#include <atomic>
#include <cstdint>

#include "ControllableAudio/sources/MetronomeAudioSource.h"
#include "ryvBEAT/ryvBEAT_If.h"

/** Each time the metronome asks for its next click, the provider moves to the
    first beat after the given time and remembers whether it is a downbeat.
    The metronome asks at the moment a click sounds, with that click's time;
    the provider then publishes the beat that has just sounded (a running
    count and its kind) through one atomic, which the message thread polls.
    Nothing is posted, locked or allocated on the audio thread.

    A beat i counts as a downbeat when (i + 1) mod time signature equals the
    first downbeat estimate. A time signature of 0 or below (no bar period
    found) flags no beat as a downbeat.

    A second preparation of the metronome in the middle of a run also asks at
    the time of the scheduled beat; that beat is then published when it is
    scheduled rather than when it sounds (a device restart, nothing more).

    Threads: getTimeOfNextEvent on the audio thread; isDownBeat and
    getLastSoundedBeat from any thread. */
class BeatTimingProvider : public kxoControllableAudio::MetronomeTimingProvider
{
public:
    /** The last beat whose click has sounded. */
    struct SoundedBeat
    {
        uint32_t uCount = 0; // beats sounded so far (wraps); 0 before the first
        bool bDownBeat = false;
    };

    /** Copies @p pBeats (ascending positions; null means no beats). */
    BeatTimingProvider(const juce::Array<stBeatInfo>* pBeats, int iTimeSignature, int iFirstDownBeat);

    /** The position (samples) of the first beat strictly after @p dTime, or the
        position returned last (-1 at first) when there is none. Reaching the
        position returned last publishes that beat as sounded. Going back in
        time starts the search again from the first beat. */
    double getTimeOfNextEvent(double dTime) override;
    /** Kind of the beat scheduled last. */
    bool isDownBeat() const noexcept { return m_bDownBeat.load(); }
    SoundedBeat getLastSoundedBeat() const noexcept;

private:
    void publishScheduledBeat();

    juce::Array<stBeatInfo> m_aBeats;
    int m_iNextIndex = 0;
    int m_iLastTime = -1;
    int m_iTimeSignature;
    int m_iFirstDownBeat;
    std::atomic<bool> m_bDownBeat{false};
    bool m_bScheduledUnsounded = false; // the beat at m_iLastTime has not sounded yet
    // Count in the upper bits, kind in bit 0: one atomic, so a reader never
    // pairs one beat's count with another beat's kind.
    std::atomic<uint64_t> m_uSounded{0};
};
