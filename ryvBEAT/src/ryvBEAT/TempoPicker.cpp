#include "ryvBEAT/TempoPicker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The comb weights of the first four multiples of a period: the bar-level repetitions support a
// beat period without outvoting the beat itself.
const float kafCombWeight[] = {1.F, .5F, 1.F / 3.F, .25F};
const int kiNumOfMultiples = 4;
// The local windows read fewer: a window holds a few bars, and a fourth multiple of a lag near
// the end of a long ramp can fall on three beats of its start (measured, see ryvBEAT4.h).
const int kiMaxLocalMultiples = 3;

// Comb salience of iLag: its first iMultiples multiples weighted, each the best value within half
// its number of frames (repetitions of a played beat spread), none beyond iMaxLag.
template <class ValueAt>
float CombSalience(int iLag, int iMultiples, int iMaxLag, const ValueAt& valueAt)
{
    float fSum = 0.F;
    for (int k = 1; k <= iMultiples; ++k)
    {
        const int iCentre = k * iLag, iSpread = k / 2;
        if (iCentre - iSpread > iMaxLag)
            break;
        float fBestOfMultiple = 0.F;
        for (int j = iCentre - iSpread; j <= std::min(iMaxLag, iCentre + iSpread); ++j)
            fBestOfMultiple = std::max(fBestOfMultiple, valueAt(j));
        fSum += kafCombWeight[k - 1] * fBestOfMultiple;
    }
    return fSum;
}

float ParabolicOffset(float fLeft, float fCentre, float fRight)
{
    const float fDenominator = fLeft - 2.F * fCentre + fRight;
    if (!(fDenominator < 0.F))
        return 0.F;
    return std::max(-.5F, std::min(.5F, .5F * (fLeft - fRight) / fDenominator));
}
} // namespace

