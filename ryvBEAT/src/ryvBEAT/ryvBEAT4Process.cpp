// Engine version 4: the onset function, tracking, meter vote and both beat lists.
#include "ryvBEAT/ryvBEAT4.h"

#include "ryvBEAT/MetricalLevel.h"
#include "ryvBEAT/SpectralFluxEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
// Radius of the moving average taken off the onset function, frames: long enough to keep every
// stroke of a fast pattern, short enough to follow a crescendo.
const int kiTrendRadius = 16;
// Radius in frames within which a mark takes the strongest feature value: the beat positions are
// whole frames, the feature peaks may sit a frame or two away.
const int kiFeatureRadius = 2;
const int kiHarmonicRadius = 4;
// The low band's shape of a mark is read from the pitch-class transform centred this many frames
// after it: that window (93 ms) starts about at the mark and holds the stroke there, not the end
// of the note before (measured: centred on the mark, the off-beats of a eurodance groove looked
// the more alike; from the mark on, its beats do).
const int kiLowShapeDelay = CSpectralFluxEnvelope::kiChromaFactor;
static_assert(CMeterVote::kiNumOfShapeBands == CSpectralFluxEnvelope::kiNumOfLowShapeBands,
              "the meter vote reads the envelope's low-band shape");
static_assert(CMeterVote::kiNumOfPitchClasses == CSpectralFluxEnvelope::kiNumOfPitchClasses,
              "the meter vote reads the envelope's pitch-class profiles");
// Frames on each side of a beat or subdivision point within which its onset is taken. Players
// are a stroke or two of 10-20 ms off the grid, and the tracked beats sit on strokes while the
// points between them are only computed, so a frame either way would miss the subdivisions of a
// played groove more than its beats; two frames (20 ms) hold them, and a sixteenth at 170 BPM is
// 9 frames, so the neighbours stay apart.
const int kiSubdivisionRadius = 2;
// Frames on each side of a period within which the low band's or the full band's repetition is
// searched.
const int kiLowLagSlack = 1;
// Frames on each side of k beats over which the harmonic change's repetition is searched.
const int kiHarmonicLagSlack = 2;
// Onset strength (in units of its spread) that counts as a certain beat.
const float kfFullProbabilityStrength = 3.F;
// Onset strength (in units of its spread) that marks where the music starts and ends, and the
// frames a beat may lie beyond those onsets.
const float kfEdgeOnsetStrength = .5F;
const int kiEdgeSlack = 3;

int PositiveModulo(int a, int b)
{
    return ((a % b) + b) % b;
}
} // namespace

int CryvBEAT4::ComputeOnsetFunction()
{
    const int iFrames = m_pCEnvelope->GetNumOfFrames();
    if (iFrames == 0)
        return 0;
    // Flux plus low-band flux: the low band counts twice, which is what puts beats on kick drums
    // rather than on hats of equal loudness. Its moving average comes from running sums (in
    // double, rounded to float where they are read) at the window's two ends, which cost no
    // buffer.
    const CSpectralFluxEnvelope& CEnvelope = *m_pCEnvelope;
    auto frameSum = [&](int t)
    { return static_cast<double>(CEnvelope.GetFlux(t)) + CEnvelope.GetLowFlux(t); };
    double dSumToBegin = 0., dSumToEnd = 0.;
    int iSummedToBegin = 0, iSummedToEnd = 0;
    for (int t = 0; t < iFrames; ++t)
    {
        const int iBegin = std::max(0, t - kiTrendRadius), iEnd = std::min(iFrames, t + kiTrendRadius + 1);
        for (; iSummedToEnd < iEnd; ++iSummedToEnd)
            dSumToEnd += frameSum(iSummedToEnd);
        for (; iSummedToBegin < iBegin; ++iSummedToBegin)
            dSumToBegin += frameSum(iSummedToBegin);
        const float fMean = (static_cast<float>(dSumToEnd) - static_cast<float>(dSumToBegin)) /
                            static_cast<float>(iEnd - iBegin);
        m_afOnset[static_cast<size_t>(t)] =
            std::max(0.F, CEnvelope.GetFlux(t) + CEnvelope.GetLowFlux(t) - fMean);
    }

    int iNumOfOnsets = 0;
    double dSquares = 0.;
    for (int t = 0; t < iFrames; ++t)
    {
        const float fValue = m_afOnset[static_cast<size_t>(t)];
        dSquares += static_cast<double>(fValue) * fValue;
        if (fValue <= kfMinOnsetStrength)
            continue;
        bool bPeak = true;
        for (int j = std::max(0, t - kiOnsetNeighbourhood);
             j <= std::min(iFrames - 1, t + kiOnsetNeighbourhood); ++j)
            if (m_afOnset[static_cast<size_t>(j)] > fValue ||
                (j < t && m_afOnset[static_cast<size_t>(j)] == fValue))
                bPeak = false;
        iNumOfOnsets += bPeak ? 1 : 0;
    }
    const float fSpread = static_cast<float>(std::sqrt(dSquares / iFrames));
    if (fSpread > 0.F)
        for (float& fValue : m_afOnset)
            fValue /= fSpread;
    return iNumOfOnsets;
}

