#include "ryvBEAT/MeterVote.h"

#include <algorithm>

namespace
{
// Prior weights of the bar lengths of kaiBeatsPerBar: odd bars need clearer evidence.
const float kafBarPrior[] = {1.F, 1.F, 1.F, .8F, .8F};
const float kfFourBonus = 1.25F;
// A bar length needs this many whole bars before it can be voted for.
const int kiMinBars = 4;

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
    if (iNumOfMarks < 2 * kiMinBars * 2)
        return sDecision;
    const float fLowScale = Normaliser(pfLow, iNumOfMarks);
    const float fHarmScale = Normaliser(pfHarmonic, iNumOfMarks);
    const float fFluxScale = Normaliser(pfFlux, iNumOfMarks);

    // 1. Beat phase.
    float afParity[2];
    for (int p = 0; p < 2; ++p)
        afParity[p] =
            MeanOf(pfLow, iNumOfMarks, 2, p) * fLowScale + MeanOf(pfHarmonic, iNumOfMarks, 2, p) * fHarmScale;
    sDecision.iBeatParity = afParity[1] > afParity[0] ? 1 : 0;
    const int iOffset = sDecision.iBeatParity;
    const int iNumOfBeats = (iNumOfMarks - iOffset + 1) / 2;

    // 2. Bar length.
    float fBestScore = -1e30F;
    for (int c = 0; c < kiNumOfCandidates; ++c)
    {
        const int iBeatsPerBar = kaiBeatsPerBar[c];
        if (iNumOfBeats < kiMinBars * iBeatsPerBar)
            continue;
        float fScore = 0.F;
        // The features are scaled inside the margin through the scales applied to the class
        // means: a margin is linear in its values.
        fScore += fHarmScale * BarMargin(pfHarmonic, iNumOfMarks, iBeatsPerBar, 2, iOffset);
        fScore += kfLowWeight * fLowScale * BarMargin(pfLow, iNumOfMarks, iBeatsPerBar, 2, iOffset);
        fScore *= kafBarPrior[c];
        if (bPreferFour && iBeatsPerBar == 4)
            fScore *= kfFourBonus;
        if (fScore > fBestScore)
        {
            fBestScore = fScore;
            sDecision.iBeatsPerBar = iBeatsPerBar;
        }
    }
    if (sDecision.iBeatsPerBar == 0)
        return sDecision;

    // 3. Downbeat phase.
    int iBestPhase = 0;
    float fBestPhase = -1e30F;
    for (int p = 0; p < sDecision.iBeatsPerBar; ++p)
    {
        const float fValue =
            fHarmScale * ClassMean(pfHarmonic, iNumOfMarks, sDecision.iBeatsPerBar, 2, iOffset, p) +
            kfLowWeight * fLowScale * ClassMean(pfLow, iNumOfMarks, sDecision.iBeatsPerBar, 2, iOffset, p) +
            .1F * fFluxScale * ClassMean(pfFlux, iNumOfMarks, sDecision.iBeatsPerBar, 2, iOffset, p);
        if (fValue > fBestPhase)
        {
            fBestPhase = fValue;
            iBestPhase = p;
        }
    }
    sDecision.iDownbeatMark = iOffset + 2 * iBestPhase;
    return sDecision;
}
