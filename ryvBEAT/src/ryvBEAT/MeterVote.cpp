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

namespace
{
// The profiles from frame iFrom up to (not including) iTo, summed into pfSum.
void SumProfiles(const unsigned char* pucProfiles, int iNumOfProfiles, int iProfileHop, int iFrom, int iTo,
                 float* pfSum)
{
    std::fill(pfSum, pfSum + CMeterVote::kiNumOfPitchClasses, 0.F);
    for (int k = std::max(0, (iFrom + iProfileHop - 1) / iProfileHop);
         k < iNumOfProfiles && k * iProfileHop < iTo; ++k)
        for (int c = 0; c < CMeterVote::kiNumOfPitchClasses; ++c)
            pfSum[c] += pucProfiles[k * CMeterVote::kiNumOfPitchClasses + c];
}

// Half of one minus the cosine of the two profiles without their means: 0 for the same chord, up
// to 1; a stroke that raises every class alike changes nothing.
double ChordDistance(const float* pfA, const float* pfB)
{
    double dMeanA = 0., dMeanB = 0.;
    for (int c = 0; c < CMeterVote::kiNumOfPitchClasses; ++c)
    {
        dMeanA += pfA[c];
        dMeanB += pfB[c];
    }
    dMeanA /= CMeterVote::kiNumOfPitchClasses;
    dMeanB /= CMeterVote::kiNumOfPitchClasses;
    double dDot = 0., dA = 0., dB = 0.;
    for (int c = 0; c < CMeterVote::kiNumOfPitchClasses; ++c)
    {
        const double dDevA = pfA[c] - dMeanA, dDevB = pfB[c] - dMeanB;
        dDot += dDevA * dDevB;
        dA += dDevA * dDevA;
        dB += dDevB * dDevB;
    }
    const double dNorm = std::sqrt(dA * dB);
    return dNorm > 1e-9 ? .5 * (1. - dDot / dNorm) : 0.;
}
} // namespace

float CMeterVote::HalfBarChordShare(const unsigned char* pucProfiles, int iNumOfProfiles, int iProfileHop,
                                    const int* piMarkFrames, int iNumOfMarks, int* piChangeMark)
{
    constexpr int kiPhases = 4, kiHalf = kiPhases / 2;
    if (piChangeMark)
        *piChangeMark = 0;
    const int iNumOfBeats = (iNumOfMarks + 1) / 2;
    if (!pucProfiles || !piMarkFrames || iProfileHop <= 0 || iNumOfBeats < kiMinBars * kiPhases)
        return -1.F;
    double adChange[kiPhases] = {};
    int aiCount[kiPhases] = {};
    float afBefore[kiNumOfPitchClasses], afAfter[kiNumOfPitchClasses];
    for (int i = kiHalf; i + kiHalf < iNumOfBeats; ++i)
    {
        const int iFrom = piMarkFrames[2 * (i - kiHalf)], iAt = piMarkFrames[2 * i],
                  iTo = piMarkFrames[2 * (i + kiHalf)];
        SumProfiles(pucProfiles, iNumOfProfiles, iProfileHop, iFrom, iAt, afBefore);
        SumProfiles(pucProfiles, iNumOfProfiles, iProfileHop, iAt, iTo, afAfter);
        adChange[i % kiPhases] += ChordDistance(afBefore, afAfter);
        ++aiCount[i % kiPhases];
    }
    int iBest = 0;
    for (int p = 0; p < kiPhases; ++p)
    {
        adChange[p] /= std::max(1, aiCount[p]);
        iBest = adChange[p] > adChange[iBest] ? p : iBest;
    }
    if (!(adChange[iBest] > 1e-9))
        return -1.F;
    if (piChangeMark)
        *piChangeMark = 2 * iBest;
    return static_cast<float>(adChange[(iBest + kiHalf) % kiPhases] / adChange[iBest]);
}

CMeterVote::stDecision CMeterVote::Decide(const float* pfLow, const float* pfHarmonic, const float* pfFlux,
                                          const unsigned char* pucLowShape, int iNumOfMarks, bool bPreferFour,
                                          float fHalfBarChordShare, int iChordChangeMark)
{
    // Chords that change at one beat of four and hardly two beats later make the bar four beats
    // long and start it there.
    const bool bChordsMakeFour = fHalfBarChordShare >= 0.F && fHalfBarChordShare <= kfMaxHalfBarChordShare;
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
        if (iNumOfMarks < kiMinBars * iMarksPerBar || (bChordsMakeFour && iMarksPerBar == 4))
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
        // Where the chords set the bar, its downbeat lies on their change or on a neighbouring
        // mark (the tracked beats may be the off-beats); the onsets choose among those.
        const int iFromChange = (p - iChordChangeMark + 2 * sDecision.iMarksPerBar) % sDecision.iMarksPerBar;
        if (bChordsMakeFour && sDecision.iMarksPerBar == 8 && iFromChange > 1 && iFromChange < 7)
            continue;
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