int CryvBEAT4::Process(float fAdaptationConst, int iStartPos, bool bKeepBackward, bool bTempoAdapt)
{
    if (!m_bIsReady || m_iNumOfOnsets <= 6)
        return kNotReady;
    const float fStepCost = CTempoPicker::kfDefaultStepCost * (bTempoAdapt ? .5F : 1.F);
    const float fTightness =
        fAdaptationConst > 0.F && std::isfinite(fAdaptationConst) ? fAdaptationConst : kfTightness;
    float fPeriod = PickBeatPeriod(m_fTempoEstimate, fStepCost, fTightness);
    // Without a periodicity (noise, a single hit) there are no beats, unless the caller named a
    // tempo.
    if (!(fPeriod > 0.F) && m_fTempoEstimate > 0.F)
        fPeriod = 60.F * m_fFrameRate / m_fTempoEstimate;
    const int iNumOfBeats = fPeriod > 0.F ? TrackBeats(fPeriod, fStepCost, fTightness) : 0;
    BuildTrackedList(iNumOfBeats, iStartPos, bKeepBackward, true);
    BuildStraightList();
    m_bIsProcessed = true;
    return kNoError;
}

float CryvBEAT4::PickBeatPeriod(float fHintBpm, float fStepCost, float fTightness)
{
    float fPeriod = m_CTempoPicker.PickPeriod(m_afOnset.data(), m_pCEnvelope->GetNumOfFrames(), fHintBpm);
    // A caller's tempo (or the estimate this decision gave before) sets the level already.
    if (fHintBpm > 0.F || !(fPeriod > 0.F))
        return fPeriod;
    const float afLowLags[2] = {fPeriod, fPeriod * 2.F / 3.F};
    float afLow[2];
    FeatureCorrelation(CSpectralFluxEnvelope::kLowFlux, afLowLags, 2, afLow);
    const float afFullLags[4] = {fPeriod, 2.F * fPeriod, fPeriod * 4.F / 3.F, fPeriod * 8.F / 3.F};
    float afFull[4];
    FeatureCorrelation(CSpectralFluxEnvelope::kFlux, afFullLags, 4, afFull);
    if (CMetricalLevel::LowBandAsksForTwoThirds(afLow[0], afLow[1], 60.F * m_fFrameRate / fPeriod,
                                                CTempoPicker::kfMaxBpm) ||
        CMetricalLevel::FullBandAsksForTwoThirds(std::max(afFull[0], afFull[1]),
                                                 std::max(afFull[2], afFull[3]),
                                                 60.F * m_fFrameRate / fPeriod, CTempoPicker::kfMaxBpm))
        fPeriod *= 2.F / 3.F;
    const int iNumOfBeats = TrackBeats(fPeriod, fStepCost, fTightness);
    BuildTrackedList(iNumOfBeats, 0, true, false);
    // Before the bar-length rule, which would only double a waltz tracked one beat per bar.
    float afChords[2];
    RepetitionAfter(CSpectralFluxEnvelope::kHarmonicChange, fPeriod, 2.F, afChords);
    float fThirdsOverBeats = 0.F, fThirdsOverMidpoints = 0.F;
    ThirdsShares(iNumOfBeats, fThirdsOverBeats, fThirdsOverMidpoints);
    if (CMetricalLevel::ChordsEveryBeatAskForTriple(afChords[0], afChords[1], fThirdsOverBeats,
                                                    fThirdsOverMidpoints, m_fOverallTempo,
                                                    CTempoPicker::kfMaxBpm))
        return fPeriod / 3.F;
    if (CMetricalLevel::ShouldDoubleTempo(m_sMeter.iMarksPerBar, m_fOverallTempo, CTempoPicker::kfMaxBpm) ||
        CMetricalLevel::SubdivisionsAskForDouble(SubdivisionShare(iNumOfBeats), m_fOverallTempo,
                                                 CTempoPicker::kfMaxBpm))
        return .5F * fPeriod;
    const stBeatAndMidpointFlux sMidpointFlux = BeatAndMidpointFlux(iNumOfBeats);
    if (CMetricalLevel::TwoBeatBarAsksForDouble(m_sMeter.iMarksPerBar, sMidpointFlux.MidpointShare(),
                                                m_fOverallTempo, HalfBarChordShare(nullptr)))
        return .5F * fPeriod;
    float fBasslessFull = 0.F, fBasslessLow = 0.F;
    sMidpointFlux.BasslessStrokeShares(fBasslessFull, fBasslessLow);
    if (CMetricalLevel::BasslessStrokesAskForDouble(fBasslessFull, fBasslessLow, m_fOverallTempo))
        return .5F * fPeriod;
    const float afHalfBarLags[3] = {fPeriod, 1.5F * fPeriod, 2.F * fPeriod};
    float afHalfBar[3];
    FeatureCorrelation(CSpectralFluxEnvelope::kHarmonicChange, afHalfBarLags, 3, afHalfBar);
    if (CMetricalLevel::ChordsAskForDouble(afHalfBar[0], afHalfBar[1], afHalfBar[2], m_fOverallTempo,
                                           CTempoPicker::kfMaxBpm))
        return .5F * fPeriod;
    // After the fast-waltz rule: a waltz at half tempo also repeats after one and a half beats.
    float afDotted[2], afDottedLow[2];
    RepetitionAfter(CSpectralFluxEnvelope::kFlux, fPeriod, 1.5F, afDotted);
    RepetitionAfter(CSpectralFluxEnvelope::kLowFlux, fPeriod, 1.5F, afDottedLow);
    if (CMetricalLevel::AccentsAskForDottedBeat(m_sMeter.iMarksPerBar, afDotted[0], afDotted[1],
                                                afDottedLow[0], afDottedLow[1], m_fOverallTempo,
                                                CTempoPicker::kfMinBpm))
        return 1.5F * fPeriod;
    float afBarFull[2], afBarChords[2];
    RepetitionAfter(CSpectralFluxEnvelope::kFlux, fPeriod, 3.F, afBarFull);
    RepetitionAfter(CSpectralFluxEnvelope::kHarmonicChange, fPeriod, 3.F, afBarChords);
    if (CMetricalLevel::EighthsAskForDottedBeat(m_sMeter.iMarksPerBar, afBarFull[0], afBarFull[1],
                                                afBarChords[0], afBarChords[1], m_fOverallTempo,
                                                CTempoPicker::kfMinBpm))
        return 3.F * fPeriod;
    return fPeriod;
}

