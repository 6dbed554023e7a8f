#include "ryvBEAT/BeatDynamicProgram.h"

#include <algorithm>
#include <cmath>
#include <new>

bool CBeatDynamicProgram::Prepare(int iMaxFrames)
{
    try
    {
        m_afScore.resize(static_cast<size_t>(std::max(1, iMaxFrames)));
        m_aiBack.resize(m_afScore.size());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

int CBeatDynamicProgram::Track(const float* pfOnset, const float* pfPeriod, int iNumOfFrames,
                               float fTightness, int* piBeats, int iMaxBeats)
{
    const int iFrames = std::min(iNumOfFrames, static_cast<int>(m_afScore.size()));
    if (iFrames <= 0 || iMaxBeats <= 0)
        return 0;
    for (int t = 0; t < iFrames; ++t)
    {
        const float fPeriod = pfPeriod[t];
        float fBest = 0.F;
        int iFrom = -1;
        if (fPeriod >= 1.F)
        {
            const int iFirst = std::max(0, t - static_cast<int>(std::lround(2.F * fPeriod)));
            const int iLast = t - std::max(1, static_cast<int>(std::lround(.5F * fPeriod)));
            const float fInvPeriod = 1.F / fPeriod;
            for (int s = iFirst; s <= iLast; ++s)
            {
                const float fLog = std::log(static_cast<float>(t - s) * fInvPeriod);
                const float fValue = m_afScore[static_cast<size_t>(s)] - fTightness * fLog * fLog;
                if (iFrom < 0 || fValue > fBest)
                {
                    fBest = fValue;
                    iFrom = s;
                }
            }
        }
        m_afScore[static_cast<size_t>(t)] = pfOnset[t] + (iFrom >= 0 ? fBest : 0.F);
        m_aiBack[static_cast<size_t>(t)] = iFrom;
    }

    // The last beat: the best score within one period of the end.
    const float fLastPeriod = std::max(1.F, pfPeriod[iFrames - 1]);
    const int iSearch = std::max(0, iFrames - static_cast<int>(std::ceil(fLastPeriod)));
    int iBeat = iSearch;
    for (int t = iSearch; t < iFrames; ++t)
        if (m_afScore[static_cast<size_t>(t)] > m_afScore[static_cast<size_t>(iBeat)])
            iBeat = t;

    int iCount = 0;
    for (int t = iBeat; t >= 0 && iCount < iMaxBeats; t = m_aiBack[static_cast<size_t>(t)])
        piBeats[iCount++] = t;
    std::reverse(piBeats, piBeats + iCount);
    return iCount;
}
