// Engine version 3, second half: beat tracking over the onsets, the straight grid and the queries.
#include "ryvBEAT/ryvBEAT3.h"

#include "OnsetTracking/BeatMarks.h"
#include "kxoVecLib/kxoAllocator.h"
#include "kxoVecLib/kxoVecLib.h"
#include "ryvBEAT/BeatTrackAPI.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// Tracking needs more onsets than the tracker's initialisation does.
const int kiMinNumOfOnsetsForProcess = 7;

// The lag search measures each beat against the one this many tatums later.
const int kiLagInTatums = 32;

// Width of the tempo histogram bins, beats per minute.
const double kdTempoBinWidth = 10.;
const int kiMaxNumOfTempoBins = 10000;

float atTriangular(double dX, double dHalfWidth)
{
    dX = std::fabs(dX);
    if (dX > dHalfWidth)
        return 0.F;
    return static_cast<float>((-1. / dHalfWidth) * dX + 1.);
}

// Triangular weighting window addressed by signed offsets from its centre.
class CTriangularWindow
{
public:
    explicit CTriangularWindow(double dHalfWidth)
    {
        kxoVecLibDispatcher();
        m_iLength = static_cast<int>((dHalfWidth + 1.) * 2.);
        m_pfWindow = kxofMalloc(m_iLength);
        if (!m_pfWindow)
            return;
        kxofSetZero(m_pfWindow, m_iLength);
        const int iCentre = static_cast<int>(dHalfWidth + .5);
        for (int i = 0; i < dHalfWidth; ++i)
        {
            m_pfWindow[iCentre + i] = atTriangular(i, dHalfWidth);
            m_pfWindow[iCentre - i] = atTriangular(i, dHalfWidth);
        }
        m_pfCentre = m_pfWindow + iCentre;
    }
    ~CTriangularWindow() { kxofFree(m_pfWindow); }
    CTriangularWindow(const CTriangularWindow&) = delete;
    CTriangularWindow& operator=(const CTriangularWindow&) = delete;

    // Null when the window could not be allocated.
    const float* GetCentre() const { return m_pfCentre; }

private:
    int m_iLength = 0;
    float* m_pfWindow = nullptr;
    float* m_pfCentre = nullptr;
};

// Scores every phase of the straight grid against the tracked beats: the score of a phase is the
// sum, over the beats i from 1 on in order, of the window at the deviation of beat i + shift from
// grid line i. A beat lies within the window of only a window's width of phases, so the scores
// are accumulated beat by beat over those phases instead of scanning every beat for every phase;
// each score still receives the same terms in the same order.
class CGridPhaseScorer
{
public:
    CGridPhaseScorer(const stBeatInfoEntry* psBeats, int iNumOfBeats, int iIdxShift, double dPeriod,
                     double dHalfWidth, const float* pfWindowCentre)
        : m_psBeats(psBeats), m_iNumOfBeats(iNumOfBeats), m_iIdxShift(iIdxShift), m_dPeriod(dPeriod),
          m_dHalfWidth(dHalfWidth), m_pfWindow(pfWindowCentre),
          m_iNumOfPhases(static_cast<int>(std::ceil(dPeriod + 1.)))
    {
    }

    // The first phase with the highest score above zero; 0 when no phase scores above zero.
    int FindBestPhase() const
    {
        double* pdScores = kxoAllocator::malloc<double>(m_iNumOfPhases, kxoAlloc::kAlign8);
        if (pdScores)
        {
            kxoAllocator::setZero(pdScores, m_iNumOfPhases);
            for (int i = 1; i < m_iNumOfBeats; ++i)
                AddBeat(i, pdScores);
        }
        double dBestScore = 0;
        int iBestPhase = 0;
        for (int iPhase = 0; iPhase < m_iNumOfPhases; ++iPhase)
        {
            const double dScore = pdScores ? pdScores[iPhase] : ScorePhase(iPhase);
            if (dScore > dBestScore)
            {
                dBestScore = dScore;
                iBestPhase = iPhase;
            }
        }
        kxoAllocator::free(pdScores);
        return iBestPhase;
    }

private:
    int BeatIdx(int i) const { return std::min(std::max(i + m_iIdxShift, 0), m_iNumOfBeats - 1); }

