/*
 * Tracks beats by running kNumOfGrids grid hypotheses, each a fixed multiple of one base period,
 * over an onset store and writing one mark per step into a beat list. Init or one of the Reset
 * overloads fills m_asGrid and derives the main grid (factor 1) and the coarsest grid (largest
 * factor). PreProcessData primes the grids, ProcessData walks forward and ProcessDataBkwd walks
 * backward, each step adding a mark at the main grid's beat. FindBest then scores every grid
 * against its closest onset, and UpdateStep moves all grids by one base period of the best grid.
 * The grids, the two indices, m_fExponent and m_iCurrentOnsetIdx are shared by every step.
 */
#include "ryvBEAT/BeatTrack.h"

#include "OnsetTracking/BeatMarks.h"
#include "kxoVecLib/kxoAssert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>

namespace
{
// After Init, DeriveGridIndices finds factor 1 at index 2 as the main grid and factor 6 at index 4
// as the coarsest grid.
const float kafGridFactors[CBeatTrackIf::kNumOfGrids] = {4.F, 2.F, 1.F, .5F, 6.F, 3.F, 1.5F};

// Smallest score a match may take, so that the exponent never turns a score into a denormal.
const float kfMinScore = 50.F * FLT_MIN;

// The loops step by the base period; these bounds (10 ms and 10 s) keep every pass finite and
// lie far outside any musical tatum.
const float kfMinBasePeriodInS = .01F;
const float kfMaxBasePeriodInS = 10.F;

// Tempo the tracker falls back on when the first onsets give no usable period.
const float kfFallbackBpm = 120.F;

// Caps m_fExponent in UpdateStep, and ExponentIncrement returns it outright for a score of 1.
const float kfMaxExponent = 50.F;
} // namespace

int CBeatTrackIf::CreateInstance(CBeatTrackIf*& pCBeatTrack, CBeatMarksIf* pCOnsetMarks,
                                 CBeatMarksIf* pCBeatMarks, float fInitialBpm, int iSampleRate)
{
    // Only the beat list is checked here. With a null onset store the position and energy getters
    // return -1, and the start search works on zero onsets.
    kxoAssert(!(pCBeatMarks == (0)));
    // Nothing throws across the engine's interface: a tracker that cannot be made is reported.
    pCBeatTrack =
        new (std::nothrow) CBeatTrack(static_cast<CBeatMarks*>(pCOnsetMarks),
                                      static_cast<CBeatMarks*>(pCBeatMarks), fInitialBpm, iSampleRate);
    return pCBeatTrack ? CryvBEAT_If::kNoError : CryvBEAT_If::kCreateFailed;
}

int CBeatTrackIf::DestroyInstance(CBeatTrackIf* pCBeatTrack)
{
    delete pCBeatTrack;
    return 0;
}

// The grids start zeroed, so no factor is 1 and HasTrackableState stays false until Init or a
// Reset installs a factor-1 grid.
CBeatTrack::CBeatTrack(CBeatMarks* pCOnsetMarks, CBeatMarks* pCBeatMarks, float fInitialBpm, int iSampleRate)
    : m_pCOnsetMarks(pCOnsetMarks), m_pCBeatMarks(pCBeatMarks),
      m_fSampleRate(static_cast<float>(iSampleRate)), m_fInitialBpm(fInitialBpm)
{
}

// -1 marks "no onset store"; callers subtract positions, so the sentinel only matters when the
// store is null.
int CBeatTrack::GetOnsetPos(int iIdx) const
{
    return m_pCOnsetMarks ? m_pCOnsetMarks->GetMark(iIdx) : -1;
}

float CBeatTrack::GetOnsetEnergy(int iIdx) const
{
    return m_pCOnsetMarks ? m_pCOnsetMarks->GetTransitionEnergy(iIdx) : -1.F;
}

// At 44100 Hz a base period is held between 441 and 441000 samples; a NaN or zero period becomes
// 441.
float CBeatTrack::LimitBasePeriod(float fBasePeriod) const
{
    const float fMin = std::max(1.F, kfMinBasePeriodInS * m_fSampleRate);
    const float fMax = kfMaxBasePeriodInS * m_fSampleRate;
    if (!(fBasePeriod >= fMin)) // NaN included
        return fMin;
    return std::min(fBasePeriod, fMax);
}

