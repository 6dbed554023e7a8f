/*
 * Schedules clicks from a copied beat list. Each getTimeOfNextEvent call first publishes the
 * previously scheduled beat as sounded. It then moves to the first beat after the given time and
 * records whether that beat is a downbeat. Sounded beats are packed into one atomic, and
 * getLastSoundedBeat unpacks it.
 */
#include "sonicCL/playback/BeatTimingProvider.h"

BeatTimingProvider::BeatTimingProvider(const juce::Array<stBeatInfo>* pBeats, int iTimeSignature,
                                       int iFirstDownBeat)
    : m_iTimeSignature(iTimeSignature), m_iFirstDownBeat(iFirstDownBeat)
{
    if (pBeats != nullptr)
        m_aBeats = *pBeats;
}

double BeatTimingProvider::getTimeOfNextEvent(double dTime)
{
    // A time earlier than the last scheduled one (a seek back or restart) resets the search and
    // drops the unsounded beat without publishing it.
    if (dTime < m_iLastTime)
    {
        m_iNextIndex = 0;
        m_iLastTime = -1;
        m_bScheduledUnsounded = false;
    }
    else if (m_bScheduledUnsounded)
    {
        publishScheduledBeat();
    }

    // The search resumes at m_iNextIndex and skips beats at or before dTime. If no later beat
    // exists, m_iLastTime is returned unchanged.
    for (int i = m_iNextIndex; i < m_aBeats.size(); ++i)
    {
        if (m_aBeats.getReference(i).position > dTime)
        {
            m_iLastTime = m_aBeats.getReference(i).position;
            m_iNextIndex = i + 1;
            // With time signature 8 and first downbeat 3, beats i = 2 and i = 10 are downbeats,
            // since 3 % 8 and 11 % 8 both equal 3.
            m_bDownBeat = m_iTimeSignature > 0 && (i + 1) % m_iTimeSignature == m_iFirstDownBeat;
            m_bScheduledUnsounded = true;
            break;
        }
    }
    return m_iLastTime;
}

void BeatTimingProvider::publishScheduledBeat()
{
    m_bScheduledUnsounded = false;
    // Only this (audio) thread writes, so a plain load and store suffice.
    const uint64_t uCount = (m_uSounded.load(std::memory_order_relaxed) >> 1) + 1;
    // The count is shifted up and the kind goes into bit 0: the fifth beat, a downbeat, is stored
    // as 11.
    m_uSounded.store((uCount << 1) | (m_bDownBeat.load() ? 1u : 0u), std::memory_order_release);
}

BeatTimingProvider::SoundedBeat BeatTimingProvider::getLastSoundedBeat() const noexcept
{
    const uint64_t uValue = m_uSounded.load(std::memory_order_acquire);
    // The count is truncated to 32 bits, so it wraps even though the atomic holds more.
    return {static_cast<uint32_t>(uValue >> 1), (uValue & 1u) != 0};
}