    // Deviation of the beat from grid line i at iPhase; the window covers it when its magnitude is
    // at most the half width.
    int Deviation(int i, int iPhase) const
    {
        return static_cast<int>(m_psBeats[BeatIdx(i)].position - (i * m_dPeriod + iPhase) + .5);
    }

    void AddBeat(int i, double* pdScores) const
    {
        // Deviations within the half width need a phase within it (plus rounding) of this centre;
        // the margin of two phases is far more than the rounding of the double arithmetic.
        const double dCentre = m_psBeats[BeatIdx(i)].position - i * m_dPeriod;
        const double dFirst = std::max(dCentre - m_dHalfWidth - 2., 0.);
        const double dLast = std::min(dCentre + m_dHalfWidth + 2., m_iNumOfPhases - 1.);
        if (!(dFirst <= dLast))
            return;
        for (int iPhase = static_cast<int>(dFirst); iPhase <= static_cast<int>(dLast); ++iPhase)
        {
            const int iDev = Deviation(i, iPhase);
            if (std::abs(iDev) <= m_dHalfWidth)
                pdScores[iPhase] += m_pfWindow[iDev];
        }
    }

    // The same score for one phase without the score table (when it cannot be allocated).
    double ScorePhase(int iPhase) const
    {
        double dScore = 0;
        for (int i = 1; i < m_iNumOfBeats; ++i)
        {
            const int iDev = Deviation(i, iPhase);
            if (std::abs(iDev) <= m_dHalfWidth)
                dScore += m_pfWindow[iDev];
        }
        return dScore;
    }

    const stBeatInfoEntry* m_psBeats;
    int m_iNumOfBeats;
    int m_iIdxShift;
    double m_dPeriod;
    double m_dHalfWidth;
    const float* m_pfWindow;
    int m_iNumOfPhases;
};

// Lag search of the straight grid: a bracket of 32 tatums +-1 % shrinks by a quarter per round
// towards the lag whose beat autocorrelation (correlate) is highest. Returns that lag, samples.
template <typename Correlate>
int SearchGridLag(double dTatum, const Correlate& correlate)
{
    int iLag0 = static_cast<int>(dTatum * kiLagInTatums * .99);
    int iLag1 = static_cast<int>(dTatum * kiLagInTatums * 1.01);
    int iLagM = (iLag0 + iLag1) >> 1;
    int iStep = iLagM - iLag0;
    double dCorr0 = correlate(iLag0);
    double dCorr1 = correlate(iLag1);
    double dCorrM = correlate(iLagM);
    do
    {
        iStep = static_cast<int>(std::floor(iStep * .75 + .5) + .1);
        if (dCorrM > dCorr1 && dCorrM > dCorr0)
        {
            iLag0 = iLagM - iStep;
            iLag1 = iLagM + iStep;
            dCorr0 = correlate(iLag0);
            dCorr1 = correlate(iLag1);
        }
        else
        {
            if (dCorr0 > dCorrM && dCorr0 > dCorr1)
            {
                iLag1 = iLagM;
                iLagM = (iLag1 + iLag0) >> 1;
                dCorr1 = correlate(iLag1);
                dCorrM = correlate(iLagM);
            }
            if (dCorr1 > dCorrM && dCorr1 > dCorr0)
            {
                iLag0 = iLagM;
                iLagM = (iLag1 + iLag0) >> 1;
                dCorr0 = correlate(iLag0);
                dCorrM = correlate(iLagM);
            }
        }
    } while (!(std::abs(iLag0 - iLagM) <= 2 || iStep <= 2));
    return iLagM;
}