CryvBEAT4::stBeatAndMidpointFlux CryvBEAT4::BeatAndMidpointFlux(int iNumOfBeats) const
{
    stBeatAndMidpointFlux sFlux;
    for (int i = 1; i + 1 < iNumOfBeats; ++i)
    {
        const int iBeat = m_aiBeatFrames[static_cast<size_t>(i)];
        const int aiFrames[2] = {iBeat, (iBeat + m_aiBeatFrames[static_cast<size_t>(i) + 1]) / 2};
        for (int k = 0; k < 2; ++k)
        {
            sFlux.adFull[k] += MaxFeatureNear(aiFrames[k], CSpectralFluxEnvelope::kFlux, kiSubdivisionRadius);
            sFlux.adLow[k] +=
                MaxFeatureNear(aiFrames[k], CSpectralFluxEnvelope::kLowFlux, kiSubdivisionRadius);
        }
    }
    return sFlux;
}

float CryvBEAT4::stBeatAndMidpointFlux::MidpointShare() const
{
    const double dStronger = std::max(adFull[0], adFull[1]);
    return dStronger > 0. ? static_cast<float>(std::min(adFull[0], adFull[1]) / dStronger) : 0.F;
}

void CryvBEAT4::stBeatAndMidpointFlux::BasslessStrokeShares(float& fFull, float& fLow) const
{
    const int iBass = adLow[1] > adLow[0] ? 1 : 0;
    fFull = adFull[iBass] > 0. ? static_cast<float>(adFull[1 - iBass] / adFull[iBass]) : 0.F;
    fLow = adLow[iBass] > 0. ? static_cast<float>(adLow[1 - iBass] / adLow[iBass]) : -1.F;
}

