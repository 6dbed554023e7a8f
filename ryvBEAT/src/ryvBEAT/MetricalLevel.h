// Octave evidence of engine version 4: whether the beat level that the tempo picker and the
// meter vote found is the one listeners tap, or a slower one.
//
// The tempo picker's comb salience favours slow levels when the music repeats at both (every
// beat of a fast groove also repeats at twice its period). The meter vote then counts bars at
// that level; a bar of more than kfMaxBarSeconds means the beat is too slow: no meter of the
// voted bar lengths (2 to 7 beats) makes bars that long, while fast odd meters tracked at half
// tempo do (7/8 at 168 eighths per minute gives a vote of 7 beats at 84, a 5 s bar).
#pragma once

class CMetricalLevel
{
public:
    static constexpr float kfMaxBarSeconds = 4.F;

    // True when the beat should be twice as fast: iMarksPerBar marks (two per beat) at fBpm make
    // a bar longer than kfMaxBarSeconds, and the doubled tempo stays at or below fMaxBpm.
    static bool ShouldDoubleTempo(int iMarksPerBar, float fBpm, float fMaxBpm);
};
