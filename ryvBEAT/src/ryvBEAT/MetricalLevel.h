// Octave evidence of engine version 4: whether the beat level that the tempo picker and the
// meter vote found is the one listeners tap, or a slower one.
//
// The tempo picker's comb salience favours slow levels when the music repeats at both (every
// beat of a fast groove also repeats at twice its period). The meter vote then counts bars at
// that level; a bar of more than four beats lasting more than kfMaxBarSeconds means the beat is
// too slow: fast odd meters tracked at half tempo make such bars (7/8 at 168 eighths per minute
// gives a vote of 7 beats at 84, a 5 s bar), while bars of up to four beats are that long in slow
// music (12/8 and 6/8 at 54 dotted quarters, 4/4 below 60).
//
// Subdivisions mark the level below the beat. When the positions half and a quarter of a beat
// after each beat both carry onsets of nearly the beat's strength (full-band flux), every
// eighth and sixteenth of this level is played with weight: a fast groove at half tempo, whose
// beat is the level twice as fast.
//
// Kicks and bass mark beats. An even stream of eighths (hi-hats) repeats after three of them
// as well as after two, and the tempo prior may then prefer the period of one and a half
// beats; the low band repeats after a beat but not after one and a half, and so names the
// period of two thirds of the picked one.
#pragma once

class CMetricalLevel
{
public:
    static constexpr float kfMaxBarSeconds = 4.F;
    static constexpr int kiMaxBeatsOfSlowBar = 4;

    // True when the beat should be twice as fast: iMarksPerBar marks (two per beat) at fBpm make
    // a bar of more than kiMaxBeatsOfSlowBar beats longer than kfMaxBarSeconds, and the doubled
    // tempo stays at or below fMaxBpm.
    static bool ShouldDoubleTempo(int iMarksPerBar, float fBpm, float fMaxBpm);

    // The low band's repetition at two thirds of the picked period that counts as clear, and the
    // share of it the picked period must stay below.
    static constexpr float kfMinLowCorrelation = .3F;
    static constexpr float kfMaxLowShareAtPick = .5F;

    // True when the low band (autocorrelation shares fLowAtPeriod at the picked period,
    // fLowAtTwoThirds at two thirds of it) asks for 1.5 times the tempo fBpm, within fMaxBpm.
    static bool LowBandAsksForTwoThirds(float fLowAtPeriod, float fLowAtTwoThirds, float fBpm, float fMaxBpm);

    // Fast grooves with a clave or a syncopated bass line repeat after three of their eighths,
    // and the tempo prior may take that for the beat (two thirds of the tempo). The full band
    // then repeats after two and four of the real beats (4/3 and 8/3 of the picked period) at
    // least nearly as much as after one and two picked periods, which an even beat at its own
    // level never does: its bars are whole multiples of its period.
    static constexpr float kfMinTwoBeatRepetition = .3F;
    static constexpr float kfMinTwoBeatLead = .9F;

    // True when the full band's repetition after 4/3 or 8/3 of the picked period (the larger,
    // fAtFourThirds) reaches kfMinTwoBeatRepetition and kfMinTwoBeatLead times that after the
    // period or twice it (the larger, fAtPeriod), within fMaxBpm for 1.5 times fBpm.
    static bool FullBandAsksForTwoThirds(float fAtPeriod, float fAtFourThirds, float fBpm, float fMaxBpm);

    // Mean full-band flux at the midpoints and at the quarter points (the stronger of the two in
    // each beat) as shares of that at the beats; the smaller of the two shares must reach this.
    static constexpr float kfMinSubdivisionShare = .4F;

    // True when fSubdivisionShare (the smaller share above) reaches kfMinSubdivisionShare and the
    // doubled tempo stays at or below fMaxBpm.
    static bool SubdivisionsAskForDouble(float fSubdivisionShare, float fBpm, float fMaxBpm);

    // Fast music felt in two. A fast 4/4 tracked at half tempo shows bars of two beats whose
    // midpoints (its real beats 2 and 4) carry much of the beats' onset strength; a 2/4 piece
    // at the same level looks alike, and only the tempo tells them apart: doubled, the one lies
    // where fast 4/4 grooves are played, the other beyond it (or below it). Dotted-quarter
    // beats of 6/8 and slow 2/4 bars with light off-beats have weak midpoints.
    // A ballad of four beats to the bar whose kick and snare make bars of two as salient is no
    // such piece: its chords change at one beat of four and hardly two beats later, where a fast
    // 4/4 at half tempo changes them at its bars, every second tracked beat.
    static constexpr float kfMinMidpointShare = .25F;
    static constexpr float kfMinFastBpm = 156.F;
    static constexpr float kfMaxFastBpm = 212.F;
    static constexpr float kfMaxFourBeatChordShare = .3F;

    // True when iMarksPerBar is a bar of two beats, fMidpointShare (the weaker of the midpoints'
    // and the beats' mean full-band flux as a share of the stronger) reaches kfMinMidpointShare,
    // twice fBpm lies within kfMinFastBpm .. kfMaxFastBpm, and the chords do not make the bar four
    // beats long: fHalfBarChordShare (CMeterVote::HalfBarChordShare at the tracked beats, -1 when
    // it cannot be told) is unknown or above kfMaxFourBeatChordShare.
    static bool TwoBeatBarAsksForDouble(int iMarksPerBar, float fMidpointShare, float fBpm,
                                        float fHalfBarChordShare = -1.F);