// Phase search of the straight grid: the sample offset of its first line, chosen so that the
// grid lines up best with the tracked beats, counted from the beat closest to the downbeat.
int FindGridOffset(const stBeatInfoEntry* psBeats, int iNumOfBeats, int iDownbeatPos, double dPeriod,
                   double dHalfWidth, const float* pfWindowCentre)
{
    int iIdxDown = 0;
    int64_t iBest = int64_t(1) << 30;
    for (int i = 0; i < iNumOfBeats; ++i)
    {
        const int64_t iDist = std::llabs(static_cast<int64_t>(psBeats[i].position) - iDownbeatPos);
        if (iDist > iBest)
            break;
        iBest = iDist;
        iIdxDown = i;
    }
    const int iIdxShift = iIdxDown - static_cast<int>(iDownbeatPos / dPeriod);
    const CGridPhaseScorer CScorer(psBeats, iNumOfBeats, iIdxShift, dPeriod, dHalfWidth, pfWindowCentre);
    const int iBestPhase = CScorer.FindBestPhase();

    double dStart = iBestPhase - 2. * dPeriod;
    while (dStart < 0.)
        dStart += dPeriod;
    return static_cast<int>(dStart + .5);
}

// Appends grid lines every dPeriod samples from iOffset on, up to the first at or after
// iLastBeatPos.
void LayStraightGrid(CBeatMarksIf* pCStraight, double dPeriod, int iOffset, int iLastBeatPos, float fTempo)
{
    for (int i = 0;; ++i)
    {
        const int iPos = static_cast<int>(i * dPeriod + iOffset + .5);
        pCStraight->AddMark(iPos, 1.F, fTempo, 1.F);
        if (iPos >= iLastBeatPos)
            break;
    }
}
} // namespace

void CryvBEAT3::SeedTracker(float fAdaptationConst, int iStartPos)
{
    if (fAdaptationConst != 0.F)
    {
        m_fAdaptationConst = fAdaptationConst;
        m_pCBeatTrack->Reset(m_fTempoEstimate, fAdaptationConst, m_asGridCopy, m_fTrackerState, iStartPos);
    }
    else
        m_pCBeatTrack->Reset(m_fTempoEstimate, m_asGridCopy, m_fTrackerState, iStartPos, 1);
}

int CryvBEAT3::Process(float fAdaptationConst, int iStartPos, bool bKeepBackward, bool bTempoAdapt)
{
    if (!m_bIsReady || m_pCOnsetMarks->GetNumOfMarks() < kiMinNumOfOnsetsForProcess)
        return kNotReady;
    if (CheckForBeatTracker() != kNoError)
        return kCreateFailed;

    if (iStartPos == 0)
    {
        // Track from the downbeat and keep what lies before it.
        iStartPos = m_sBestEstimate.iDownbeatPos;
        if (iStartPos != 0)
            bKeepBackward = true;
    }
    SeedTracker(fAdaptationConst, iStartPos);
    for (CBeatMarksIf* pCMarks : m_apCBeatMarks)
        pCMarks->Reset();
    m_pCBeatTrack->SetBPMAdapt(bTempoAdapt ? 1 : 0);

    m_pCBeatTrack->ProcessDataBkwd();
    if (bKeepBackward)
        SeedTracker(fAdaptationConst, iStartPos);
    else
    {
        for (CBeatMarksIf* pCMarks : m_apCBeatMarks)
            pCMarks->Reset();
    }
    m_pCBeatTrack->ProcessData();

    m_apCBeatMarks[kTempoVariable]->GetMarkBuffer(m_apsBeatMarks[kTempoVariable]);
    return ComputeStaticBeatMarks();
}

int CryvBEAT3::FindClosestBeatMark(const stBeatInfoEntry* psBeats, int iNumOfBeats, int iPosition)
{
    int64_t iDist = std::llabs(static_cast<int64_t>(iPosition) - psBeats[0].position);
    int i = 1;
    for (; i < iNumOfBeats; ++i)
    {
        const int64_t iThisDist = std::llabs(static_cast<int64_t>(iPosition) - psBeats[i].position);
        if (iThisDist >= iDist)
            break;
        iDist = iThisDist;
    }
    return i - 1;
}