bool CTempoPicker::Prepare(int iMaxFrames, float fFrameRate)
{
    m_fFrameRate = fFrameRate;
    m_iMaxFrames = std::max(1, iMaxFrames);
    const int iLongest = static_cast<int>(std::ceil(60.F * fFrameRate / kfMinBpm));
    const int iMaxWindows =
        2 + static_cast<int>(static_cast<float>(m_iMaxFrames) / (kfLocalHopS * fFrameRate));
    // A back pointer is one byte; the states are far fewer at any frame rate near 100 per second
    // (the local search spans .7 of a period below 375 frames).
    m_iMaxStates = std::min(static_cast<int>(kfLocalHigh * static_cast<float>(iLongest)) + 2,
                            static_cast<int>(std::numeric_limits<std::uint8_t>::max()) + 1);
    try
    {
        m_afAcf.resize(static_cast<size_t>((kiNumOfMultiples + 1) * iLongest + 2));
        m_afPathScore.resize(2 * static_cast<size_t>(m_iMaxStates));
        m_aucBackPointer.resize(static_cast<size_t>(iMaxWindows) * static_cast<size_t>(m_iMaxStates));
        m_afPathPeriod.resize(static_cast<size_t>(iMaxWindows));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// Each lag's sum is one chain of dependent additions in a fixed order. Eight lags side by side
// (four pairs of doubles) keep the adders busy: every lag gets the same products added in the
// same order as on its own.
void CTempoPicker::Autocorrelate(const float* pfOnset, float fMean, int iBegin, int iEnd, int iMaxLag,
                                 float* pfAcf)
{
    const auto finish = [&](int iLag, double dSum)
    {
        const int iCount = iEnd - iBegin - iLag;
        pfAcf[iLag] = iCount > 0 ? static_cast<float>(dSum / iCount) : 0.F;
    };
    int iLag = 0;
#if defined(__SSE2__)
    const __m128 v4Mean = _mm_set1_ps(fMean);
    for (; iLag + 8 <= iMaxLag + 1; iLag += 8)
    {
        __m128d av2Sum[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
        // Up to here every one of the eight lags has its partner sample.
        const int iCommonEnd = iEnd - (iLag + 7);
        int t = iBegin;
        for (; t < iCommonEnd; ++t)
        {
            const __m128d v2Lead = _mm_set1_pd(static_cast<double>(pfOnset[t] - fMean));
            const __m128 v4Low = _mm_sub_ps(_mm_loadu_ps(pfOnset + t + iLag), v4Mean);
            const __m128 v4High = _mm_sub_ps(_mm_loadu_ps(pfOnset + t + iLag + 4), v4Mean);
            av2Sum[0] = _mm_add_pd(av2Sum[0], _mm_mul_pd(v2Lead, _mm_cvtps_pd(v4Low)));
            av2Sum[1] = _mm_add_pd(av2Sum[1], _mm_mul_pd(v2Lead, _mm_cvtps_pd(_mm_movehl_ps(v4Low, v4Low))));
            av2Sum[2] = _mm_add_pd(av2Sum[2], _mm_mul_pd(v2Lead, _mm_cvtps_pd(v4High)));
            av2Sum[3] =
                _mm_add_pd(av2Sum[3], _mm_mul_pd(v2Lead, _mm_cvtps_pd(_mm_movehl_ps(v4High, v4High))));
        }
        alignas(16) double adSum[8];
        for (int k = 0; k < 4; ++k)
            _mm_store_pd(adSum + 2 * k, av2Sum[k]);
        // The shorter lags go on a few samples further.
        for (int j = 0; j < 8; ++j)
        {
            double dSum = adSum[j];
            for (int u = t; u < iEnd - (iLag + j); ++u)
                dSum += static_cast<double>(pfOnset[u] - fMean) * (pfOnset[u + iLag + j] - fMean);
            finish(iLag + j, dSum);
        }
    }
#endif
    for (; iLag <= iMaxLag; ++iLag)
    {
        double dSum = 0.;
        for (int t = iBegin; t < iEnd - iLag; ++t)
            dSum += static_cast<double>(pfOnset[t] - fMean) * (pfOnset[t + iLag] - fMean);
        finish(iLag, dSum);
    }
}

float CTempoPicker::MeanOf(const float* pfOnset, int iNumOfFrames)
{
    double dMean = 0.;
    for (int t = 0; t < iNumOfFrames; ++t)
        dMean += pfOnset[t];
    dMean /= iNumOfFrames;
    return static_cast<float>(dMean);
}

float CTempoPicker::Prior(float fPeriod) const
{
    const float fBpm = 60.F * m_fFrameRate / fPeriod;
    const float fOctaves = std::log2(fBpm / kfPriorCentreBpm) / kfPriorOctaves;
    return std::exp(-.5F * fOctaves * fOctaves);
}

int CTempoPicker::BestCandidate(int iMinLag, int iMaxCandidate, int iMaxLag) const
{
    const std::vector<float>& afAcf = m_afAcf;
    float fPeak = 0.F;
    for (int iLag = iMinLag; iLag <= iMaxLag; ++iLag)
        fPeak = std::max(fPeak, afAcf[static_cast<size_t>(iLag)]);
    if (!(fPeak > 0.F))
        return 0;
    const float fFloor = kfFloorShare * fPeak;
    // Floor in a copy-free way: values under the floor count as nothing in the salience.
    auto floored = [&](int iLag)
    {
        const float f = afAcf[static_cast<size_t>(iLag)];
        return f > fFloor ? f : 0.F;
    };
    int iBest = 0;
    float fBestScore = 0.F;
    for (int iLag = iMinLag; iLag <= iMaxCandidate; ++iLag)
    {
        // A candidate must be a local peak of its own autocorrelation.
        if (floored(iLag) <= 0.F || afAcf[static_cast<size_t>(iLag)] < afAcf[static_cast<size_t>(iLag - 1)] ||
            afAcf[static_cast<size_t>(iLag)] < afAcf[static_cast<size_t>(iLag + 1)])
            continue;
        const float fScore =
            CombSalience(iLag, kiNumOfMultiples, iMaxLag, floored) * Prior(static_cast<float>(iLag));
        if (fScore > fBestScore)
        {
            fBestScore = fScore;
            iBest = iLag;
        }
    }
    return iBest;
}

float CTempoPicker::PeriodOfWindows(const float* pfOnset, int iFrames, float fMean, int iMinLag,
                                    int iMaxCandidate)
{
    const int iWindow = static_cast<int>(kfLocalWindowS * m_fFrameRate);
    const int iHop = iWindow / 2;
    const int iMaxLag = std::min(iWindow / 2, static_cast<int>(m_afAcf.size()) - 2);
    const int iLastCandidate = std::min(iMaxCandidate, iMaxLag - 1);
    if (iFrames < 2 * iWindow || iMinLag > iLastCandidate)
        return 0.F;
    // Each window's best period where it repeats clearly (0 elsewhere), in m_afPathPeriod.
    std::vector<float>& afPeriod = m_afPathPeriod;
    int iNumOfWindows = 0;
    for (int iBegin = 0; iBegin + iWindow <= iFrames && static_cast<size_t>(iNumOfWindows) < afPeriod.size();
         iBegin += iHop, ++iNumOfWindows)
    {
        std::fill(m_afAcf.begin(), m_afAcf.begin() + iMaxLag + 2, 0.F);
        Autocorrelate(pfOnset, fMean, iBegin, iBegin + iWindow, iMaxLag, m_afAcf.data());
        const int iBest = BestCandidate(iMinLag, iLastCandidate, iMaxLag);
        const bool bClear = iBest > 0 && m_afAcf[static_cast<size_t>(iBest)] >= kfMinPeriodicity * m_afAcf[0];
        afPeriod[static_cast<size_t>(iNumOfWindows)] = bClear ? static_cast<float>(iBest) : 0.F;
    }
    // A window is steady when a neighbour repeats at nearly its period: noise peaks at a clear
    // period now and then, but not at the same one twice running.
    auto near = [](float fA, float fB)
    { return fA > 0.F && fB > 0.F && std::fabs(std::log(fA / fB)) <= kfSteadyLogRatio; };
    auto steady = [&](int w)
    {
        const float f = afPeriod[static_cast<size_t>(w)];
        return (w > 0 && near(f, afPeriod[static_cast<size_t>(w) - 1])) ||
               (w + 1 < iNumOfWindows && near(f, afPeriod[static_cast<size_t>(w) + 1]));
    };
    int iNumOfSteady = 0;
    for (int w = 0; w < iNumOfWindows; ++w)
        iNumOfSteady += steady(w) ? 1 : 0;
    if (2 * iNumOfSteady <= iNumOfWindows)
        return 0.F;
    // The period the most steady windows share (the first of equals): on a ramp, its start.
    float fPeriod = 0.F;
    int iMostVotes = 0;
    for (int w = 0; w < iNumOfWindows; ++w)
    {
        if (!steady(w))
            continue;
        int iVotes = 0;
        for (int v = 0; v < iNumOfWindows; ++v)
            iVotes +=
                steady(v) && near(afPeriod[static_cast<size_t>(w)], afPeriod[static_cast<size_t>(v)]) ? 1 : 0;
        if (iVotes > iMostVotes)
        {
            iMostVotes = iVotes;
            fPeriod = afPeriod[static_cast<size_t>(w)];
        }
    }
    return fPeriod;
}

float CTempoPicker::PickPeriod(const float* pfOnset, int iNumOfFrames, float fHintBpm)
{
    const int iFrames = std::min(iNumOfFrames, m_iMaxFrames);
    if (iFrames < 4)
        return 0.F;
    const float fMean = MeanOf(pfOnset, iFrames);

    float fShortest = 60.F * m_fFrameRate / kfMaxBpm, fLongest = 60.F * m_fFrameRate / kfMinBpm;
    if (fHintBpm > 0.F)
    {
        fShortest = std::max(fShortest, 60.F * m_fFrameRate / (fHintBpm * kfHintRange));
        fLongest = std::min(fLongest, 60.F * m_fFrameRate * kfHintRange / fHintBpm);
    }
    const int iMaxLag = std::min(static_cast<int>(m_afAcf.size()) - 1, iFrames - 2);
    const int iMinLag = std::max(2, static_cast<int>(std::ceil(fShortest)));
    const int iMaxCandidate = std::min(iMaxLag - 1, static_cast<int>(fLongest));
    if (iMinLag > iMaxCandidate)
        return 0.F;

    std::fill(m_afAcf.begin(), m_afAcf.end(), 0.F);
    Autocorrelate(pfOnset, fMean, 0, iFrames, iMaxLag, m_afAcf.data());
    const int iBest = BestCandidate(iMinLag, iMaxCandidate, iMaxLag);
    // Noise has peaks too, but they are tiny against the onset function's own energy; music
    // repeats a good part of it at the beat. Music whose tempo moves far repeats less at any one
    // period of the whole signal, but clearly and steadily in every few seconds of it.
    const float fShare =
        iBest > 0 && m_afAcf[0] > 0.F ? m_afAcf[static_cast<size_t>(iBest)] / m_afAcf[0] : 0.F;
    if (fShare < kfMinPeriodicity)
        return fShare >= kfMinMovingPeriodicity
                   ? PeriodOfWindows(pfOnset, iFrames, fMean, iMinLag, iMaxCandidate)
                   : 0.F;
    const std::vector<float>& afAcf = m_afAcf;

    // Refine on the highest multiple that lies within the autocorrelation: its peak position
    // divided by the multiple is the period with that much less rounding error.
    int iMultiple = 1;
    for (int k = kiNumOfMultiples; k > 1; --k)
        if (k * iBest + k / 2 + 1 < iMaxLag)
        {
            iMultiple = k;
            break;
        }
    int iPeak = iMultiple * iBest;
    for (int j = iPeak - iMultiple / 2; j <= iPeak + iMultiple / 2; ++j)
        if (afAcf[static_cast<size_t>(j)] > afAcf[static_cast<size_t>(iPeak)])
            iPeak = j;
    const float fOffset =
        ParabolicOffset(afAcf[static_cast<size_t>(iPeak - 1)], afAcf[static_cast<size_t>(iPeak)],
                        afAcf[static_cast<size_t>(iPeak + 1)]);
    return (static_cast<float>(iPeak) + fOffset) / static_cast<float>(iMultiple);
}

int CTempoPicker::LocalMultiples(int iMaxLag, int iWindow) const
{
    int iMultiples = 2;
    while (iMultiples < kiMaxLocalMultiples)
    {
        const int iNext = iMultiples + 1;
        const int iLongestLag = iNext * iMaxLag + iNext / 2;
        if (2 * iLongestLag > iWindow || iLongestLag >= static_cast<int>(m_afAcf.size()))
            break;
        iMultiples = iNext;
    }
    return iMultiples;
}

void CTempoPicker::TrackLocalPeriod(const float* pfOnset, int iNumOfFrames, float fPeriod, float fStepCost,
                                    float* pfPeriod)
{
    TrackLocalPath(pfOnset, iNumOfFrames, fPeriod, fStepCost);
    for (int t = 0; t < m_iPathFrames; ++t)
        pfPeriod[t] = LocalPeriodAt(t);
}

void CTempoPicker::TrackLocalPath(const float* pfOnset, int iNumOfFrames, float fPeriod, float fStepCost)
{
    const int iFrames = std::min(iNumOfFrames, m_iMaxFrames);
    m_iPathFrames = std::max(0, iFrames);
    m_iPathWindows = 0;
    m_fPathFallback = fPeriod;
    if (iFrames <= 0)
        return;
    const int iWindow = static_cast<int>(kfLocalWindowS * m_fFrameRate);
    const int iHop = std::max(1, static_cast<int>(kfLocalHopS * m_fFrameRate));
    const int iMinLag = std::max(2, static_cast<int>(std::floor(kfLocalLow * fPeriod)));
    const int iMaxLag = static_cast<int>(std::ceil(kfLocalHigh * fPeriod));
    const int iNumOfStates = iMaxLag - iMinLag + 1;
    const int iNumOfWindows = iFrames <= iWindow ? 1 : 1 + (iFrames - iWindow) / iHop;
    if (!(fPeriod > 0.F) || iNumOfStates <= 1 || iNumOfStates > m_iMaxStates ||
        2 * iMaxLag + 1 >= static_cast<int>(m_afAcf.size()) ||
        static_cast<size_t>(iNumOfWindows) > m_afPathPeriod.size() ||
        2 * iMaxLag >= std::min(iWindow, iFrames))
        return;
    const float fMean = MeanOf(pfOnset, iFrames);
    const int iMultiples = LocalMultiples(iMaxLag, std::min(iWindow, iFrames));
    const int iAcfLags = iMultiples * iMaxLag + iMultiples / 2;

    // Viterbi through the windows: each window's emission (the comb salience of each lag, scaled
    // to a best of 1) plus the best path score ending in the window before.
    for (int w = 0; w < iNumOfWindows; ++w)
    {
        float* pfScore =
            m_afPathScore.data() + static_cast<size_t>(w % 2) * static_cast<size_t>(m_iMaxStates);
        const int iBegin = w * iHop;
        const int iEnd = std::min(iFrames, iBegin + iWindow);
        Autocorrelate(pfOnset, fMean, iBegin, iEnd, iAcfLags, m_afAcf.data());
        float fMax = 0.F;
        for (int s = 0; s < iNumOfStates; ++s)
        {
            const float fValue = CombSalience(iMinLag + s, iMultiples, iAcfLags,
                                              [this](int j) { return m_afAcf[static_cast<size_t>(j)]; });
            pfScore[s] = fValue;
            fMax = std::max(fMax, fValue);
        }
        for (int s = 0; s < iNumOfStates; ++s)
            pfScore[s] = fMax > 0.F ? pfScore[s] / fMax : 0.F;
        if (w == 0)
            continue;

        const float* pfPrevious =
            m_afPathScore.data() + static_cast<size_t>((w + 1) % 2) * static_cast<size_t>(m_iMaxStates);
        std::uint8_t* pucBack =
            m_aucBackPointer.data() + static_cast<size_t>(w) * static_cast<size_t>(iNumOfStates);
        for (int s = 0; s < iNumOfStates; ++s)
        {
            float fBest = -1e30F;
            int iFrom = s;
            for (int j = 0; j < iNumOfStates; ++j)
            {
                const float fRatio =
                    std::log2(static_cast<float>(iMinLag + s) / static_cast<float>(iMinLag + j));
                const float fValue = pfPrevious[j] - fStepCost * fRatio * fRatio;
                if (fValue > fBest)
                {
                    fBest = fValue;
                    iFrom = j;
                }
            }
            pfScore[s] += fBest;
            pucBack[s] = static_cast<std::uint8_t>(iFrom);
        }
    }
    const float* pfLast = m_afPathScore.data() +
                          static_cast<size_t>((iNumOfWindows - 1) % 2) * static_cast<size_t>(m_iMaxStates);
    int iState = static_cast<int>(std::max_element(pfLast, pfLast + iNumOfStates) - pfLast);
    for (int w = iNumOfWindows - 1; w >= 0; --w)
    {
        // Whole lags only; where the path keeps the whole-signal period, its fraction is kept too.
        const float fLag = static_cast<float>(iMinLag + iState);
        m_afPathPeriod[static_cast<size_t>(w)] = std::fabs(fLag - fPeriod) < 1.F ? fPeriod : fLag;
        if (w > 0)
            iState = m_aucBackPointer[static_cast<size_t>(w) * static_cast<size_t>(iNumOfStates) +
                                      static_cast<size_t>(iState)];
    }

    m_iPathWindows = iNumOfWindows;
    m_iPathHop = iHop;
    m_fFirstCentre = .5F * static_cast<float>(std::min(iWindow, iFrames));
}

float CTempoPicker::LocalPeriodAt(int iFrame) const
{
    if (m_iPathWindows == 0)
        return m_fPathFallback;
    // Between window centres the period moves linearly; before the first and after the last it
    // stays.
    const float fPos = (static_cast<float>(iFrame) - m_fFirstCentre) / static_cast<float>(m_iPathHop);
    if (fPos <= 0.F || m_iPathWindows == 1)
        return m_afPathPeriod[0];
    if (fPos >= static_cast<float>(m_iPathWindows - 1))
        return m_afPathPeriod[static_cast<size_t>(m_iPathWindows - 1)];
    const int w = static_cast<int>(fPos);
    const float fFrac = fPos - static_cast<float>(w);
    return (1.F - fFrac) * m_afPathPeriod[static_cast<size_t>(w)] +
           fFrac * m_afPathPeriod[static_cast<size_t>(w + 1)];
}