    // Bass and chords in turn (a polka's oom-pah, gypsy jazz's la pompe) tracked at half tempo:
    // one of the beats and the midpoints between them is the bass notes, the other the chords,
    // struck as loudly but without bass. At a level's own tempo the midpoints are off-beats,
    // weaker than the beats, or they carry a bass or kick of their own (busy eighths, Latin bass
    // lines); off-beat strokes as loud as the beats and without bass are dance music's, whose
    // doubled tempo lies beyond fast music's.
    static constexpr float kfMinBasslessStrokeShare = .8F;
    static constexpr float kfMaxBasslessLowShare = .5F;

    // True when, of the beats and the midpoints between them, the one with less low-band flux
    // carries at least kfMinBasslessStrokeShare of the other's mean full-band flux (fFullShare)
    // and at most kfMaxBasslessLowShare of its low-band flux (fLowShare, negative when neither
    // has any), and twice fBpm lies within kfMinFastBpm .. kfMaxFastBpm.
    static bool BasslessStrokesAskForDouble(float fFullShare, float fLowShare, float fBpm);

    // Correlations of the harmonic change after 1, 1.5 and 2 beats (shares of its energy). A
    // fast waltz at half tempo has bars of one and a half beats: its chords repeat after 1.5
    // beats clearly more than after 1 or 2.
    static constexpr float kfMinHalfBarCorrelation = .5F;
    // A 12/8 tracked at the quarter-note level, bars of three beats, leads by up to 1.18 too.
    static constexpr float kfMinHalfBarLead = 1.3F;

    // True when fAtOneAndAHalf reaches kfMinHalfBarCorrelation and kfMinHalfBarLead times the
    // larger of fAtOne and fAtTwo, and twice fBpm stays at or below fMaxBpm.
    static bool ChordsAskForDouble(float fAtOne, float fAtOneAndAHalf, float fAtTwo, float fBpm,
                                   float fMaxBpm);

    // A waltz tracked one beat per bar. Chords last a bar or more, so at the beat level they
    // change every second, third or fourth beat; when they change after every picked beat about
    // as much as after every second one, the picked beat is a bar. When the points a third and
    // two thirds of the way to the next beat carry more onset strength than the midpoints (bass
    // on one, chords on two and three), the bar holds three beats: the beat is three times as
    // fast.
    // The thirds must be played: a bar whose only stroke is its one is rightly counted in bars.
    static constexpr float kfMinChordPerBeatCorrelation = .65F;
    static constexpr float kfMinThirdsShare = .15F;

    // True when the harmonic change's repetition after one picked beat (fAtOne) reaches
    // kfMinChordPerBeatCorrelation and that after two (fAtTwo), the mean full-band flux at the
    // thirds reaches kfMinThirdsShare of that at the beats (fThirdsOverBeats) and exceeds that at
    // the midpoints (fThirdsOverMidpoints above 1), and three times fBpm stays at or below
    // fMaxBpm.
    static bool ChordsEveryBeatAskForTriple(float fAtOne, float fAtTwo, float fThirdsOverBeats,
                                            float fThirdsOverMidpoints, float fBpm, float fMaxBpm);

    // Compound meter tracked at the quarter-note level. A bar of 6/8 or 12/8 holds three picked
    // beats of two eighths each, and its real beats (three eighths) start halfway through the
    // second: the full band repeats after one and a half picked beats nearly as much as after
    // one, which in a bar of three real beats falls on the weak off-beat eighths.
    static constexpr float kfMinDottedRepetition = .3F;
    static constexpr float kfMinDottedLead = .7F;
    // A waltz with busy eighths repeats after one and a half beats in the full band as well; its
    // bass and kick play the one and repeat after beats and bars only. In compound meter they mark
    // the dotted quarters, so the low band repeats after one and a half picked beats too: at least
    // this share of its repetition after one.
    static constexpr float kfMinDottedLowShare = .3F;

    // True when iMarksPerBar is a bar of three beats, the full band's repetition after 1.5 picked
    // beats (fAtOneAndAHalf) reaches kfMinDottedRepetition and kfMinDottedLead times that after
    // one (fAtOne), the low band's after 1.5 (fLowAtOneAndAHalf) is positive and reaches
    // kfMinDottedLowShare times that after one (fLowAtOne), and two thirds of fBpm stay at or
    // above fMinBpm.
    static bool AccentsAskForDottedBeat(int iMarksPerBar, float fAtOne, float fAtOneAndAHalf, float fLowAtOne,
                                        float fLowAtOneAndAHalf, float fBpm, float fMinBpm);

    // Slow compound meter tracked at the eighth-note level. The tempo prior can prefer the eighths
    // of a 6/8 or 12/8 at 50-60 dotted quarters (150-180 BPM) to its real beat, and the vote then
    // makes bars of three tracked beats: the dotted quarter. The full band repeats after those
    // three eighths far more than after one, as a waltz's does after its bar; but a waltz's chords
    // change at its bars, so its harmonic change repeats after three beats at least nearly as
    // much as after one, while chords that last a bar of four dotted quarters (or two) repeat less
    // after one dotted quarter than after an eighth.
    static constexpr float kfMinDottedBarLead = 1.5F;
    static constexpr float kfMaxDottedBarChordShare = .7F;

    // True when iMarksPerBar is a bar of three beats, the full band's repetition after three
    // picked beats (fAtThree) reaches kfMinDottedBarLead times that after one (fAtOne, positive),
    // the harmonic change's after three (fChordsAtThree) stays below kfMaxDottedBarChordShare
    // times that after one (fChordsAtOne), and a third of fBpm stays at or above fMinBpm.
    static bool EighthsAskForDottedBeat(int iMarksPerBar, float fAtOne, float fAtThree, float fChordsAtOne,
                                        float fChordsAtThree, float fBpm, float fMinBpm);
};
