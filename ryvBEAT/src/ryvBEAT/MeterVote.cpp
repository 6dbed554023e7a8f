#include "ryvBEAT/MeterVote.h"

#include <algorithm>

namespace
{
float MeanOf(const float* pf, int iNum, int iStride, int iOffset)
{
    double dSum = 0.;
    int iCount = 0;
    for (int j = iOffset; j < iNum; j += iStride, ++iCount)
        dSum += pf[j];
    return iCount > 0 ? static_cast<float>(dSum / iCount) : 0.F;
}

float Normaliser(const float* pf, int iNum)
{
    const float fMean = MeanOf(pf, iNum, 1, 0);
    return fMean > 1e-9F ? 1.F / fMean : 0.F;
}

struct stScales
{
    float fLow, fHarmonic, fFlux;
    float afParity[2];
};

// Bar-start salience of mark phase iPhase of bars of iMarksPerBar marks.
float PhaseSalience(const float* pfLow, const float* pfHarmonic, const float* pfFlux, int iNumOfMarks,
                    int iMarksPerBar, int iPhase, const stScales& sScales, float fLowWeight)
{
    return sScales.fHarmonic * MeanOf(pfHarmonic, iNumOfMarks, iMarksPerBar, iPhase) +
           fLowWeight * sScales.fLow * MeanOf(pfLow, iNumOfMarks, iMarksPerBar, iPhase) +
           CMeterVote::kfFluxWeight * sScales.fFlux * MeanOf(pfFlux, iNumOfMarks, iMarksPerBar, iPhase) +
           CMeterVote::kfParityWeight * sScales.afParity[iPhase % 2];
}
} // namespace

constexpr int CMeterVote::kaiMarksPerBar[];
constexpr float CMeterVote::kafBarPrior[];

CMeterVote::stDecision CMeterVote::Decide(const float* pfLow, const float* pfHarmonic, const float* pfFlux,
                                          int iNumOfMarks, bool bPreferFour)
{
    stDecision sDecision;
    stScales sScales = {Normaliser(pfLow, iNumOfMarks),
                        Normaliser(pfHarmonic, iNumOfMarks),
                        Normaliser(pfFlux, iNumOfMarks),
                        {0.F, 0.F}};
    for (int p = 0; p < 2; ++p)
        sScales.afParity[p] = MeanOf(pfFlux, iNumOfMarks, 2, p) * sScales.fFlux +
                              kfParityLowWeight * MeanOf(pfLow, iNumOfMarks, 2, p) * sScales.fLow;

    float fBestScore = -1e30F;
    for (int c = 0; c < kiNumOfCandidates; ++c)
    {
        const int iMarksPerBar = kaiMarksPerBar[c];
        if (iNumOfMarks < kiMinBars * iMarksPerBar)
            continue;
        float afPhase[kiMaxMarksPerBar] = {};
        int iBest = 0;
        for (int p = 0; p < iMarksPerBar; ++p)
        {
            afPhase[p] =
                PhaseSalience(pfLow, pfHarmonic, pfFlux, iNumOfMarks, iMarksPerBar, p, sScales, kfLowWeight);
            iBest = afPhase[p] > afPhase[iBest] ? p : iBest;
        }
        // Even bars: the other beats could be downbeats; odd bars: every other mark could.
        const int iStep = iMarksPerBar % 2 == 0 ? 2 : 1;
        float fOthers = 0.F;
        for (int p = iBest % iStep; p < iMarksPerBar; p += iStep)
            fOthers += p == iBest ? 0.F : afPhase[p];
        fOthers /= static_cast<float>(iMarksPerBar / iStep - 1);
        float fScore = (afPhase[iBest] - fOthers) * kafBarPrior[c];
        if (bPreferFour && iMarksPerBar == 8)
            fScore *= kfFourBonus;
        if (fScore > fBestScore)
        {
            fBestScore = fScore;
            sDecision.iMarksPerBar = iMarksPerBar;
        }
    }
    if (sDecision.iMarksPerBar == 0)
    {
        sDecision.iBeatParity = sDecision.iDownbeatMark = sScales.afParity[1] > sScales.afParity[0] ? 1 : 0;
        return sDecision;
    }

    float fBestPhase = -1e30F;
    for (int p = 0; p < sDecision.iMarksPerBar; ++p)
    {
        const float fValue = PhaseSalience(pfLow, pfHarmonic, pfFlux, iNumOfMarks, sDecision.iMarksPerBar, p,
                                           sScales, kfLowPhaseWeight);
        if (fValue > fBestPhase)
        {
            fBestPhase = fValue;
            sDecision.iDownbeatMark = p;
            sDecision.iBeatParity = p % 2;
        }
    }
    return sDecision;
}