bool CBeatTrack::HasTrackableState() const
{
    const stBeatGrid& sMain = m_asGrid[m_iMainGridIdx];
    const float fBase = sMain.fPeriod;
    // DeriveGridIndices falls back to index 0 when no grid has factor 1, so the factor test here
    // rejects such a state.
    return sMain.fFactor == 1.F && fBase >= 1.F && fBase <= kfMaxBasePeriodInS * m_fSampleRate &&
           std::isfinite(sMain.fBeatPos) && std::isfinite(sMain.fExpectedPos);
}

float CBeatTrack::GetIsolationWeight(int iOnsetIdx) const
{
    const float fTol = .025F * m_fSampleRate;
    // For onset 0 the index is clamped to itself, so the previous gap is 0 and the divisor is 1.
    const float fPrev = static_cast<float>(GetOnsetPos(iOnsetIdx) - GetOnsetPos(std::max(iOnsetIdx - 1, 0)));
    const float fNext = static_cast<float>(GetOnsetPos(iOnsetIdx + 1) - GetOnsetPos(iOnsetIdx));
    // An onset may lie one sample before its predecessor; the divisor then stays a tiny positive
    // number instead of zero.
    const float fDiv = fPrev + 1.F == 0.F ? FLT_MIN : fPrev + 1.F;
    float fWeight = .25F;
    if ((fNext - 2.F * fTol + 1.F) / fDiv > 1.F)
        fWeight = .5F;
    if ((fNext + fTol + 1.F) / fDiv > 2.F)
        fWeight = 1.F;
    return fWeight;
}

// Returns the position of the onset with the largest energy times isolation weight among onsets 5
// % to 25 % of the way through the store by count. With 40 onsets it searches indices 2 to 9. If
// the range is empty, as with three onsets, or no value is positive, it returns onset 0.
int CBeatTrack::FindStartOnsetPos() const
{
    const int iNumOfOnsets = m_pCOnsetMarks ? m_pCOnsetMarks->GetNumOfMarks() : 0;
    const int iFirst = static_cast<int>(std::floor(.05 * iNumOfOnsets));
    const int iEnd = static_cast<int>(std::floor(.25 * iNumOfOnsets));
    float fBest = 0;
    int iBestIdx = 0;
    for (int i = iFirst; i < iEnd; ++i)
    {
        const float fValue = GetOnsetEnergy(i) * GetIsolationWeight(i);
        if (fValue > fBest)
        {
            fBest = fValue;
            iBestIdx = i;
        }
    }
    return GetOnsetPos(iBestIdx);
}

// A start of 0 searches for a strong onset. A start from 1 up to before the last onset is kept as
// given unless snapping is asked for. Any other start, negative ones included, snaps to the
// closest onset searched from index 0.
int CBeatTrack::ChooseStartPos(int iStartPos, bool bSnapToOnset) const
{
    if (iStartPos == 0)
        return FindStartOnsetPos();
    const int iLastOnsetPos = m_pCOnsetMarks ? m_pCOnsetMarks->GetLastMark() : -1;
    if (iStartPos >= 1 && iStartPos < iLastOnsetPos && !bSnapToOnset)
        return iStartPos;
    // A start at or beyond the last onset finds no onset and yields -1.
    return GetOnsetPos(m_pCOnsetMarks ? m_pCOnsetMarks->GetClosestMarkIdx(0, iStartPos) : -1);
}

void CBeatTrack::DeriveGridIndices()
{
    m_iMainGridIdx = 0;
    m_iCoarsestGridIdx = 0;
    for (int k = 0; k < kNumOfGrids; ++k)
    {
        if (m_asGrid[k].fFactor == 1.F)
        {
            m_iMainGridIdx = k;
            break;
        }
    }
    // The comparison is strict, so of equal largest factors the first keeps the coarsest index.
    for (int k = 1; k < kNumOfGrids; ++k)
    {
        if (m_asGrid[k].fFactor > m_asGrid[m_iCoarsestGridIdx].fFactor)
            m_iCoarsestGridIdx = k;
    }
}

void CBeatTrack::InstallState(float fBpm, const stBeatGrid* psGridState, float fExponent)
{
    // GetState hands out m_asGrid itself, so passing that array back is recognised and not copied
    // onto itself.
    if (psGridState && psGridState != m_asGrid)
        std::copy(psGridState, psGridState + kNumOfGrids, m_asGrid);
    m_fExponent = fExponent;
    if (fBpm != 0.F)
    {
        // fBpm counts half beats per base period: 120 BPM at 44100 Hz gives 30 × 44100 / 120 =
        // 11025 samples, and the factor-4 grid gets 44100. Every grid then reports the same fBpm.
        const float fBase = LimitBasePeriod(30.F * m_fSampleRate / fBpm);
        for (stBeatGrid& sGrid : m_asGrid)
        {
            sGrid.fPeriod = sGrid.fFactor * fBase;
            sGrid.fBpm = fBpm;
        }
    }
    DeriveGridIndices();
}

