// Meter, downbeat and beat phase of engine version 4, voted over the whole signal.
//
// Input: three onset features at every mark (beats and the midpoints between them): low-band onset
// strength (kick drum, bass), harmonic change (chords change mostly at bar starts) and the full
// onset strength. Each feature is divided by its mean, so only its shape over the marks counts.
// Besides, the low band's spectral shape at every mark (band levels), for the beat parity only.
// Bar lengths are counted in marks, as the time-signature index is: 4, 6, 8, 10 and 14 marks are
// bars of 2, 3, 4, 5 and 7 beats. (Bars of an odd number of marks, 7/8 tracked at the quarter-note
// level, were tried and measured: they were chosen for more 4/4 and 5/4 pieces than for 7/8 ones.)
//   1. Bar-start salience of every mark phase of a bar length: harmonic change, low-band onsets
//      (kfLowWeight), a little full onset strength, and the onsets of the phase's parity (the
//      beats are the marks of the downbeat's parity; log-magnitude flux is spread over the
//      whole spectrum, so kick and snare strokes outweigh off-beat hi-hats of any loudness).
//   2. Bar length: the margin of the best phase over the mean of the other phases that could be
//      downbeats too (the other beats). A true bar
//      gives the full margin, its multiples a smaller one (their other phases hold a downbeat
//      too) and its divisors at most half. Bars of 5 and 7 beats need clearer evidence, and so
//      do bars of 4 beats against bars of 2: grooves repeat over two bars, which lends the
//      doubled bar a margin of its own (prior .78, measured; see ryvBEAT4.h).
//   3. Downbeat: the best phase of the chosen bar, where low-band onsets count fully
//      (kfLowPhaseWeight): the bass and kick drum mark the one, while for the bar length they
//      would favour half bars as well.
//      Here the parity also gains by its sameness (kfSamenessWeight): how much less the low
//      band's spectral shape changes from its marks to the marks one chosen bar later than at the
//      other parity's. A drum kit plays the same sample at the same place of every bar, a bass
//      line changes its pitch, so on grooves whose off-beats carry a loud bass or open hats the
//      beats still show as the marks that repeat (see ryvBEAT4.h, eighth round). For the bar
//      length it would cancel: every phase of a parity gets the same.
//   4. Bars of 4 beats against bars of 2, when the tracked level is settled: chords change at bar
//      lines, and a bar mostly holds one. The pitch classes of two beats before and two beats after
//      every beat are compared (HalfBarChordShare); where they differ at one beat phase of four and
//      hardly two beats later (at most kfMaxHalfBarChordShare as much), the bar is four beats long
//      and starts within a mark of that phase, whatever the onsets vote: the kick drum on one and
//      three and the snare on two and four make two-beat bars as salient as four-beat ones.
// Every bar of the signal votes, the tail included. Nothing is allocated.
#pragma once

class CMeterVote
{
public:
    static constexpr int kiNumOfCandidates = 5;
    static constexpr int kaiMarksPerBar[kiNumOfCandidates] = {4, 6, 8, 10, 14};
    static constexpr float kafBarPrior[kiNumOfCandidates] = {1.F, 1.F, .78F, .8F, .8F};
    static constexpr int kiMaxMarksPerBar = 14;
    static constexpr float kfLowWeight = .5F;
    static constexpr float kfLowPhaseWeight = 1.F;
    static constexpr float kfFluxWeight = .1F;
    static constexpr float kfParityWeight = 1.F;
    static constexpr float kfParityLowWeight = 2.F;
    static constexpr float kfFourBonus = 1.25F;
    static constexpr int kiNumOfShapeBands = 8;
    static constexpr float kfSamenessWeight = 4.5F;
    // A bar length needs this many whole bars before it can be voted for.
    static constexpr int kiMinBars = 4;
    // The most the chords may change two beats after the beat phase where they change most (as a
    // share of that change) for the bar to be four beats long (ryvBEAT4.h, tenth round).
    static constexpr float kfMaxHalfBarChordShare = .43F;
    static constexpr int kiNumOfPitchClasses = 12;

    struct stDecision
    {
        int iMarksPerBar = 0;  // the time-signature index; 0: too few marks to decide
        int iDownbeatMark = 0; // first mark that is a downbeat, 0 .. marks per bar - 1
        int iBeatParity = 0;   // 0: even marks are beats, 1: odd marks
    };

    // Features of iNumOfMarks marks (mark 2i is beat i of the tracked sequence, mark 2i+1 the
    // midpoint after it). bPreferFour: beat-oriented music, bars of 4 beats get a bonus.
    // pucLowShape: kiNumOfShapeBands band levels of the low band per mark, logarithmic (half
    // decibels from the envelope), or null for none.
    static stDecision Decide(const float* pfLow, const float* pfHarmonic, const float* pfFlux,
                             const unsigned char* pucLowShape, int iNumOfMarks, bool bPreferFour,
                             float fHalfBarChordShare = -1.F, int iChordChangeMark = 0);
    // How much the chords change two beats after the beat phase (of four) where they change most,
    // as a share of that change; -1 when it cannot be told (fewer than four bars, no pitch at all).
    // pucProfiles: iNumOfProfiles pitch-class profiles of kiNumOfPitchClasses levels each, profile
    // k at frame k x iProfileHop; piMarkFrames: the frames of iNumOfMarks marks (mark 2i is beat
    // i). Each beat compares the summed profiles of the two beats before it with those of the two
    // after it (mean-free cosine distance); piChangeMark receives the mark of the phase where the
    // chords change most.
    static float HalfBarChordShare(const unsigned char* pucProfiles, int iNumOfProfiles, int iProfileHop,
                                   const int* piMarkFrames, int iNumOfMarks, int* piChangeMark);
    // How much less the low band's shape changes from a mark of each parity to the mark one bar
    // (iLag marks) later than from a mark of the other parity, over the mean change: the
    // parity's sameness, pfSameness[0] = -pfSameness[1]; 0 when nothing changes.
    static void ParitySameness(const unsigned char* pucLowShape, int iNumOfMarks, int iLag,
                               float* pfSameness);
};
