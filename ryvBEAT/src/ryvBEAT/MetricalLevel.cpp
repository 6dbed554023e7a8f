/*
 * Stateless predicates, each deciding from measurements computed elsewhere whether the tracked
 * tempo should change by a fixed factor: doubled, raised by half, tripled, or cut to two thirds or
 * a third. Most first check that the changed tempo stays within the given bound or fast range.
 */
#include "ryvBEAT/MetricalLevel.h"

#include <algorithm>

// The negated comparisons reject a NaN tempo as well as a zero or negative one.
bool CMetricalLevel::ShouldDoubleTempo(int iMarksPerBar, float fBpm, float fMaxBpm)
{
    // Two marks per beat.
    if (iMarksPerBar <= 2 * kiMaxBeatsOfSlowBar || !(fBpm > 0.F) || !(2.F * fBpm <= fMaxBpm))
        return false;
    // Each mark is half a beat, 30/fBpm seconds: 14 marks at 84 BPM give 30·14/84 = 5 s, above 4
    // s, so the tempo should double to 168.
    const float fBarSeconds = 30.F * static_cast<float>(iMarksPerBar) / fBpm;
    return fBarSeconds > kfMaxBarSeconds;
}

bool CMetricalLevel::SubdivisionsAskForDouble(float fSubdivisionShare, float fBpm, float fMaxBpm)
{
    return fBpm > 0.F && 2.F * fBpm <= fMaxBpm && fSubdivisionShare >= kfMinSubdivisionShare;
}

bool CMetricalLevel::LowBandAsksForTwoThirds(float fLowAtPeriod, float fLowAtTwoThirds, float fBpm,
                                             float fMaxBpm)
{
    // Example: 0.4 at two thirds with 0.15 at the period passes (0.15 < 0.5·0.4 = 0.2); 0.25 at
    // the period would not.
    return fBpm > 0.F && 1.5F * fBpm <= fMaxBpm && fLowAtTwoThirds >= kfMinLowCorrelation &&
           fLowAtPeriod < kfMaxLowShareAtPick * fLowAtTwoThirds;
}

bool CMetricalLevel::TwoBeatBarAsksForDouble(int iMarksPerBar, float fMidpointShare, float fBpm,
                                             float fHalfBarChordShare)
{
    // A negative share means unknown and never makes four, so only a known share of at most 0.3
    // blocks the doubling.
    const bool bChordsMakeFour = fHalfBarChordShare >= 0.F && fHalfBarChordShare <= kfMaxFourBeatChordShare;
    // Four marks are two beats.
    return iMarksPerBar == 4 && fMidpointShare >= kfMinMidpointShare && 2.F * fBpm >= kfMinFastBpm &&
           2.F * fBpm <= kfMaxFastBpm && !bChordsMakeFour;
}

bool CMetricalLevel::BasslessStrokesAskForDouble(float fFullShare, float fLowShare, float fBpm)
{
    // A negative fLowShare fails here, so no doubling when neither side has low-band flux.
    return fFullShare >= kfMinBasslessStrokeShare && fLowShare >= 0.F && fLowShare <= kfMaxBasslessLowShare &&
           2.F * fBpm >= kfMinFastBpm && 2.F * fBpm <= kfMaxFastBpm;
}

bool CMetricalLevel::ChordsAskForDouble(float fAtOne, float fAtOneAndAHalf, float fAtTwo, float fBpm,
                                        float fMaxBpm)
{
    // The lead is over the larger neighbour: 0.6 against max(0.4, 0.45) passes, since 1.3·0.45 =
    // 0.585.
    return fBpm > 0.F && 2.F * fBpm <= fMaxBpm && fAtOneAndAHalf >= kfMinHalfBarCorrelation &&
           fAtOneAndAHalf >= kfMinHalfBarLead * std::max(fAtOne, fAtTwo);
}

bool CMetricalLevel::FullBandAsksForTwoThirds(float fAtPeriod, float fAtFourThirds, float fBpm, float fMaxBpm)
{
    return fBpm > 0.F && 1.5F * fBpm <= fMaxBpm && fAtFourThirds >= kfMinTwoBeatRepetition &&
           fAtFourThirds >= kfMinTwoBeatLead * fAtPeriod;
}

bool CMetricalLevel::ChordsEveryBeatAskForTriple(float fAtOne, float fAtTwo, float fThirdsOverBeats,
                                                 float fThirdsOverMidpoints, float fBpm, float fMaxBpm)
{
    // A tie between fAtOne and fAtTwo passes; thirds exactly as strong as the midpoints do not.
    return fBpm > 0.F && 3.F * fBpm <= fMaxBpm && fAtOne >= kfMinChordPerBeatCorrelation &&
           fAtOne >= fAtTwo && fThirdsOverBeats >= kfMinThirdsShare && fThirdsOverMidpoints > 1.F;
}

// The tempo falls to two thirds here, so the lower bound is checked: 90 BPM gives 60.
bool CMetricalLevel::AccentsAskForDottedBeat(int iMarksPerBar, float fAtOne, float fAtOneAndAHalf,
                                             float fLowAtOne, float fLowAtOneAndAHalf, float fBpm,
                                             float fMinBpm)
{
    // Six marks are three beats.
    return iMarksPerBar == 6 && fBpm > 0.F && fBpm * 2.F / 3.F >= fMinBpm &&
           fAtOneAndAHalf >= kfMinDottedRepetition && fAtOneAndAHalf >= kfMinDottedLead * fAtOne &&
           fLowAtOneAndAHalf > 0.F && fLowAtOneAndAHalf >= kfMinDottedLowShare * fLowAtOne;
}

// Three tracked beats become one, so a third of fBpm must reach fMinBpm.
bool CMetricalLevel::EighthsAskForDottedBeat(int iMarksPerBar, float fAtOne, float fAtThree,
                                             float fChordsAtOne, float fChordsAtThree, float fBpm,
                                             float fMinBpm)
{
    // Six marks are three beats.
    return iMarksPerBar == 6 && fBpm > 0.F && fBpm / 3.F >= fMinBpm && fAtOne > 0.F &&
           fAtThree >= kfMinDottedBarLead * fAtOne && fChordsAtOne > 0.F &&
           fChordsAtThree < kfMaxDottedBarChordShare * fChordsAtOne;
}