int CryvBEAT3::FindClosestBeatMarkAscending(const stBeatInfoEntry* psBeats, int iNumOfBeats, int iPosition)
{
    const stBeatInfoEntry* psEnd = psBeats + iNumOfBeats;
    const stBeatInfoEntry* psAfter =
        std::lower_bound(psBeats, psEnd, iPosition,
                         [](const stBeatInfoEntry& sBeat, int iPos) { return sBeat.position < iPos; });
    if (psAfter == psBeats)
        return 0;
    if (psAfter == psEnd)
        return iNumOfBeats - 1;
    const int iIdx = static_cast<int>(psAfter - psBeats);
    const int64_t iDistAfter = static_cast<int64_t>(psAfter->position) - iPosition;
    const int64_t iDistBefore = static_cast<int64_t>(iPosition) - psBeats[iIdx - 1].position;
    return iDistAfter < iDistBefore ? iIdx : iIdx - 1;
}

double CryvBEAT3::autoCorrelateBeatmarks(const stBeatInfoEntry* psBeats, bool bAscending, int iLag,
                                         int iNumOfBeats, double dMaxDev, const float* pfWindowCentre,
                                         float fMinProbability)
{
    double dSum = 0;
    for (int i = 1; i < iNumOfBeats; ++i)
    {
        const int iTarget = psBeats[i].position + iLag;
        // The scan from the first beat makes every evaluation quadratic in the number of beats;
        // on ascending beats bisection finds the same beat.
        const int j = bAscending ? FindClosestBeatMarkAscending(psBeats, iNumOfBeats, iTarget)
                                 : FindClosestBeatMark(psBeats, iNumOfBeats, iTarget);
        const int iDev = iTarget - psBeats[j].position;
        if (psBeats[j].probability >= fMinProbability && std::abs(iDev) <= dMaxDev)
            dSum += pfWindowCentre[iDev];
    }
    return dSum;
}

int CryvBEAT3::ComputeStaticBeatMarks()
{
    CBeatMarksIf* pCStraight = m_apCBeatMarks[kTempoStraight];
    const stBeatInfoEntry* psBeats = m_apsBeatMarks[kTempoVariable];
    const int iNumOfBeats = m_apCBeatMarks[kTempoVariable]->GetNumOfMarks();
    const int iResult = ComputeStraightGrid(psBeats, iNumOfBeats, m_sBestEstimate.iDownbeatPos, m_iSampleRate,
                                            pCStraight, m_fStraightTempo);
    pCStraight->GetMarkBuffer(m_apsBeatMarks[kTempoStraight]);
    return iResult;
}

float CryvBEAT3::GetMinProbability(const stBeatInfoEntry* psBeats, int iNumOfBeats)
{
    if (iNumOfBeats < 1)
        return 0.F;
    float fSum = 0;
    for (int i = 0; i < iNumOfBeats; ++i)
        fSum += psBeats[i].probability;
    return fSum / static_cast<float>(iNumOfBeats) * .99F;
}

int CryvBEAT3::ComputeStraightGrid(const stBeatInfoEntry* psBeats, int iNumOfBeats, int iDownbeatPos,
                                   int iSampleRate, CBeatMarksIf* pCStraight, float& fStraightTempo)
{
    fStraightTempo = 0;
    const float fOverallTempo = iNumOfBeats > 0 ? GetDominantTempo(psBeats, iNumOfBeats) : 0.F;
    // Without a tempo there is no tatum to lay a grid with.
    if (iNumOfBeats < 1 || !(fOverallTempo > 0.F) || !std::isfinite(fOverallTempo))
        return kNoError;
    const double dSampleRate = iSampleRate;
    const double dTatum = (60. / fOverallTempo) * dSampleRate / 2.;

    const double dHalfWidth = .01 * dSampleRate;
    const CTriangularWindow CWindow(dHalfWidth);
    const float* pfWindow = CWindow.GetCentre();
    if (!pfWindow)
        return kCreateFailed;

    bool bAscending = true;
    for (int i = 1; i < iNumOfBeats && bAscending; ++i)
        bAscending = psBeats[i].position > psBeats[i - 1].position;
    const float fMinProbability = GetMinProbability(psBeats, iNumOfBeats);

    // First the period (lag search), then the phase, then the grid from the phase to the last beat.
    const int iLag =
        SearchGridLag(dTatum,
                      [&](int iCandidateLag)
                      {
                          return autoCorrelateBeatmarks(psBeats, bAscending, iCandidateLag, iNumOfBeats,
                                                        dHalfWidth, pfWindow, fMinProbability);
                      });
    const double dPeriod = iLag / static_cast<double>(kiLagInTatums);
    // A grid finer than a sample could never reach the last beat.
    if (!(dPeriod >= 1.))
        return kNoError;
    fStraightTempo = static_cast<float>((60. / dPeriod) * dSampleRate / 2.);

    const int iOffset = FindGridOffset(psBeats, iNumOfBeats, iDownbeatPos, dPeriod, dHalfWidth, pfWindow);
    LayStraightGrid(pCStraight, dPeriod, iOffset, psBeats[iNumOfBeats - 1].position, fStraightTempo);
    return kNoError;
}