int CBeatTrack::Reset(float fBpm, stBeatGrid* psGridState, float fExponent, int iStartPos,
                      int iProcessingFlag)
{
    InstallState(fBpm, psGridState, fExponent);
    const int iStart = ChooseStartPos(iStartPos, iProcessingFlag != 0);

    // Onset-interval statistics: how well the main period fits the onset density.
    const int iNumOfOnsets = m_pCOnsetMarks ? m_pCOnsetMarks->GetNumOfMarks() : 0;
    // At least 1, so an empty store gives a mean of 0 instead of a division by zero.
    const float fCount = static_cast<float>(std::max(iNumOfOnsets, 1));
    double dSum = 0;
    for (int i = 0; i + 1 < iNumOfOnsets; ++i)
    {
        const int iInterval = GetOnsetPos(i + 1) - GetOnsetPos(i);
        if (iInterval > 0)
            dSum += iInterval;
    }
    const float fMean = static_cast<float>(dSum / fCount);
    const int iMean = static_cast<int>(fMean);
    double dSquares = 0;
    for (int i = 0; i + 1 < iNumOfOnsets; ++i)
    {
        const int iInterval = GetOnsetPos(i + 1) - GetOnsetPos(i);
        if (iInterval > 0)
            dSquares += static_cast<double>(iInterval - iMean) * (iInterval - iMean);
    }
    const float fSpread = static_cast<float>(std::sqrt(dSquares));
    // Kept at 1 or above so that the ratio below never divides by zero.
    const float fMainPeriod = std::max(1.F, m_asGrid[m_iMainGridIdx].fPeriod);
    float fRatio = fMean / fMainPeriod;

    float fConst;
    // Without the flag, a ratio below 1 is folded up: 0.6 becomes 1.1. It is capped at 2 and
    // turned into 0.5 × 10^ratio, so a ratio of 1 gives 5 and a ratio of 2 gives 50.
    if (iProcessingFlag == 0)
    {
        if (fRatio < 1.F)
            fRatio = (1.F - fRatio) * .25F + 1.F;
        fRatio = std::min(fRatio, 2.F);
        fConst = .5F * std::pow(10.F, fRatio);
    }
    else
    {
        const float fNearest = std::floor(fRatio + .5F);
        const bool bNearMultiple = fNearest != 0.F && std::fabs(fRatio / fNearest - 1.F) < .1F;
        // The sharper constant needs a small spread per onset relative to the period, or a ratio
        // within 10 % of a non-zero integer. A ratio of 1.05 qualifies and gives 2 × 10^1.05,
        // about 22.4; other cases get 5.
        if ((fSpread / fCount) / fMainPeriod < .015F || bNearMultiple)
        {
            fRatio = std::min(fRatio, 2.F);
            fConst = 2.F * std::pow(10.F, fRatio);
        }
        else
            fConst = 5.F;
    }
    m_fAdaptConst = std::max(fConst, 1.F);

    // The score is the ratio's closeness to the nearest integer, capped at .95. It uses the ratio
    // as possibly folded above: 1.05 gives .95, 1.5 gives .5, and a raw 0.6 (folded to 1.1) gives
    // .9.
    const float fScore = std::min(.95F, 1.F - std::fabs(fRatio - std::floor(fRatio + .5F)));
    for (stBeatGrid& sGrid : m_asGrid)
    {
        sGrid.fBeatPos = static_cast<float>(iStart);
        sGrid.fExpectedPos = static_cast<float>(iStart) + sGrid.fPeriod;
        sGrid.fMatchScore = 0;
        sGrid.fSmoothedScore = fScore;
        sGrid.iOnsetIdx = 0;
    }
    m_iCurrentOnsetIdx = 0;
    // With this flag cleared, the next PreProcessData call runs Init once more than five onsets
    // exist, replacing the installed grids. ProcessData and ProcessDataBkwd do not look at the
    // flag.
    m_bIsInitialised = 0;
    return 0;
}

