// Meter, downbeat and beat phase of engine version 4, voted over the whole signal.
//
// Input: three features at every mark (beats and the midpoints between them): low-band onset
// strength (kick drum, bass), harmonic change (chords change mostly at bar starts) and the full
// onset strength. Each feature is divided by its mean, so only its shape over the marks counts.
//   1. Beat phase: the marks of one parity are the beats. The parity whose marks carry more
//      low-band onsets and harmonic change wins; off-beat hi-hats, which raise only the full
//      onset strength, cannot pull the beats onto the off-beats.
//   2. Bar length: for each candidate number of beats per bar m, the beats are split into m
//      phase classes; the margin of the best class over the mean of the others measures how
//      clearly a bar of m beats repeats. A true bar of m beats gives the full margin, its
//      multiples a smaller one (their other classes hold a downbeat too) and its divisors at
//      most half. Harmonic change counts fully, low-band onsets with kfLowWeight.
//   3. Downbeat: the best phase class of the chosen bar length.
// Every bar of the signal votes, the tail included. Nothing is allocated.
#pragma once

class CMeterVote
{
public:
    static constexpr int kaiBeatsPerBar[] = {2, 3, 4, 5, 7};
    static constexpr int kiNumOfCandidates = 5;
    static constexpr float kfLowWeight = .5F;
    static constexpr float kfLowPhaseWeight = 1.F;

    struct stDecision
    {
        int iBeatsPerBar = 0;  // 0: too few beats to decide
        int iDownbeatMark = 0; // first mark that is a downbeat, 0 .. 2 x beats per bar - 1
        int iBeatParity = 0;   // 0: even marks are beats, 1: odd marks
    };

    // Features of iNumOfMarks marks (mark 2i is beat i of the tracked sequence, mark 2i+1 the
    // midpoint after it). bPreferFour: beat-oriented music, bars of 4 beats get a bonus.
    static stDecision Decide(const float* pfLow, const float* pfHarmonic, const float* pfFlux,
                             int iNumOfMarks, bool bPreferFour);

    // The margin of step 2 for m beats per bar over the beat-level values pfValues (n of them).
    static float BarMargin(const float* pfValues, int iNumOfValues, int iBeatsPerBar, int iStride,
                           int iOffset);
};