int CryvBEAT3::GetList(eTempoModes_t eMode, const stBeatInfoEntry*& psBeats)
{
    stBeatInfoEntry* psBuffer = nullptr;
    m_apCBeatMarks[eMode]->GetMarkBuffer(psBuffer);
    psBeats = psBuffer;
    return psBuffer ? m_apCBeatMarks[eMode]->GetNumOfMarks() : 0;
}

int CryvBEAT3::FindDownbeatIdx(const stBeatInfoEntry* psBeats, int iNumOfBeats) const
{
    const int64_t iDownbeat = m_sBestEstimate.iDownbeatPos;
    int64_t iDist = std::llabs(psBeats[0].position - iDownbeat);
    int iIdx = 0;
    for (int i = 1; i < iNumOfBeats; ++i)
    {
        const int64_t iThisDist = std::llabs(psBeats[i].position - iDownbeat);
        if (iThisDist >= iDist)
            break;
        iDist = iThisDist;
        iIdx = i;
    }
    return iIdx;
}

int CryvBEAT3::GetNumBeatMarks(eTempoModes_t eMode)
{
    if (!m_bIsReady || !IsValidMode(eMode))
        return 0;
    return m_apCBeatMarks[eMode]->GetNumOfMarks();
}

int CryvBEAT3::GetBeatMark(stBeatInfo* psBeatInfo, int iIdx, eTempoModes_t eMode)
{
    if (!psBeatInfo || !IsValidMode(eMode) || !m_apsBeatMarks[eMode] || iIdx < 0 ||
        iIdx >= m_apCBeatMarks[eMode]->GetNumOfMarks())
        return kInvalidParam;
    // Read through the store: its array may have moved if marks were added since Process.
    m_apCBeatMarks[eMode]->GetMarkBuffer(m_apsBeatMarks[eMode]);
    const stBeatInfoEntry& sEntry = m_apsBeatMarks[eMode][iIdx];
    psBeatInfo->position = sEntry.position;
    psBeatInfo->bpm = sEntry.bpm;
    psBeatInfo->probability = sEntry.probability;
    return kNoError;
}

float CryvBEAT3::GetOverallTempo(eTempoModes_t eMode)
{
    if (eMode == kTempoStraight)
        return m_fStraightTempo;
    if (eMode != kTempoVariable)
        return 0;
    const stBeatInfoEntry* psBeats = nullptr;
    const int iNumOfBeats = GetList(kTempoVariable, psBeats);
    return GetDominantTempo(psBeats, iNumOfBeats);
}

