// Beat positions of engine version 4: the dynamic program that finds the beat sequence with the
// most onset strength at its beats while its intervals stay close to the local beat period.
// Score of a beat at frame t: C(t) = o(t) + max over earlier beats s of
//   C(s) - tightness x log((t - s) / P(t))^2,   P(t)/2 <= t - s <= 2 P(t);
// the sequence is read back from the best score within the last period. The tightness trades
// following the onsets (small) against keeping the period (large); it was chosen by measurement
// (see ryvBEAT4.h).
//
// Storage: a back pointer per frame, and the scores only as far back as a beat can look (two
// local periods), in a ring sized for the longest period reserved.
//
// Allocation: Prepare and ReserveForPeriod allocate; Track allocates nothing.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

class CBeatDynamicProgram
{
public:
    static constexpr float kfDefaultTightness = 300.F;

    // Room for iMaxFrames frames and local periods up to fLongestPeriod frames (by default any);
    // false when the buffers cannot be allocated.
    bool Prepare(int iMaxFrames, float fLongestPeriod = std::numeric_limits<float>::infinity());
    // Room for local periods up to fLongestPeriod frames (the room only grows); false when it
    // cannot be allocated, and the room is then unchanged.
    bool ReserveForPeriod(float fLongestPeriod);

    // pfOnset: onset strength (scaled to unit spread), pfPeriod: local beat period in frames,
    // both iNumOfFrames long. Writes the beat frames in ascending order to piBeats (at most
    // iMaxBeats, the last ones) and returns how many there are (0 without a usable period, or
    // with a period longer than the room reserved).
    int Track(const float* pfOnset, const float* pfPeriod, int iNumOfFrames, float fTightness, int* piBeats,
              int iMaxBeats)
    {
        return TrackWith(
            pfOnset, [pfPeriod](int t) { return pfPeriod[t]; }, iNumOfFrames, fTightness, piBeats, iMaxBeats);
    }
    // The same with the local period of frame t from periodAt(t), so that it needs no array.
    template <class PeriodAt>
    int TrackWith(const float* pfOnset, const PeriodAt& periodAt, int iNumOfFrames, float fTightness,
                  int* piBeats, int iMaxBeats);

private:
    bool SizeRing();

    int m_iMaxFrames = 0;
    float m_fLongestPeriod = 0.F;
    std::vector<float> m_afScore; // the score of frame t at t & (size - 1); the size is a power of two
    std::vector<int> m_aiBack;
};

template <class PeriodAt>
int CBeatDynamicProgram::TrackWith(const float* pfOnset, const PeriodAt& periodAt, int iNumOfFrames,
                                   float fTightness, int* piBeats, int iMaxBeats)
{
    const int iFrames = std::min(iNumOfFrames, static_cast<int>(m_aiBack.size()));
    if (iFrames <= 0 || iMaxBeats <= 0 || m_afScore.empty())
        return 0;
    // A score is read at most lround(2 P) frames after it was written (and within one period of
    // the end), so the ring must be longer than that.
    const int iRing = static_cast<int>(m_afScore.size()), iMask = iRing - 1;
    if (iRing < iFrames)
    {
        for (int t = 0; t < iFrames; ++t)
        {
            const float fPeriod = periodAt(t);
            if (fPeriod >= 1.F && std::lround(2.F * fPeriod) >= iRing)
                return 0;
        }
        if (std::ceil(std::max(1.F, periodAt(iFrames - 1))) > static_cast<float>(iRing))
            return 0;
    }
    for (int t = 0; t < iFrames; ++t)
    {
        const float fPeriod = periodAt(t);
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
                const float fValue = m_afScore[static_cast<size_t>(s & iMask)] - fTightness * fLog * fLog;
                if (iFrom < 0 || fValue > fBest)
                {
                    fBest = fValue;
                    iFrom = s;
                }
            }
        }
        m_afScore[static_cast<size_t>(t & iMask)] = pfOnset[t] + (iFrom >= 0 ? fBest : 0.F);
        m_aiBack[static_cast<size_t>(t)] = iFrom;
    }

    // The last beat: the best score within one period of the end.
    const float fLastPeriod = std::max(1.F, periodAt(iFrames - 1));
    const int iSearch = std::max(0, iFrames - static_cast<int>(std::ceil(fLastPeriod)));
    int iBeat = iSearch;
    for (int t = iSearch; t < iFrames; ++t)
        if (m_afScore[static_cast<size_t>(t & iMask)] > m_afScore[static_cast<size_t>(iBeat & iMask)])
            iBeat = t;

    int iCount = 0;
    for (int t = iBeat; t >= 0 && iCount < iMaxBeats; t = m_aiBack[static_cast<size_t>(t)])
        piBeats[iCount++] = t;
    std::reverse(piBeats, piBeats + iCount);
    return iCount;
}