int CBeatTrack::Reset(float fBpm, float fAdaptationConst, stBeatGrid* psGridState, float fExponent,
                      int iStartPos)
{
    InstallState(fBpm, psGridState, fExponent);
    // An all-zero state has no main grid to place.
    const int iStart = m_asGrid[m_iMainGridIdx].fFactor == 0.F ? 0 : ChooseStartPos(iStartPos, false);
    for (stBeatGrid& sGrid : m_asGrid)
    {
        sGrid.fBeatPos = static_cast<float>(iStart);
        sGrid.fExpectedPos = static_cast<float>(iStart) + sGrid.fPeriod;
        sGrid.fMatchScore = 0;
        sGrid.iOnsetIdx = 0;
    }
    // The adaptation constant is floored at .01, so the exponent update of the main passes never
    // gets a zero or negative numerator.
    m_fAdaptConst = std::max(fAdaptationConst, .01F);
    m_bIsInitialised = 0;
    return 0;
}

// The returned pointer aliases the live grids, so every later pass changes what the caller sees.
int CBeatTrack::GetState(stBeatGrid** ppvState, float* pfExponent)
{
    kxoAssert(!(ppvState == (0)));
    *ppvState = m_asGrid;
    if (pfExponent)
        *pfExponent = m_fExponent;
    return kNumOfGrids;
}

int CBeatTrack::SetUseEnergyRatio(float fEnergyRatio)
{
    m_fEnergyRatio = fEnergyRatio;
    return 0;
}

int CBeatTrack::SetBPMAdapt(int iAdaptBpm)
{
    m_iBPMAdapt = iAdaptBpm;
    return 0;
}

// With an initial tempo the base period follows from it and every grid starts with a smoothed
// score of .4. Otherwise the base period comes from the first onset intervals (GetDist(0) to
// GetDist(5)), so it needs more than five onsets, as PreProcessData ensures.
void CBeatTrack::Init()
{
    float fBase;
    float fScore;
    if (m_fInitialBpm != 0.F)
    {
        fBase = 30.F * m_fSampleRate / m_fInitialBpm;
        fScore = .4F;
    }
    else
    {
        const float fFirst = static_cast<float>(m_pCOnsetMarks->GetDist(0));
        const float fSecond = static_cast<float>(m_pCOnsetMarks->GetDist(1));
        // Tempo of a base period; coinciding onsets (period 0) count as far too fast.
        const auto tempoOf = [this](float fPeriod)
        { return fPeriod == 0.F ? FLT_MAX : 30.F * m_fSampleRate / fPeriod; };
        fBase = fFirst;
        // At 44100 Hz a first interval of 5000 samples means 264.6 BPM. Adding a second 5000 gives
        // 10000 samples, or 132.3 BPM, which ends the loop.
        for (int i = 1; i <= 5 && tempoOf(fBase) > 180.F; ++i)
            fBase += static_cast<float>(m_pCOnsetMarks->GetDist(i));
        // Coinciding first onsets give no period; without this the doubling below never ends.
        if (!(fBase >= 1.F))
            fBase = 30.F * m_fSampleRate / kfFallbackBpm;
        float fTempo = 30.F * m_fSampleRate / fBase;
        // Doubling or halving moves the tempo into 80 to 200 BPM; 60 BPM (22050 samples) is halved
        // once to 11025, which is 120 BPM.
        while (fTempo > 200.F || fTempo < 80.F)
        {
            if (fTempo > 200.F)
                fBase = 2.F * fBase;
            else
                fBase = std::floor(fBase * .5F);
            fTempo = 30.F * m_fSampleRate / fBase;
        }
        // The fractional part of the ratio of the first two intervals, whatever their sign
        // (stored onsets need not be in order); only an interval of 0 has no ratio.
        fScore = fSecond != 0.F ? fFirst / fSecond : 0.F;
        // A first-to-second ratio of 1.5 gives .5, capped to .4; a ratio of exactly 1 gives 0.
        fScore = std::min(fScore - std::floor(fScore), .4F);
    }
    fBase = LimitBasePeriod(fBase);

    // All grids start at the first onset with their first expectation one own period later.
    const float fStart = static_cast<float>(GetOnsetPos(0));
    for (int k = 0; k < kNumOfGrids; ++k)
    {
        stBeatGrid& sGrid = m_asGrid[k];
        sGrid.fBeatPos = fStart;
        sGrid.fFactor = kafGridFactors[k];
        sGrid.fInvFactor = 1.F / kafGridFactors[k];
        sGrid.fPeriod = kafGridFactors[k] * fBase;
        // Factor and period cancel, so every grid gets 30 × fs / base: 120 BPM for a base of 11025
        // at 44100 Hz.
        sGrid.fBpm = m_fSampleRate * sGrid.fFactor * 30.F / sGrid.fPeriod;
        sGrid.fExpectedPos = sGrid.fBeatPos + sGrid.fPeriod;
        sGrid.fSmoothedScore = fScore;
        sGrid.fMatchScore = 0;
        sGrid.iOnsetIdx = 0;
    }
    DeriveGridIndices();
    m_bIsInitialised = 1;
}