float CryvBEAT3::GetDominantTempo(const stBeatInfoEntry* psBeats, int iNumOfBeats)
{
    float fMin = 500.F;
    float fMax = 0.F;
    for (int i = 0; i < iNumOfBeats; ++i)
    {
        if (!std::isfinite(psBeats[i].bpm))
            continue;
        fMin = std::min(fMin, psBeats[i].bpm);
        fMax = std::max(fMax, psBeats[i].bpm);
    }
    // A run-away tempo (only possible with tempo adaptation on degenerate input) must not size
    // the histogram; values beyond the last bin are not counted.
    const double dNumOfBins = (static_cast<double>(fMax) - fMin) / kdTempoBinWidth + 1.5;
    const int iNumOfBins = std::max(1, static_cast<int>(std::min(dNumOfBins, double(kiMaxNumOfTempoBins))));
    // On the stack: a query allocates nothing and so cannot fail.
    int aiHistogram[kiMaxNumOfTempoBins] = {};
    for (int i = 0; i < iNumOfBeats; ++i)
    {
        if (!std::isfinite(psBeats[i].bpm))
            continue;
        const double dBin = (static_cast<double>(psBeats[i].bpm) - fMin) / kdTempoBinWidth + .5;
        if (dBin >= 0. && dBin < iNumOfBins)
            ++aiHistogram[static_cast<int>(dBin)];
    }
    int iPeak = -1;
    int iPeakCount = 0;
    for (int b = 0; b < iNumOfBins; ++b)
    {
        if (aiHistogram[b] > iPeakCount)
        {
            iPeakCount = aiHistogram[b];
            iPeak = b;
        }
    }
    // The peak bin and the one above it.
    const double dLow = iPeak * kdTempoBinWidth + fMin - kdTempoBinWidth / 2.;
    const double dHigh = dLow + 2. * kdTempoBinWidth;
    double dSum = 0;
    int iCount = 0;
    for (int i = 0; i < iNumOfBeats; ++i)
    {
        const double dBpm = psBeats[i].bpm;
        if (dBpm >= dLow && dBpm <= dHigh)
        {
            dSum += dBpm;
            ++iCount;
        }
    }
    return iCount > 0 ? static_cast<float>(dSum / iCount) : 0.F;
}

int CryvBEAT3::GetTimeSignatureIdx(eTempoModes_t eMode)
{
    if (!m_bIsReady)
        return -1;
    if (!IsValidMode(eMode))
        return 0;
    const stBeatInfoEntry* psBeats = nullptr;
    const int iNumOfBeats = GetList(eMode, psBeats);
    if (iNumOfBeats < 1)
    {
        m_iTimeSignatureIdx = 0;
        return 0;
    }

    const int iIdxDown = FindDownbeatIdx(psBeats, iNumOfBeats);
    const int64_t iPeriod = m_sBestEstimate.iPeriod;
    const int64_t iNextBar = psBeats[iIdxDown].position + iPeriod;
    int64_t iDist = iPeriod;
    int iIdxBar = iIdxDown;
    for (int i = iIdxDown + 1; i < iNumOfBeats; ++i)
    {
        const int64_t iThisDist = std::llabs(psBeats[i].position - iNextBar);
        if (iThisDist >= iDist)
            break;
        iDist = iThisDist;
        iIdxBar = i;
    }

    m_iTimeSignatureIdx = FoldTimeSignatureIdx(iIdxBar - iIdxDown);
    return m_iTimeSignatureIdx;
}

int CryvBEAT3::FoldTimeSignatureIdx(int iNumOfBeatsPerPeriod)
{
    if (iNumOfBeatsPerPeriod == 0)
        return 0;
    // A meter period of several bars folds into one bar.
    while (iNumOfBeatsPerPeriod % 12 == 0)
        iNumOfBeatsPerPeriod /= 3;
    while (iNumOfBeatsPerPeriod > 10 && iNumOfBeatsPerPeriod % 2 == 0)
        iNumOfBeatsPerPeriod /= 2;
    return iNumOfBeatsPerPeriod;
}

int CryvBEAT3::GetFirstDownBeatEstimate(int iTimeSignatureIdx, eTempoModes_t eMode)
{
    if (!m_bIsReady)
        return -1;
    if (!IsValidMode(eMode))
        return 0;
    if (iTimeSignatureIdx == 0)
        iTimeSignatureIdx = GetTimeSignatureIdx(eMode);
    if (iTimeSignatureIdx == 0)
        return 0;
    const stBeatInfoEntry* psBeats = nullptr;
    const int iNumOfBeats = GetList(eMode, psBeats);
    if (iNumOfBeats < 1)
        return 0;
    return FindDownbeatIdx(psBeats, iNumOfBeats) % iTimeSignatureIdx;
}