void CryvBEAT4::ThirdsShares(int iNumOfBeats, float& fOverBeats, float& fOverMidpoints) const
{
    double dBeats = 0., dThirds = 0., dMidpoints = 0.;
    for (int i = 1; i + 1 < iNumOfBeats; ++i)
    {
        const int iBeat = m_aiBeatFrames[static_cast<size_t>(i)];
        const int iNext = m_aiBeatFrames[static_cast<size_t>(i) + 1];
        dBeats += MaxFeatureNear(iBeat, CSpectralFluxEnvelope::kFlux, kiSubdivisionRadius);
        dThirds +=
            .5 * (MaxFeatureNear((2 * iBeat + iNext) / 3, CSpectralFluxEnvelope::kFlux, kiSubdivisionRadius) +
                  MaxFeatureNear((iBeat + 2 * iNext) / 3, CSpectralFluxEnvelope::kFlux, kiSubdivisionRadius));
        dMidpoints += MaxFeatureNear((iBeat + iNext) / 2, CSpectralFluxEnvelope::kFlux, kiSubdivisionRadius);
    }
    fOverBeats = dBeats > 0. ? static_cast<float>(dThirds / dBeats) : 0.F;
    fOverMidpoints = dMidpoints > 0. ? static_cast<float>(dThirds / dMidpoints) : 0.F;
}

float CryvBEAT4::SubdivisionShare(int iNumOfBeats) const
{
    double dBeats = 0., dMidpoints = 0., dQuarters = 0.;
    for (int i = 1; i + 1 < iNumOfBeats; ++i)
    {
        const int iBeat = m_aiBeatFrames[static_cast<size_t>(i)];
        const int iNext = m_aiBeatFrames[static_cast<size_t>(i) + 1];
        dBeats += MaxFeatureNear(iBeat, CSpectralFluxEnvelope::kFlux, kiSubdivisionRadius);
        dMidpoints += MaxFeatureNear((iBeat + iNext) / 2, CSpectralFluxEnvelope::kFlux, kiSubdivisionRadius);
        dQuarters += std::max(
            MaxFeatureNear((3 * iBeat + iNext) / 4, CSpectralFluxEnvelope::kFlux, kiSubdivisionRadius),
            MaxFeatureNear((iBeat + 3 * iNext) / 4, CSpectralFluxEnvelope::kFlux, kiSubdivisionRadius));
    }
    return dBeats > 0. ? static_cast<float>(std::min(dMidpoints, dQuarters) / dBeats) : 0.F;
}

void CryvBEAT4::RepetitionAfter(CSpectralFluxEnvelope::Feature_t eFeature, float fPeriod, float fBeats,
                                float* pfAfterOneAndAfterBeats) const
{
    const float afLags[2] = {fPeriod, fBeats * fPeriod};
    FeatureCorrelation(eFeature, afLags, 2, pfAfterOneAndAfterBeats);
}

