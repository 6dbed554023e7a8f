/*
 * Answers the metronome's requests for its next click by walking the stored beat list forward; a
 * request earlier than the last answer rewinds the walk to the first beat.
 */
#include "ryvBEATDemo/BeatTimingProvider.h"

BeatTimingProvider::BeatTimingProvider(const juce::Array<stBeatInfo>* pBeats, int iTimeSignature,
                                       int iFirstDownBeat)
    : m_iTimeSignature(iTimeSignature), m_iFirstDownBeat(iFirstDownBeat)
{
    if (pBeats != nullptr)
        m_aBeats = *pBeats;
}

double BeatTimingProvider::getTimeOfNextEvent(double dTime)
{
    if (dTime < m_iLastTime)
    {
        m_iNextIndex = 0;
        m_iLastTime = -1;
    }

    for (int i = m_iNextIndex; i < m_aBeats.size(); ++i)
    {
        if (m_aBeats.getReference(i).position > dTime)
        {
            m_iLastTime = m_aBeats.getReference(i).position;
            m_iNextIndex = i + 1;
            // With time signature 4 and first downbeat 1, beats 0, 4 and 8 are downbeats, since
            // (0+1) % 4 = 1.
            m_bDownBeat = m_iTimeSignature > 0 && (i + 1) % m_iTimeSignature == m_iFirstDownBeat;
            sendChangeMessage();
            break;
        }
    }
    return m_iLastTime;
}