float CBeatTrack::GetScoreSmoothing() const
{
    if (!m_iBPMAdapt)
        return .98F;
    // Below 140 BPM the smoothing drops with the square of the distance: 120 BPM gives .955 and
    // 100 BPM gives .9 after the floor.
    const float fX = std::max(0.F, (140.F - m_asGrid[m_iMainGridIdx].fBpm) / 40.F);
    return std::max(.9F, .98F - .1F * fX * fX);
}

// Closeness (1 - adev / period), mixed with onset energy by m_fEnergyRatio, raised to m_fExponent.
// With ratio 0, adev 1000, period 10000 and exponent 2, the score is 0.9² = 0.81. Callers only
// pass adev below the period, so the closeness lies in (0, 1].
float CBeatTrack::ComputeMatchScore(float fAdev, float fPeriod, int iOnsetIdx) const
{
    const double dBase =
        (1. - static_cast<double>(fAdev) / fPeriod) *
        ((1. - m_fEnergyRatio) + static_cast<double>(m_fEnergyRatio) * GetOnsetEnergy(iOnsetIdx));
    int iExp = 0;
    // The binary exponent of the base predicts the magnitude of the power; a product of 1000 or
    // more is far below FLT_MIN.
    std::frexp(dBase, &iExp);
    // pow would underflow far below any useful score.
    if (std::abs(iExp) * static_cast<double>(m_fExponent) >= 1000.)
        return kfMinScore;
    return std::max(static_cast<float>(std::pow(dBase, static_cast<double>(m_fExponent))), kfMinScore);
}

void CBeatTrack::FindBest(Pass_t ePass, int iStartIdx, stMatch& sMatch)
{
    // Backwards the closest onset is searched from the first one, the deviation counts towards
    // the past, and only onsets before the start qualify.
    const bool bBackward = ePass == kPassBackward;
    const float fSmoothing = GetScoreSmoothing();
    const float fMainPeriod = m_asGrid[m_iMainGridIdx].fPeriod;
    for (int k = 0; k < kNumOfGrids; ++k)
    {
        stBeatGrid& sGrid = m_asGrid[k];
        const int iIdx = m_pCOnsetMarks->GetClosestMarkIdx(bBackward ? 0 : iStartIdx,
                                                           static_cast<int>(std::floor(sGrid.fExpectedPos)));
        // A grid with no onset found keeps its score, position and onset index for this step.
        if (iIdx == -1)
            continue;
        const float fOnsetPos = static_cast<float>(GetOnsetPos(iIdx));
        const float fDev = bBackward ? sGrid.fExpectedPos - fOnsetPos : fOnsetPos - sGrid.fExpectedPos;
        const float fAdev = std::fabs(fDev);
        // Onsets further than one main period or one own period away score 0, which decays the
        // smoothed score.
        sGrid.fMatchScore = (fAdev < fMainPeriod && fAdev < sGrid.fPeriod)
                                ? ComputeMatchScore(fAdev, sGrid.fPeriod, iIdx)
                                : 0.F;
        sGrid.fSmoothedScore = fSmoothing * sGrid.fSmoothedScore + (1.F - fSmoothing) * sGrid.fMatchScore;
        if (k == m_iMainGridIdx)
            m_iCurrentOnsetIdx = iIdx;
        // Because fBestScore starts at 0 each step, a grid qualifies only with a positive smoothed
        // score and an onset strictly ahead. If none qualifies, iBestGrid stays the coarsest grid
        // set by the caller.
        const bool bAhead = bBackward ? iIdx < iStartIdx : iIdx > iStartIdx;
        if (sGrid.fSmoothedScore > sMatch.fBestScore && bAhead)
        {
            sMatch.fBestScore = sGrid.fSmoothedScore;
            sMatch.fDev = fDev;
            sMatch.fAdev = fAdev;
            sMatch.iBestGrid = k;
            sMatch.iBestOnset = iIdx;
        }
        sGrid.iOnsetIdx = iIdx;
    }
}