void CryvBEAT4::FeatureCorrelation(CSpectralFluxEnvelope::Feature_t eFeature, const float* pfLags,
                                   int iNumOfLags, float* pfCorrelation) const
{
    const int iSlack =
        eFeature == CSpectralFluxEnvelope::kHarmonicChange ? kiHarmonicLagSlack : kiLowLagSlack;
    const int iFrames = m_pCEnvelope->GetNumOfFrames();
    const CSpectralFluxEnvelope& CEnvelope = *m_pCEnvelope;
    auto feature = [&](int t) { return static_cast<double>(CEnvelope.GetFeature(t, eFeature)); };
    double dMean = 0.;
    for (int t = 0; t < iFrames; ++t)
        dMean += feature(t);
    dMean /= std::max(1, iFrames);
    auto correlation = [&](int iLag)
    {
        double dSum = 0.;
        for (int t = 0; t + iLag < iFrames; ++t)
            dSum += (feature(t) - dMean) * (feature(t + iLag) - dMean);
        return iFrames > iLag ? dSum / (iFrames - iLag) : 0.;
    };
    const double dEnergy = correlation(0);
    for (int k = 0; k < iNumOfLags; ++k)
    {
        // The best lag near the asked one: periods are fractional, and strokes and chord changes
        // come a frame or two early or late.
        const int iCentre = static_cast<int>(std::lround(pfLags[k]));
        double dBest = -1.;
        for (int iLag = std::max(0, iCentre - iSlack); iLag <= iCentre + iSlack; ++iLag)
            if (iLag < iFrames)
                dBest = std::max(dBest, correlation(iLag));
        pfCorrelation[k] = dEnergy > 0. ? static_cast<float>(dBest / dEnergy) : 0.F;
    }
}

int CryvBEAT4::TrackBeats(float fPeriod, float fStepCost, float fTightness)
{
    const int iFrames = m_pCEnvelope->GetNumOfFrames();
    m_CTempoPicker.TrackLocalPath(m_afOnset.data(), iFrames, fPeriod, fStepCost);
    // Beats exist where the music does: the sequence ends at the last clear onset (not in a
    // fading tail) and starts at the first one.
    int iFirstOnset = 0, iLastOnset = iFrames - 1;
    while (iFirstOnset < iFrames - 1 && m_afOnset[static_cast<size_t>(iFirstOnset)] < kfEdgeOnsetStrength)
        ++iFirstOnset;
    while (iLastOnset > iFirstOnset && m_afOnset[static_cast<size_t>(iLastOnset)] < kfEdgeOnsetStrength)
        --iLastOnset;
    const int iTracked = std::min(iFrames, iLastOnset + 1 + kiEdgeSlack);
    const CTempoPicker& CLocal = m_CTempoPicker;
    int iNumOfBeats = m_CBeatProgram.TrackWith(
        m_afOnset.data(), [&CLocal](int t) { return CLocal.LocalPeriodAt(t); }, iTracked, fTightness,
        m_aiBeatFrames.data(), static_cast<int>(m_aiBeatFrames.size()));
    int iLeading = 0;
    while (iLeading < iNumOfBeats &&
           m_aiBeatFrames[static_cast<size_t>(iLeading)] < iFirstOnset - kiEdgeSlack)
        ++iLeading;
    std::copy(m_aiBeatFrames.begin() + iLeading, m_aiBeatFrames.begin() + iNumOfBeats,
              m_aiBeatFrames.begin());
    iNumOfBeats -= iLeading;
    return iNumOfBeats;
}

float CryvBEAT4::MaxFeatureNear(int iFrame, CSpectralFluxEnvelope::Feature_t eFeature, int iRadius) const
{
    const int iFrames = m_pCEnvelope->GetNumOfFrames();
    float fMax = 0.F;
    for (int t = std::max(0, iFrame - iRadius); t <= std::min(iFrames - 1, iFrame + iRadius); ++t)
        fMax = std::max(fMax, m_pCEnvelope->GetFeature(t, eFeature));
    return fMax;
}

float CryvBEAT4::BeatTempoAt(int iMark) const
{
    const std::vector<stBeatInfoEntry>& asList = m_asLists[kTempoVariable];
    const int iNum = static_cast<int>(asList.size());
    if (iNum < 2)
        return 0.F;
    // One beat is two marks; at the ends one mark interval stands for half a beat.
    const int iFrom = std::max(0, iMark - 1), iTo = std::min(iNum - 1, iMark + 1);
    const float fHalfBeats = static_cast<float>(iTo - iFrom) * .5F;
    const float fSpan = static_cast<float>(asList[static_cast<size_t>(iTo)].position -
                                           asList[static_cast<size_t>(iFrom)].position);
    return fSpan > 0.F ? 60.F * static_cast<float>(m_iSampleRate) * fHalfBeats / fSpan : 0.F;
}

