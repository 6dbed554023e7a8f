#include "ryvBEAT/MeterVote.h"

#include <algorithm>

namespace
{
// Prior weights of the bar lengths of kaiBeatsPerBar: odd bars need clearer evidence.
const float kafBarPrior[] = {1.F, 1.F, 1.F, .8F, .8F};
const float kfFourBonus = 1.25F;
// A bar length needs this many whole bars before it can be voted for.
const int kiMinBars = 4;
// Weights of the full onset strength and of the parity's low-band share in the bar-start salience.
const float kfFluxWeight = .1F;
const float kfParityWeight = 1.F;

float MeanOf(const float* pf, int iNum, int iStride, int iOffset)
{
    double dSum = 0.;
    int iCount = 0;
    for (int j = iOffset; j < iNum; j += iStride, ++iCount)
        dSum += pf[j];
    return iCount > 0 ? static_cast<float>(dSum / iCount) : 0.F;
}

// Mean of the values of class iPhase of iBeatsPerBar classes over the beats at
// iOffset, iOffset + iStride, ...
float ClassMean(const float* pf, int iNum, int iBeatsPerBar, int iStride, int iOffset, int iPhase)
{
    return MeanOf(pf, iNum, iStride * iBeatsPerBar, iOffset + iStride * iPhase);
}

float Normaliser(const float* pf, int iNum)
{
    const float fMean = MeanOf(pf, iNum, 1, 0);
    return fMean > 1e-9F ? 1.F / fMean : 0.F;
}
} // namespace

constexpr int CMeterVote::kaiBeatsPerBar[];

float CMeterVote::BarMargin(const float* pfValues, int iNumOfValues, int iBeatsPerBar, int iStride,
                            int iOffset)
{
    float afClass[8] = {};
    float fBest = -1.F, fSum = 0.F;
    for (int p = 0; p < iBeatsPerBar; ++p)
    {
        afClass[p] = ClassMean(pfValues, iNumOfValues, iBeatsPerBar, iStride, iOffset, p);
        fBest = std::max(fBest, afClass[p]);
        fSum += afClass[p];
    }
    const float fOthers = (fSum - fBest) / static_cast<float>(iBeatsPerBar - 1);
    return fBest - fOthers;
}

CMeterVote::stDecision CMeterVote::Decide(const float* pfLow, const float* pfHarmonic, const float* pfFlux,
                                          int iNumOfMarks, bool bPreferFour)
{
    stDecision sDecision;
    const float fLowScale = Normaliser(pfLow, iNumOfMarks);
    const float fHarmScale = Normaliser(pfHarmonic, iNumOfMarks);
    const float fFluxScale = Normaliser(pfFlux, iNumOfMarks);
    // Beat phase evidence: the onsets of each parity. Log-magnitude flux is spread over the
    // whole spectrum, so kick and snare strokes outweigh hi-hats of any loudness.
    float afParity[2];
    for (int p = 0; p < 2; ++p)
        afParity[p] = MeanOf(pfFlux, iNumOfMarks, 2, p) * fFluxScale +
                      kfLowWeight * MeanOf(pfLow, iNumOfMarks, 2, p) * fLowScale;

    float fBestScore = -1e30F;
    for (int c = 0; c < kiNumOfCandidates; ++c)
    {
        const int iBeatsPerBar = kaiBeatsPerBar[c];
        const int iMarksPerBar = 2 * iBeatsPerBar;
        if (iNumOfMarks < kiMinBars * iMarksPerBar)
            continue;
        // Bar-start salience of every mark phase: harmonic change, low-band onsets, a little of
        // the full onset strength, and the low-band share of the phase's parity.
        float afPhase[2 * 7] = {};
        for (int p = 0; p < iMarksPerBar; ++p)
            afPhase[p] = fHarmScale * MeanOf(pfHarmonic, iNumOfMarks, iMarksPerBar, p) +
                         kfLowWeight * fLowScale * MeanOf(pfLow, iNumOfMarks, iMarksPerBar, p) +
                         kfFluxWeight * fFluxScale * MeanOf(pfFlux, iNumOfMarks, iMarksPerBar, p) +
                         kfParityWeight * afParity[p % 2];
        int iBest = 0;
        for (int p = 1; p < iMarksPerBar; ++p)
            if (afPhase[p] > afPhase[iBest])
                iBest = p;
        // Margin over the other beats of the same parity: how clearly this bar repeats.
        float fOthers = 0.F;
        for (int p = iBest % 2; p < iMarksPerBar; p += 2)
            fOthers += p == iBest ? 0.F : afPhase[p];
        fOthers /= static_cast<float>(iBeatsPerBar - 1);
        float fScore = (afPhase[iBest] - fOthers) * kafBarPrior[c];
        if (bPreferFour && iBeatsPerBar == 4)
            fScore *= kfFourBonus;
        if (fScore > fBestScore)
        {
            fBestScore = fScore;
            sDecision.iBeatsPerBar = iBeatsPerBar;
            sDecision.iDownbeatMark = iBest;
            sDecision.iBeatParity = iBest % 2;
        }
    }
    if (sDecision.iBeatsPerBar == 0)
    {
        sDecision.iBeatParity = sDecision.iDownbeatMark = afParity[1] > afParity[0] ? 1 : 0;
        return sDecision;
    }
    // The downbeat within the chosen bar: the low-band onsets count more here (the bass and
    // kick drum mark the one), while for the bar length they would also favour half bars.
    const int iMarksPerBar = 2 * sDecision.iBeatsPerBar;
    float fBestPhase = -1e30F;
    for (int p = 0; p < iMarksPerBar; ++p)
    {
        const float fValue = fHarmScale * MeanOf(pfHarmonic, iNumOfMarks, iMarksPerBar, p) +
                             kfLowPhaseWeight * fLowScale * MeanOf(pfLow, iNumOfMarks, iMarksPerBar, p) +
                             kfFluxWeight * fFluxScale * MeanOf(pfFlux, iNumOfMarks, iMarksPerBar, p) +
                             kfParityWeight * afParity[p % 2];
        if (fValue > fBestPhase)
        {
            fBestPhase = fValue;
            sDecision.iDownbeatMark = p;
            sDecision.iBeatParity = p % 2;
        }
    }
    return sDecision;
}