namespace
{
// 0.1 x numerator / (1 - score)^2, limited so that a perfect score cannot divide by zero.
float ExponentIncrement(float fNumerator, float fScore)
{
    const float fMiss = 1.F - fScore;
    const float fSquare = fMiss * fMiss;
    // This catches a score of exactly 1 as well as a NaN score.
    if (!(fSquare > 0.F))
        return kfMaxExponent;
    return .1F * fNumerator / fSquare;
}
} // namespace

void CBeatTrack::UpdateStep(Pass_t ePass, stMatch& sMatch)
{
    // Copies, not references: the best and main grids are read after all grids are moved below.
    const stBeatGrid sBest = m_asGrid[sMatch.iBestGrid];
    const stBeatGrid sMain = m_asGrid[m_iMainGridIdx];
    const float fDirection = ePass == kPassBackward ? -1.F : 1.F;

    // The tolerance shrinks as the best grid's score grows: a score of .5 gives .1 and a score of
    // .2 or less gives .25.
    const float fFactor = sBest.fSmoothedScore > .2F ? .05F / sBest.fSmoothedScore : .25F;
    kxoAssert(!(fFactor > .25F));
    // The best grid's period divided by its factor, floored, is the base period every grid is
    // stepped by.
    const float fBase = std::floor(sBest.fPeriod * sBest.fInvFactor);
    const float fLimit = fFactor * fBase;
    const float fNewPos = std::floor(sBest.fBeatPos + fDirection * fBase);

    // With adaptation, 100 BPM gives .7 + (60 × .0039)², about .755, and 160 BPM or more gives .7.
    float fTempoSmoothing = .9F;
    if (m_iBPMAdapt)
    {
        const float fY = std::max(0.F, 160.F - sBest.fBpm) * .0039F;
        fTempoSmoothing = .7F + fY * fY;
    }

    float fTest;
    float fCorrection;
    if (ePass == kPassPriming)
    {
        // Each increment is .1 / (1 - score)²: a smoothed score of .9 adds 10, before the cap of
        // kfMaxExponent.
        m_fExponent =
            std::min(kfMaxExponent, .9F * m_fExponent + ExponentIncrement(1.F, sBest.fSmoothedScore));
        const float fWeight = sBest.fInvFactor * sBest.fSmoothedScore * sBest.fMatchScore;
        fTest = sMatch.fAdev * fWeight;
        if (std::fabs(fTest) < FLT_MIN)
            fTest = 0;
        const float fProduct = sMatch.fDev * fWeight;
        fCorrection = std::fabs(fProduct) < FLT_MIN ? 0.F : std::floor(fProduct);
    }
    else
    {
        m_fExponent = std::min(kfMaxExponent,
                               .9F * m_fExponent + ExponentIncrement(m_fAdaptConst, sMain.fSmoothedScore));
        // The main passes test the deviation per base period, and their correction is nudged to
        // ±kfMinScore so that it is never exactly 0.
        fTest = std::floor(sMatch.fAdev * sBest.fInvFactor);
        if (std::fabs(fTest) < FLT_MIN)
            fTest = 0;
        fCorrection = sBest.fInvFactor * sMatch.fDev * sBest.fSmoothedScore * sBest.fMatchScore;
        if (std::fabs(fCorrection) < kfMinScore)
            fCorrection = sMatch.fDev <= 0.F ? -kfMinScore : kfMinScore;
    }

    // The step's correction and test value replace the search's deviation: a following step in
    // which no grid finds an onset ahead is steered by the coarsest grid with these, not with a
    // raw deviation from before an onset gap.
    sMatch.fDev = fCorrection;
    sMatch.fAdev = fTest;

    // With a base of 11025 and a score of .5 the limit is 1102.5. A test of 500 passes, and a
    // correction of 240 makes the new base period 11265.
    if (fTest <= fLimit)
    {
        const float fNewBase = LimitBasePeriod(fBase + fCorrection);
        for (stBeatGrid& sGrid : m_asGrid)
        {
            sGrid.fBeatPos = fNewPos;
            sGrid.fPeriod = sGrid.fFactor * fNewBase;
            sGrid.fBpm = fTempoSmoothing * sGrid.fBpm +
                         (1.F - fTempoSmoothing) * (m_fSampleRate * sGrid.fFactor * 30.F / sGrid.fPeriod);
            sGrid.fExpectedPos = sGrid.fBeatPos + fDirection * sGrid.fPeriod;
        }
    }
    else
    {
        // The prediction went astray: restart from the main grid's expectation at the best
        // grid's tempo.
        const float fRestart = std::floor(sMain.fExpectedPos);
        const float fNewBase = LimitBasePeriod(30.F * m_fSampleRate / sBest.fBpm);
        for (stBeatGrid& sGrid : m_asGrid)
        {
            sGrid.fBeatPos = fRestart;
            sGrid.fPeriod = sGrid.fFactor * fNewBase;
            sGrid.fBpm = m_fSampleRate * sGrid.fFactor * 30.F / sGrid.fPeriod;
            sGrid.fExpectedPos = sGrid.fBeatPos + fDirection * sGrid.fPeriod;
        }
        // Only priming resets the exponent after a restart; the main passes keep theirs.
        if (ePass == kPassPriming)
            m_fExponent = 1.F;
    }
}