void CryvBEAT4::BuildTrackedList(int iNumOfBeats, int iStartPos, bool bKeepBackward, bool bLevelSettled)
{
    std::vector<stBeatInfoEntry>& asList = m_asLists[kTempoVariable];
    asList.clear();
    int iNumOfMarks = 0;
    for (int i = 0; i < iNumOfBeats; ++i)
    {
        const int iFrame = m_aiBeatFrames[static_cast<size_t>(i)];
        m_aiMarkFrames[static_cast<size_t>(iNumOfMarks)] = iFrame;
        asList.push_back({iFrame * m_iHop, m_afOnset[static_cast<size_t>(iFrame)], 0.F, 0.F});
        ++iNumOfMarks;
        if (i + 1 == iNumOfBeats)
            break;
        const int iNext = m_aiBeatFrames[static_cast<size_t>(i) + 1];
        const int iMid = (iFrame + iNext) / 2;
        m_aiMarkFrames[static_cast<size_t>(iNumOfMarks)] = iMid;
        asList.push_back(
            {(iFrame * m_iHop + iNext * m_iHop) / 2, m_afOnset[static_cast<size_t>(iMid)], 0.F, 0.F});
        ++iNumOfMarks;
    }
    for (int j = 0; j < iNumOfMarks; ++j)
    {
        const int iFrame = m_aiMarkFrames[static_cast<size_t>(j)];
        m_afMarkFlux[static_cast<size_t>(j)] =
            MaxFeatureNear(iFrame, CSpectralFluxEnvelope::kFlux, kiFeatureRadius);
        m_afMarkLow[static_cast<size_t>(j)] =
            MaxFeatureNear(iFrame, CSpectralFluxEnvelope::kLowFlux, kiFeatureRadius);
        m_afMarkHarmonic[static_cast<size_t>(j)] =
            MaxFeatureNear(iFrame, CSpectralFluxEnvelope::kHarmonicChange, kiHarmonicRadius);
        const unsigned char* pucShape = m_pCEnvelope->GetLowShape(iFrame + kiLowShapeDelay);
        std::copy(pucShape, pucShape + CMeterVote::kiNumOfShapeBands,
                  m_aucMarkLowShape.begin() + j * CMeterVote::kiNumOfShapeBands);
    }
    for (int j = 0; j < iNumOfMarks; ++j)
    {
        stBeatInfoEntry& sMark = asList[static_cast<size_t>(j)];
        sMark.bpm = BeatTempoAt(j);
        sMark.probability = std::min(1.F, sMark.transitionEnergy / kfFullProbabilityStrength);
    }
    DecideMeter(bLevelSettled);

    int iDropped = 0;
    if (iStartPos > 0 && !bKeepBackward)
    {
        while (iDropped < iNumOfMarks && asList[static_cast<size_t>(iDropped)].position < iStartPos)
            ++iDropped;
        asList.erase(asList.begin(), asList.begin() + iDropped);
    }
    const int iMarksPerBar = m_sMeter.iMarksPerBar;
    m_aiFirstDownbeat[kTempoVariable] =
        iMarksPerBar > 0 ? PositiveModulo(m_sMeter.iDownbeatMark - iDropped, iMarksPerBar) : 0;

    // The dominant tempo: the median beat tempo of the beats.
    int iNumOfValues = 0;
    for (size_t j = static_cast<size_t>(PositiveModulo(m_aiFirstDownbeat[kTempoVariable], 2));
         j < asList.size(); j += 2)
        if (asList[j].bpm > 0.F)
            m_afSortScratch[static_cast<size_t>(iNumOfValues++)] = asList[j].bpm;
    m_fOverallTempo = 0.F;
    if (iNumOfValues > 0)
    {
        std::nth_element(m_afSortScratch.begin(), m_afSortScratch.begin() + iNumOfValues / 2,
                         m_afSortScratch.begin() + iNumOfValues);
        m_fOverallTempo = m_afSortScratch[static_cast<size_t>(iNumOfValues / 2)];
    }
    m_iDownbeatPos = 0;
    m_iMeterPeriod = 0;
    if (!asList.empty() && iMarksPerBar > 0 && m_fOverallTempo > 0.F)
    {
        m_iDownbeatPos =
            asList[std::min(asList.size() - 1, static_cast<size_t>(m_aiFirstDownbeat[kTempoVariable]))]
                .position;
        m_iMeterPeriod =
            static_cast<int>(std::lround(30. * m_iSampleRate * m_sMeter.iMarksPerBar / m_fOverallTempo));
    }
}

