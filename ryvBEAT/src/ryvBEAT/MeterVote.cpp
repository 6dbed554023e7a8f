#include "ryvBEAT/MeterVote.h"

#include <algorithm>
#include <cmath>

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

void CMeterVote::ParitySameness(const unsigned char* pucLowShape, int iNumOfMarks, int iLag,
                                float* pfSameness)
{
    double adChange[2] = {0., 0.};
    int aiCount[2] = {0, 0};
    for (int j = 0; j + iLag < iNumOfMarks; ++j)
    {
        const unsigned char* pucA = pucLowShape + j * kiNumOfShapeBands;
        const unsigned char* pucB = pucLowShape + (j + iLag) * kiNumOfShapeBands;
        // The shape, not the level: the band differences minus their mean.
        float afDiff[kiNumOfShapeBands];
        float fMean = 0.F;
        for (int b = 0; b < kiNumOfShapeBands; ++b)
        {
            afDiff[b] = static_cast<float>(pucA[b]) - static_cast<float>(pucB[b]);
            fMean += afDiff[b];
        }
        fMean /= kiNumOfShapeBands;
        float fSquares = 0.F;
        for (float fDiff : afDiff)
            fSquares += (fDiff - fMean) * (fDiff - fMean);
        adChange[j % 2] += std::sqrt(fSquares / kiNumOfShapeBands);
        ++aiCount[j % 2];
    }
    pfSameness[0] = pfSameness[1] = 0.F;
    if (aiCount[0] == 0 || aiCount[1] == 0)
        return;
    const double dMean0 = adChange[0] / aiCount[0], dMean1 = adChange[1] / aiCount[1];
    const double dMean = .5 * (dMean0 + dMean1);
    if (dMean <= 1e-9)
        return;
    pfSameness[0] = static_cast<float>((dMean1 - dMean0) / dMean);
    pfSameness[1] = -pfSameness[0];
}

CMeterVote::stDecision CMeterVote::Decide(const float* pfLow, const float* pfHarmonic, const float* pfFlux,
                                          const unsigned char* pucLowShape, int iNumOfMarks, bool bPreferFour)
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

    // The beats' low band repeats from bar to bar (the same drum sample), the off-beats' follows a
    // bass line; for the bar length this term cancels, since it is the same for every phase of a parity.
    if (pucLowShape)
    {
        float afSameness[2];
        ParitySameness(pucLowShape, iNumOfMarks, sDecision.iMarksPerBar, afSameness);
        for (int p = 0; p < 2; ++p)
            sScales.afParity[p] += kfSamenessWeight * afSameness[p];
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