float CBeatTrack::GetBeatEnergy() const
{
    const stBeatGrid& sMain = m_asGrid[m_iMainGridIdx];
    const double dDist = std::fabs(static_cast<double>(sMain.fBeatPos) - GetOnsetPos(m_iCurrentOnsetIdx));
    // A beat more than half a main period from the current onset carries no energy.
    if (dDist < .5 * sMain.fPeriod)
        return GetOnsetEnergy(m_iCurrentOnsetIdx) * GetIsolationWeight(m_iCurrentOnsetIdx);
    return 0;
}

// Undoes the match exponent: with an exponent of 4, a smoothed score of .0625 gives .5.
float CBeatTrack::GetBeatProbability() const
{
    return std::pow(m_asGrid[m_iMainGridIdx].fSmoothedScore, 1.F / m_fExponent);
}

int CBeatTrack::PreProcessData()
{
    const int iNumOfOnsets = m_pCOnsetMarks->GetNumOfMarks();
    const float fLastOnset = static_cast<float>(m_pCOnsetMarks->GetLastMark());
    // Returns before tracking when the onsets end before the coarsest grid's expectation. Each
    // step advances the grids, so the loop ends once the expectation passes the last onset read
    // here.
    if (m_bIsInitialised && fLastOnset < m_asGrid[m_iCoarsestGridIdx].fExpectedPos)
        return -1;
    // The first call only initialises, and does so only once more than five onsets exist.
    if (!m_bIsInitialised)
    {
        if (iNumOfOnsets > 5)
            Init();
        return 0;
    }
    if (!HasTrackableState())
        return 0;

    stMatch sMatch;
    while (fLastOnset > m_asGrid[m_iCoarsestGridIdx].fExpectedPos &&
           iNumOfOnsets > m_asGrid[m_iCoarsestGridIdx].iOnsetIdx + 1)
    {
        const stBeatGrid& sMain = m_asGrid[m_iMainGridIdx];
        const int iStartIdx = sMain.iOnsetIdx;
        sMatch.iBestGrid = m_iCoarsestGridIdx;
        sMatch.fBestScore = 0;
        // Priming marks carry the current onset's energy and the raw match score rather than an
        // isolation-weighted energy and the probability.
        m_pCBeatMarks->AddMark(static_cast<int>(std::floor(sMain.fBeatPos)),
                               GetOnsetEnergy(m_iCurrentOnsetIdx), sMain.fBpm, sMain.fMatchScore);
        FindBest(kPassPriming, iStartIdx, sMatch);
        UpdateStep(kPassPriming, sMatch);
    }
    return 0;
}

int CBeatTrack::ProcessData()
{
    if (!HasTrackableState())
        return 0;
    const float fLastOnset = static_cast<float>(m_pCOnsetMarks->GetLastMark());
    stMatch sMatch;
    // After the loop one more mark is added at the main grid's final beat, so the last prediction
    // before the last onset is also listed.
    while (fLastOnset > m_asGrid[m_iMainGridIdx].fExpectedPos)
    {
        const stBeatGrid& sMain = m_asGrid[m_iMainGridIdx];
        const int iStartIdx = sMain.iOnsetIdx;
        sMatch.iBestGrid = m_iCoarsestGridIdx;
        sMatch.fBestScore = 0;
        m_pCBeatMarks->AddMark(static_cast<int>(std::floor(sMain.fBeatPos)), GetBeatEnergy(), sMain.fBpm,
                               GetBeatProbability());
        FindBest(kPassForward, iStartIdx, sMatch);
        UpdateStep(kPassForward, sMatch);
    }
    const stBeatGrid& sMain = m_asGrid[m_iMainGridIdx];
    m_pCBeatMarks->AddMark(static_cast<int>(std::floor(sMain.fBeatPos)), GetOnsetEnergy(m_iCurrentOnsetIdx),
                           sMain.fBpm, GetBeatProbability());
    return 0;
}