void CryvBEAT4::DecideMeter(bool bLevelSettled)
{
    const int iNumOfMarks = static_cast<int>(m_asLists[kTempoVariable].size());
    // The chords' bars only once the beat is settled: the metrical-level rules were measured on the
    // onsets' vote, and a slow 12/8 bar of four dotted quarters is longer than the bar they double.
    int iChordChangeMark = 0;
    const float fHalfBarChordShare = bLevelSettled ? HalfBarChordShare(&iChordChangeMark) : -1.F;
    m_sMeter = CMeterVote::Decide(m_afMarkLow.data(), m_afMarkHarmonic.data(), m_afMarkFlux.data(),
                                  m_aucMarkLowShape.data(), iNumOfMarks, m_bIsBeatMusic, fHalfBarChordShare,
                                  iChordChangeMark);
    if (m_sMeter.iMarksPerBar == 0)
        m_sMeter.iDownbeatMark = m_sMeter.iBeatParity;
}

float CryvBEAT4::HalfBarChordShare(int* piChangeMark) const
{
    return CMeterVote::HalfBarChordShare(m_pCEnvelope->GetChromaProfiles(),
                                         m_pCEnvelope->GetNumOfKeptProfiles(),
                                         CSpectralFluxEnvelope::kiChromaFactor, m_aiMarkFrames.data(),
                                         static_cast<int>(m_asLists[kTempoVariable].size()), piChangeMark);
}

void CryvBEAT4::BuildStraightList()
{
    const std::vector<stBeatInfoEntry>& asTracked = m_asLists[kTempoVariable];
    std::vector<stBeatInfoEntry>& asStraight = m_asLists[kTempoStraight];
    asStraight.clear();
    m_fStraightTempo = 0.F;
    m_aiFirstDownbeat[kTempoStraight] = 0;
    // Least-squares line through the beats (the marks of the downbeat's parity).
    const size_t iParity = static_cast<size_t>(m_aiFirstDownbeat[kTempoVariable] % 2);
    double dN = 0., dSumK = 0., dSumP = 0., dSumKK = 0., dSumKP = 0.;
    for (size_t j = iParity, k = 0; j < asTracked.size(); j += 2, ++k)
    {
        const double dK = static_cast<double>(k), dP = asTracked[j].position;
        dN += 1.;
        dSumK += dK;
        dSumP += dP;
        dSumKK += dK * dK;
        dSumKP += dK * dP;
    }
    const double dDenominator = dN * dSumKK - dSumK * dSumK;
    if (dN < 2. || !(dDenominator > 0.))
        return;
    const double dBeat = (dN * dSumKP - dSumK * dSumP) / dDenominator;
    const double dFirst = (dSumP - dBeat * dSumK) / dN;
    if (!(dBeat > 1.))
        return;
    m_fStraightTempo = static_cast<float>(60. * m_iSampleRate / dBeat);
    const double dHalf = .5 * dBeat;
    // The grid spans the tracked list; its mark 0 lies on the first tracked beat's line position
    // minus whole half beats down to the first tracked mark.
    const double dStart = asTracked.front().position;
    const double dEnd = asTracked.back().position;
    double dPos = dFirst - std::floor((dFirst - dStart) / dHalf) * dHalf;
    // Marks before the first sample cannot be played.
    while (dPos < 0.)
        dPos += dHalf;
    const int iMarksPerBar = m_sMeter.iMarksPerBar;
    const double dDownbeat = m_iDownbeatPos;
    double dBestDistance = 1e300;
    for (int k = 0; dPos <= dEnd + .5 * dHalf && asStraight.size() < asStraight.capacity();
         ++k, dPos += dHalf)
    {
        asStraight.push_back({static_cast<int>(std::lround(dPos)), 0.F, m_fStraightTempo, 1.F});
        if (std::fabs(dPos - dDownbeat) < dBestDistance)
        {
            dBestDistance = std::fabs(dPos - dDownbeat);
            m_aiFirstDownbeat[kTempoStraight] = iMarksPerBar > 0 ? k % iMarksPerBar : 0;
        }
    }
}