int CBeatTrack::ProcessDataBkwd()
{
    if (!HasTrackableState())
        return 0;
    const int iNumOfOnsets = m_pCOnsetMarks->GetNumOfMarks();
    // Backward searches start from the last onset; "ahead" in FindBest then means a lower onset
    // index.
    m_iCurrentOnsetIdx = iNumOfOnsets - 1;
    // Pulls each grid back one main period and its expectation three own periods. For the main
    // grid a beat at B with expectation B + P becomes B - P with expectation B - 2P, one period
    // behind the new beat.
    const float fMainPeriod = std::floor(m_asGrid[m_iMainGridIdx].fPeriod);
    for (stBeatGrid& sGrid : m_asGrid)
    {
        sGrid.iOnsetIdx = iNumOfOnsets - 1;
        sGrid.fBeatPos -= fMainPeriod;
        sGrid.fExpectedPos -= std::floor(3.F * sGrid.fPeriod);
    }

    stMatch sMatch;
    // InsertMark at index 0 keeps the beat list in time order while walking toward the start.
    while (std::floor(m_asGrid[m_iMainGridIdx].fBeatPos) >= 0.F)
    {
        const stBeatGrid& sMain = m_asGrid[m_iMainGridIdx];
        const int iStartIdx = sMain.iOnsetIdx;
        sMatch.iBestGrid = m_iCoarsestGridIdx;
        sMatch.fBestScore = 0;
        m_pCBeatMarks->InsertMark(0, static_cast<int>(std::floor(sMain.fBeatPos)), GetBeatEnergy(),
                                  sMain.fBpm, GetBeatProbability());
        FindBest(kPassBackward, iStartIdx, sMatch);
        // FindBest never stores -1 here, so this stops only when the onset store was empty at the
        // start of the pass.
        if (m_iCurrentOnsetIdx == -1)
            break;
        UpdateStep(kPassBackward, sMatch);
    }

    // Leaves the grids at the earliest beat facing forward, ready for ProcessData.
    if (std::floor(m_asGrid[m_iMainGridIdx].fBeatPos) < 0.F)
    {
        float fRestart;
        if (m_pCBeatMarks->GetNumOfMarks() > 0)
            fRestart = static_cast<float>(m_pCBeatMarks->GetMark(0));
        else
        {
            const float fPeriod = m_asGrid[m_iMainGridIdx].fPeriod;
            fRestart = m_asGrid[m_iMainGridIdx].fBeatPos;
            // Moves forward by whole periods to the first non-negative position: -300 with a
            // period of 1000 becomes 700.
            if (fRestart < 0.F)
                fRestart += std::ceil(-fRestart / fPeriod) * fPeriod;
        }
        for (stBeatGrid& sGrid : m_asGrid)
        {
            sGrid.fBeatPos = fRestart;
            sGrid.fExpectedPos = sGrid.fBeatPos + sGrid.fPeriod;
        }
    }
    return 0;
}

// Sums energy × probability over beats j, j + N, j + 2N and so on for each phase j. With N = 2 and
// values 1, 3, 1, 3, phase 0 sums 2 and phase 1 sums 6, so it returns 1. Ties keep the lower
// phase, and all sums at or below 0 give 0.
int CBeatTrack::GetOnsetOffset(int iNumOfPhases)
{
    if (iNumOfPhases <= 0)
        return 0;
    stBeatInfoEntry* psBeats = nullptr;
    m_pCBeatMarks->GetMarkBuffer(psBeats);
    const int iNumOfBeats = m_pCBeatMarks->GetNumOfMarks();
    // One phase after the other, each summed in beat order: the same sums as an array of phase
    // sums filled beat by beat, without an allocation that could fail for a large phase count.
    int iBest = 0;
    float fBest = 0;
    for (int j = 0; j < iNumOfPhases && j < iNumOfBeats; ++j)
    {
        float fSum = 0;
        // A 64-bit index, so adding a large phase count cannot overflow.
        for (int64_t i = j; i < iNumOfBeats; i += iNumOfPhases)
            fSum += psBeats[i].transitionEnergy * psBeats[i].probability;
        if (fSum > fBest)
        {
            fBest = fSum;
            iBest = j;
        }
    }
    return iBest;
}
