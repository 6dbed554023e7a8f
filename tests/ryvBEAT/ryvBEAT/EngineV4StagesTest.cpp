// The decision stages of engine version 4 on small hand-made inputs: tempo picker, local tempo
// and beat dynamic program, meter vote, and the beat phase of the whole engine.
#include "ryvBEAT/BeatDynamicProgram.h"
#include "ryvBEAT/MeterVote.h"
#include "ryvBEAT/MetricalLevel.h"
#include "ryvBEAT/TempoPicker.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
const float kfFrameRate = 100.F;

// An onset function with a pulse (a frame of iWidth) at every beat; bAccentEveryOther doubles
// every second pulse, the temptation to report half the tempo.
std::vector<float> PulseTrain(float fBpm, float fSeconds, bool bAccentEveryOther)
{
    std::vector<float> af(static_cast<size_t>(fSeconds * kfFrameRate), 0.F);
    const double dPeriod = 60. * kfFrameRate / fBpm;
    int k = 0;
    for (double dPos = 10.; dPos < static_cast<double>(af.size()); dPos += dPeriod, ++k)
        af[static_cast<size_t>(std::lround(dPos)) % af.size()] = bAccentEveryOther && k % 2 == 0 ? 2.F : 1.F;
    return af;
}

float PickBpm(const std::vector<float>& afOnset, float fHintBpm)
{
    CTempoPicker CPicker;
    EXPECT_TRUE(CPicker.Prepare(static_cast<int>(afOnset.size()), kfFrameRate));
    const float fPeriod = CPicker.PickPeriod(afOnset.data(), static_cast<int>(afOnset.size()), fHintBpm);
    return fPeriod > 0.F ? 60.F * kfFrameRate / fPeriod : 0.F;
}

// Lags are summed side by side; each must equal the plain sum in frame order bit for bit, also
// for lags near and beyond the end of a short range.
TEST(TempoPicker, AutocorrelationEqualsThePlainSumOfEachLag)
{
    std::vector<float> afOnset(700);
    for (size_t t = 0; t < afOnset.size(); ++t)
        afOnset[t] = std::fabs(std::sin(.37F * static_cast<float>(t))) + 1e-3F * static_cast<float>(t % 17);
    const float fMean = .61F;
    for (const auto& aiRange : {std::array<int, 3>{0, 700, 300}, std::array<int, 3>{100, 130, 40},
                                std::array<int, 3>{5, 20, 7}, std::array<int, 3>{0, 700, 0}})
    {
        const int iBegin = aiRange[0], iEnd = aiRange[1], iMaxLag = aiRange[2];
        std::vector<float> afAcf(static_cast<size_t>(iMaxLag) + 1, -1.F);
        CTempoPicker::Autocorrelate(afOnset.data(), fMean, iBegin, iEnd, iMaxLag, afAcf.data());
        for (int iLag = 0; iLag <= iMaxLag; ++iLag)
        {
            double dSum = 0.;
            for (int t = iBegin; t < iEnd - iLag; ++t)
                dSum += static_cast<double>(afOnset[static_cast<size_t>(t)] - fMean) *
                        (afOnset[static_cast<size_t>(t + iLag)] - fMean);
            const int iCount = iEnd - iBegin - iLag;
            EXPECT_EQ(afAcf[static_cast<size_t>(iLag)], iCount > 0 ? static_cast<float>(dSum / iCount) : 0.F)
                << "frames " << iBegin << " to " << iEnd << ", lag " << iLag;
        }
    }
}

TEST(TempoPicker, FastPulsesKeepTheirTempo)
{
    // Relative tolerance: a tenth of a frame on the period, refined over four periods.
    const float kfTolerance = .01F;
    struct
    {
        float fBpm;
        bool bAccent;
    } const asCases[] = {{176.F, false}, {150.F, false}, {66.F, false}, {120.F, true}, {96.F, true}};
    for (const auto& sCase : asCases)
    {
        const float fBpm = PickBpm(PulseTrain(sCase.fBpm, 30.F, sCase.bAccent), 0.F);
        EXPECT_NEAR(fBpm / sCase.fBpm, 1.F, kfTolerance) << sCase.fBpm << (sCase.bAccent ? " accented" : "");
    }
}

TEST(TempoPicker, HintSelectsTheMetricalLevel)
{
    const std::vector<float> afOnset = PulseTrain(176.F, 30.F, true);
    EXPECT_NEAR(PickBpm(afOnset, 90.F), 88.F, 1.F);
    EXPECT_NEAR(PickBpm(afOnset, 170.F), 176.F, 1.F);
}

TEST(TempoPicker, NothingPeriodicGivesNoTempo)
{
    EXPECT_EQ(PickBpm(std::vector<float>(3000, 0.F), 0.F), 0.F);
    EXPECT_EQ(PickBpm(std::vector<float>(3000, 1.F), 0.F), 0.F);
}

// Pulses whose tempo ramps from fFromBpm to fToBpm over fSeconds, with a seeded noise floor.
std::vector<float> RampTrain(float fFromBpm, float fToBpm, float fSeconds, unsigned uSeed)
{
    std::vector<float> af(static_cast<size_t>(fSeconds * kfFrameRate), 0.F);
    std::srand(uSeed);
    for (float& f : af)
        f = .2F * static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
    for (double dPos = 10.; dPos < static_cast<double>(af.size());)
    {
        // A stroke's onset lasts a few frames.
        const size_t iAt = static_cast<size_t>(std::lround(dPos));
        for (size_t j = iAt - 1; j <= iAt + 1 && j < af.size(); ++j)
            af[j] = j == iAt ? 1.F : .5F;
        const double dBpm = fFromBpm + (fToBpm - fFromBpm) * dPos / static_cast<double>(af.size());
        dPos += 60. * kfFrameRate / dBpm;
    }
    return af;
}

TEST(TempoPicker, LongRampsHaveATempoAndNoiseHasNone)
{
    // A tempo that moves by three quarters from one end to the other repeats at no single period
    // of the whole signal as much as a steady one (this one less than a tenth of its energy);
    // every few seconds of it do. Its tempo lies on the ramp.
    for (unsigned uSeed : {1u, 2u})
    {
        const float fBpm = PickBpm(RampTrain(80.F, 140.F, 40.F, uSeed), 0.F);
        EXPECT_GE(fBpm, 78.F) << uSeed;
        EXPECT_LE(fBpm, 142.F) << uSeed;
        // Noise alone, long and short, has no tempo.
        std::vector<float> afNoise(static_cast<size_t>(40.F * kfFrameRate));
        std::srand(uSeed);
        for (float& f : afNoise)
            f = static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
        EXPECT_EQ(PickBpm(afNoise, 0.F), 0.F) << uSeed;
        afNoise.resize(static_cast<size_t>(13.F * kfFrameRate));
        EXPECT_EQ(PickBpm(afNoise, 0.F), 0.F) << uSeed;
    }
}

// Played beats land a few frames early or late; within a few bars that makes stray peaks near
// the beat's lag, and the local period must stay with the beat, which its multiples confirm.
// Read at exact lags, one checkpoint in eleven strayed more than 5 % here; now fewer than one in
// forty may.
TEST(TempoPicker, LocalPeriodOfPlayedBeatsStaysAtTheBeat)
{
    const int iFrames = 4000;
    const float fPeriod = 40.F; // 150 BPM, 3/4 with an accented one
    int iCheckpoints = 0, iStrayed = 0;
    for (unsigned uSeed = 1; uSeed <= 16; ++uSeed)
    {
        std::vector<float> afOnset(iFrames, 0.F);
        unsigned uState = uSeed;
        int k = 0;
        for (float fPos = 10.F; fPos < static_cast<float>(iFrames - 5); fPos += fPeriod, ++k)
        {
            uState = uState * 1103515245U + 12345U; // up to 3 frames either way
            const int iJitter = static_cast<int>((uState >> 16) % 7U) - 3;
            afOnset[static_cast<size_t>(std::lround(fPos) + iJitter)] += k % 3 == 0 ? 2.F : 1.F;
        }
        CTempoPicker CPicker;
        ASSERT_TRUE(CPicker.Prepare(iFrames, kfFrameRate));
        std::vector<float> afPeriod(iFrames);
        CPicker.TrackLocalPeriod(afOnset.data(), iFrames, fPeriod, CTempoPicker::kfDefaultStepCost,
                                 afPeriod.data());
        for (int t = 300; t < iFrames - 300; t += 50)
        {
            const float fLocal = afPeriod[static_cast<size_t>(t)];
            EXPECT_NEAR(fLocal, fPeriod, 4.F) << "seed " << uSeed << ", frame " << t;
            ++iCheckpoints;
            iStrayed += std::fabs(fLocal - fPeriod) > 2.F ? 1 : 0;
        }
    }
    EXPECT_LT(40 * iStrayed, iCheckpoints);
}

TEST(MetricalLevel, BarsOfMoreThanFourBeatsLongerThanFourSecondsDoubleTheTempo)
{
    struct
    {
        int iMarksPerBar;
        float fBpm;
        bool bDouble;
    } const asCases[] = {
        {14, 84.F, true},   // 7/8 at 168 tracked at half tempo: 5 s bars
        {14, 90.F, true},   // 4.7 s
        {14, 120.F, false}, // 3.5 s
        {8, 60.F, false},   // 4 s: a slow 4/4 keeps its beat
        {8, 54.F, false},   // 12/8 at 54 dotted quarters: 4.4 s, slow music's bar
        {6, 40.F, false},   // 3/4 at 40: 4.5 s
        {10, 66.F, true},   // 5/4 at 66: 4.5 s
        {10, 100.F, false}, // 3 s
        {0, 60.F, false},   // no bar decided
        {8, 0.F, false},    // no tempo
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CMetricalLevel::ShouldDoubleTempo(sCase.iMarksPerBar, sCase.fBpm, CTempoPicker::kfMaxBpm),
                  sCase.bDouble)
            << sCase.iMarksPerBar << " marks at " << sCase.fBpm;
    // A doubled tempo beyond the picker's range is no candidate.
    EXPECT_FALSE(CMetricalLevel::ShouldDoubleTempo(14, 84.F, 160.F));
}

TEST(MetricalLevel, LowBandRepeatingAfterTwoThirdsTakesThatPeriod)
{
    struct
    {
        float fLowAtPeriod, fLowAtTwoThirds, fBpm;
        bool bTake;
    } const asCases[] = {
        {.02F, .49F, 113.F, true},  // kicks on every beat of 170, hats on eighths, picked at 113
        {.46F, .34F, 120.F, false}, // the low band repeats at the picked period
        {.1F, .15F, 120.F, false},  // no clear low-band repetition
        {.2F, .45F, 120.F, true},   // below half of it
        {.25F, .45F, 120.F, false}, // above half of it
        {.02F, .49F, 170.F, false}, // 255 BPM would leave the picker's range
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CMetricalLevel::LowBandAsksForTwoThirds(sCase.fLowAtPeriod, sCase.fLowAtTwoThirds,
                                                          sCase.fBpm, CTempoPicker::kfMaxBpm),
                  sCase.bTake)
            << sCase.fLowAtPeriod << " / " << sCase.fLowAtTwoThirds << " at " << sCase.fBpm;
}

TEST(MetricalLevel, FullBandRepeatingAfterTwoRealBeatsTakesTwoThirds)
{
    // Repetition of the full band after the picked period or twice it, and after 4/3 or 8/3 of
    // it (the larger of each pair).
    struct
    {
        const char* pcWhat;
        float fAtPeriod, fAtFourThirds, fBpm;
        bool bTake;
    } const asCases[] = {
        {"clave groove at 180 picked at 120", .76F, .76F, 120.F, true},
        {"syncopated groove at 150 picked at 100", .33F, .45F, 100.F, true},
        {"just above the lead", .4F, .37F, 120.F, true},
        {"6/8 at its own level, accents after four eighths", .52F, .42F, 166.F, false},
        {"even beat at its own level", .8F, .34F, 140.F, false},
        {"below the lead", .4F, .33F, 80.F, false},
        {"no clear repetition", .2F, .25F, 120.F, false},
        {"1.5 times the tempo beyond the picker's range", .76F, .76F, 170.F, false},
        {"no tempo", .76F, .76F, 0.F, false},
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CMetricalLevel::FullBandAsksForTwoThirds(sCase.fAtPeriod, sCase.fAtFourThirds, sCase.fBpm,
                                                           CTempoPicker::kfMaxBpm),
                  sCase.bTake)
            << sCase.pcWhat;
}

TEST(MetricalLevel, DenseStrongSubdivisionsDoubleTheTempo)
{
    struct
    {
        float fShare, fBpm;
        bool bDouble;
    } const asCases[] = {
        {.56F, 84.F, true},   // every eighth and sixteenth played with weight: fast groove at half tempo
        {.43F, 112.F, true},  // fast 2/4 felt one in a bar: beats, off-beat eighths and midpoints
        {.4F, 84.F, true},    // at the threshold
        {.37F, 126.F, false}, // strong midpoints, light quarter points
        {.1F, 120.F, false},  // ordinary subdivisions
        {.9F, 130.F, false},  // the doubled tempo would leave the picker's range
        {.9F, 0.F, false},    // no tempo
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CMetricalLevel::SubdivisionsAskForDouble(sCase.fShare, sCase.fBpm, CTempoPicker::kfMaxBpm),
                  sCase.bDouble)
            << sCase.fShare << " at " << sCase.fBpm;
}

TEST(MetricalLevel, TwoBeatBarsWithStrongMidpointsDoubleFastTempi)
{
    struct
    {
        int iMarksPerBar;
        float fShare, fBpm, fChordShare;
        bool bDouble;
    } const asCases[] = {
        {4, .34F, 100.F, -1.F, true},  // fast 4/4 at half tempo: backbeats on the midpoints, 200 doubled
        {4, .6F, 92.F, -1.F, true},    // 184
        {4, .25F, 80.F, -1.F, true},   // at the threshold share, 160
        {4, .13F, 96.F, -1.F, false},  // 6/8 in dotted quarters: nothing halfway between its beats
        {4, .39F, 112.F, -1.F, false}, // 2/4 march: doubled it would be 224, beyond fast 4/4
        {4, .32F, 72.F, -1.F, false},  // doubled 144: a moderate tempo, the slower level stays
        {4, .55F, 76.F, -1.F, false},  // slow 2/4 with even eighths: doubled 152, below fast 4/4
        {8, .6F, 96.F, -1.F, false},   // bars of four beats
        {6, .6F, 90.F, -1.F, false},   // bars of three beats
        {4, .6F, 0.F, -1.F, false},    // no tempo
        // The chords: a fast 4/4 at half tempo changes them every second tracked beat, at its bars.
        {4, .34F, 100.F, .8F, true},
        {4, .34F, 100.F, .41F, true},
        // A ballad at its own tempo whose kick and snare make bars of two: its chords change at
        // one beat of four and hardly two beats later.
        {4, .4F, 88.F, .07F, false},
        {4, .4F, 88.F, CMetricalLevel::kfMaxFourBeatChordShare, false},
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CMetricalLevel::TwoBeatBarAsksForDouble(sCase.iMarksPerBar, sCase.fShare, sCase.fBpm,
                                                          sCase.fChordShare),
                  sCase.bDouble)
            << sCase.iMarksPerBar << " marks, share " << sCase.fShare << " at " << sCase.fBpm << ", chords "
            << sCase.fChordShare;
}

TEST(MetricalLevel, BassAndChordsInTurnDoubleFastTempi)
{
    struct
    {
        const char* pcWhat;
        float fFullShare, fLowShare, fBpm;
        bool bDouble;
    } const asCases[] = {
        {"polka at half tempo, chords as loud as the bass", 1.03F, .21F, 91.6F, true},
        {"la pompe at half tempo, chords louder", 2.F, .32F, 103.4F, true},
        {"at the limits", .8F, .5F, 78.F, true},
        {"off-beat strokes weaker than the beats", .6F, .21F, 89.6F, false},
        {"off-beats with a bass of their own", .84F, .63F, 92.3F, false},
        {"doubled beyond fast music", 1.F, .2F, 110.F, false},
        {"doubled below fast music", 1.F, .2F, 75.F, false},
        {"no low band at all", 1.F, -1.F, 92.F, false},
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CMetricalLevel::BasslessStrokesAskForDouble(sCase.fFullShare, sCase.fLowShare, sCase.fBpm),
                  sCase.bDouble)
            << sCase.pcWhat;
}

TEST(MetricalLevel, ChordsRepeatingAfterABeatAndAHalfDoubleTheTempo)
{
    struct
    {
        const char* pcWhat;
        float fAtOne, fAtOneAndAHalf, fAtTwo, fBpm;
        bool bDouble;
    } const asCases[] = {
        {"fast waltz at half tempo", .44F, .64F, .41F, 90.F, true},
        {"just above the lead", .4F, .53F, .2F, 90.F, true},
        {"below the lead", .44F, .54F, .2F, 90.F, false},
        {"12/8 at the quarter-note level", .56F, .73F, .62F, 90.F, false},
        {"no clear repetition", .2F, .45F, .2F, 90.F, false},
        {"chords every bar of 2", .1F, .6F, .88F, 120.F, false},
        {"chords every bar of 3", .1F, .1F, .1F, 120.F, false},
        {"doubled tempo beyond the picker's range", .44F, .64F, .41F, 130.F, false},
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CMetricalLevel::ChordsAskForDouble(sCase.fAtOne, sCase.fAtOneAndAHalf, sCase.fAtTwo,
                                                     sCase.fBpm, CTempoPicker::kfMaxBpm),
                  sCase.bDouble)
            << sCase.pcWhat;
}

TEST(MetricalLevel, ChordsChangingEveryBeatTripleTheTempo)
{
    // Repetition of the harmonic change after one and two picked beats, and the thirds' flux over
    // the beats' and over the midpoints'.
    struct
    {
        const char* pcWhat;
        float fAtOne, fAtTwo, fThirdsOverBeats, fThirdsOverMidpoints, fBpm;
        bool bTriple;
    } const asCases[] = {
        {"fast waltz one in a bar, chords on two and three", .86F, .8F, .42F, 4.7F, 70.F, true},
        {"waltz ramp one in a bar", .71F, .49F, .2F, 1.5F, 50.F, true},
        {"at the thresholds", .65F, .65F, .15F, 1.1F, 70.F, true},
        {"chords every second beat", .56F, .73F, .3F, 2.F, 66.F, false},
        {"weaker than after two beats", .7F, .75F, .3F, 2.F, 70.F, false},
        {"midpoints stronger than thirds: not a bar of three", .86F, .8F, .3F, .9F, 70.F, false},
        {"nothing played on the thirds, the kick's tail", .86F, .8F, .12F, 1.18F, 70.F, false},
        {"tripled tempo beyond the picker's range", .86F, .8F, .42F, 4.7F, 90.F, false},
        {"no tempo", .86F, .8F, .42F, 4.7F, 0.F, false},
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CMetricalLevel::ChordsEveryBeatAskForTriple(
                      sCase.fAtOne, sCase.fAtTwo, sCase.fThirdsOverBeats, sCase.fThirdsOverMidpoints,
                      sCase.fBpm, CTempoPicker::kfMaxBpm),
                  sCase.bTriple)
            << sCase.pcWhat;
}

TEST(MetricalLevel, AccentsAfterABeatAndAHalfTakeTheDottedBeat)
{
    // Bars of three picked beats (six marks); the full band's and the low band's repetition after
    // one and after one and a half picked beats.
    struct
    {
        const char* pcWhat;
        int iMarksPerBar;
        float fAtOne, fAtOneAndAHalf, fLowAtOne, fLowAtOneAndAHalf, fBpm;
        bool bTake;
    } const asCases[] = {
        {"12/8 at the quarter-note level", 6, .76F, .72F, .21F, .28F, 126.F, true},
        {"6/8 arpeggio at the quarter-note level", 6, .58F, .52F, .18F, .11F, 126.F, true},
        {"at the leads", 6, .5F, .36F, .2F, .07F, 126.F, true},
        {"12/8 on another render, accents after a dotted quarter weaker", 6, .59F, .47F, .1F, .15F, 127.F,
         true},
        {"waltz with even eighths", 6, .49F, .3F, .3F, .06F, 64.F, false},
        {"waltz at its beat", 6, .71F, .16F, .32F, .03F, 90.F, false},
        {"jazz waltz with busy eighths, bass on the one", 6, .42F, .36F, .18F, .01F, 148.F, false},
        {"low band silent", 6, .76F, .72F, 0.F, 0.F, 126.F, false},
        {"no clear repetition", 6, .2F, .25F, .2F, .2F, 126.F, false},
        {"bars of four beats", 8, .76F, .72F, .21F, .28F, 126.F, false},
        {"two thirds of the tempo below the picker's range", 6, .76F, .72F, .21F, .28F, 58.F, false},
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CMetricalLevel::AccentsAskForDottedBeat(
                      sCase.iMarksPerBar, sCase.fAtOne, sCase.fAtOneAndAHalf, sCase.fLowAtOne,
                      sCase.fLowAtOneAndAHalf, sCase.fBpm, CTempoPicker::kfMinBpm),
                  sCase.bTake)
            << sCase.pcWhat;
}

TEST(MetricalLevel, EighthsOfASlowCompoundBarTakeTheDottedBeat)
{
    // Bars of three picked beats (six marks); the full band's and the harmonic change's repetition
    // after one and after three picked beats.
    struct
    {
        const char* pcWhat;
        int iMarksPerBar;
        float fAtOne, fAtThree, fChordsAtOne, fChordsAtThree, fBpm;
        bool bTake;
    } const asCases[] = {
        {"6/8 blues at 60 tracked in eighths", 6, .23F, .43F, .54F, .06F, 178.F, true},
        {"12/8 ballad at 54 tracked in eighths", 6, .15F, .41F, .66F, .34F, 158.F, true},
        {"at the limits", 6, .2F, .31F, .5F, .34F, 150.F, true},
        {"fast waltz: chords change at its bars", 6, .62F, .68F, .46F, .75F, 169.F, false},
        {"mazurka: a strong bar, chords at its bars", 6, .34F, .75F, .5F, .82F, 138.F, false},
        {"slow waltz: a strong bar, chords at its bars", 6, .2F, .47F, .3F, .77F, 63.F, false},
        {"waltz whose chords change every beat", 6, .57F, .73F, .51F, .47F, 108.F, false},
        {"full band leads too little", 6, .3F, .44F, .54F, .06F, 178.F, false},
        {"no repetition after one beat", 6, 0.F, .43F, .54F, .06F, 178.F, false},
        {"bars of two beats", 4, .23F, .43F, .54F, .06F, 178.F, false},
        {"a third of the tempo below the picker's range", 6, .23F, .43F, .54F, .06F, 110.F, false},
        {"no tempo", 6, .23F, .43F, .54F, .06F, 0.F, false},
    };
    for (const auto& sCase : asCases)
        EXPECT_EQ(CMetricalLevel::EighthsAskForDottedBeat(sCase.iMarksPerBar, sCase.fAtOne, sCase.fAtThree,
                                                          sCase.fChordsAtOne, sCase.fChordsAtThree,
                                                          sCase.fBpm, CTempoPicker::kfMinBpm),
                  sCase.bTake)
            << sCase.pcWhat;
}

TEST(BeatDynamicProgram, FollowsATempoStep)
{
    // 20 s at 120 BPM (50 frames), then 20 s at about 140 BPM (43 frames).
    std::vector<float> afOnset(4000, 0.F);
    std::vector<int> aiPulses;
    for (int t = 20; t < 2000; t += 50)
        aiPulses.push_back(t);
    for (int t = aiPulses.back() + 43; t < 4000; t += 43)
        aiPulses.push_back(t);
    for (int t : aiPulses)
        afOnset[static_cast<size_t>(t)] = 1.F;

    CTempoPicker CPicker;
    ASSERT_TRUE(CPicker.Prepare(4000, kfFrameRate));
    const float fPeriod = CPicker.PickPeriod(afOnset.data(), 4000, 0.F);
    ASSERT_GT(fPeriod, 40.F);
    ASSERT_LT(fPeriod, 53.F);
    std::vector<float> afPeriod(4000);
    CPicker.TrackLocalPeriod(afOnset.data(), 4000, fPeriod, CTempoPicker::kfDefaultStepCost, afPeriod.data());
    EXPECT_NEAR(afPeriod[500], 50.F, 1.F);
    EXPECT_NEAR(afPeriod[3500], 43.F, 1.F);

    CBeatDynamicProgram CProgram;
    ASSERT_TRUE(CProgram.Prepare(4000));
    std::vector<int> aiBeats(200);
    const int iNum = CProgram.Track(afOnset.data(), afPeriod.data(), 4000,
                                    CBeatDynamicProgram::kfDefaultTightness, aiBeats.data(), 200);
    // Every pulse is a beat and no beat lies elsewhere.
    int iHits = 0;
    for (int i = 0; i < iNum; ++i)
        for (int t : aiPulses)
            iHits += std::abs(aiBeats[static_cast<size_t>(i)] - t) <= 1 ? 1 : 0;
    EXPECT_GE(iHits, static_cast<int>(aiPulses.size()) - 1);
    EXPECT_LE(iNum, static_cast<int>(aiPulses.size()) + 1);
}

TEST(BeatDynamicProgram, ScoreRingGivesTheBeatsOfTheWholeSignal)
{
    // Scores are kept only two periods back: a ring made for a longest period of 60 frames (128
    // scores for 4000 frames) must give exactly the beats of one that holds every frame, and one
    // too short for the period must give none rather than wrong ones.
    std::vector<float> afOnset(4000, 0.F);
    for (int t = 20, iStep = 50; t < 4000; t += iStep)
    {
        afOnset[static_cast<size_t>(t)] = 1.F + .25F * static_cast<float>(t % 3);
        iStep = t < 2000 ? 50 : 43;
    }
    std::vector<float> afPeriod(4000);
    for (size_t t = 0; t < afPeriod.size(); ++t)
        afPeriod[t] = t < 2000 ? 50.F : 43.F;
    const auto track = [&](float fLongestPeriod)
    {
        CBeatDynamicProgram CProgram;
        EXPECT_TRUE(CProgram.Prepare(4000, fLongestPeriod));
        std::vector<int> aiBeats(200);
        aiBeats.resize(static_cast<size_t>(CProgram.Track(afOnset.data(), afPeriod.data(), 4000,
                                                          CBeatDynamicProgram::kfDefaultTightness,
                                                          aiBeats.data(), 200)));
        return aiBeats;
    };
    const std::vector<int> aiWhole = track(std::numeric_limits<float>::infinity());
    ASSERT_GT(aiWhole.size(), 80u);
    EXPECT_EQ(track(60.F), aiWhole);
    EXPECT_TRUE(track(20.F).empty());

    // Room reserved later counts as room given at first.
    CBeatDynamicProgram CProgram;
    ASSERT_TRUE(CProgram.Prepare(4000, 20.F));
    ASSERT_TRUE(CProgram.ReserveForPeriod(60.F));
    std::vector<int> aiBeats(200);
    aiBeats.resize(
        static_cast<size_t>(CProgram.Track(afOnset.data(), afPeriod.data(), 4000,
                                           CBeatDynamicProgram::kfDefaultTightness, aiBeats.data(), 200)));
    EXPECT_EQ(aiBeats, aiWhole);
}

TEST(BeatDynamicProgram, PeriodFromThePathEqualsThePeriodArray)
{
    // The engine tracks with the period read from the tempo picker's path (no per-frame array):
    // every frame's period and every beat must be exactly those of the array, for a tempo step,
    // a signal of one window, and a period too long to search in it (the whole-signal period
    // everywhere).
    std::vector<float> afOnset(4000, 0.F);
    for (int t = 20, iStep = 50; t < 4000; t += iStep)
    {
        afOnset[static_cast<size_t>(t)] = 1.F + .25F * static_cast<float>(t % 3);
        iStep = t < 2000 ? 50 : 43;
    }
    const struct
    {
        int iFrames;
        float fPeriod;
    } asCases[] = {{4000, 48.3F}, {300, 48.3F}, {300, 120.F}};
    for (const auto& sCase : asCases)
    {
        const int iFrames = sCase.iFrames;
        const float fPeriod = sCase.fPeriod;
        CTempoPicker CPicker;
        ASSERT_TRUE(CPicker.Prepare(iFrames, kfFrameRate));
        std::vector<float> afPeriod(static_cast<size_t>(iFrames));
        CPicker.TrackLocalPeriod(afOnset.data(), iFrames, fPeriod, CTempoPicker::kfDefaultStepCost,
                                 afPeriod.data());
        CPicker.TrackLocalPath(afOnset.data(), iFrames, fPeriod, CTempoPicker::kfDefaultStepCost);
        for (int t = 0; t < iFrames; ++t)
            ASSERT_EQ(CPicker.LocalPeriodAt(t), afPeriod[static_cast<size_t>(t)])
                << iFrames << " frames, frame " << t;

        CBeatDynamicProgram CProgram;
        ASSERT_TRUE(CProgram.Prepare(iFrames));
        std::vector<int> aiFromArray(200), aiFromPath(200);
        const int iNum = CProgram.Track(afOnset.data(), afPeriod.data(), iFrames,
                                        CBeatDynamicProgram::kfDefaultTightness, aiFromArray.data(), 200);
        const int iNumFromPath = CProgram.TrackWith(
            afOnset.data(), [&CPicker](int t) { return CPicker.LocalPeriodAt(t); }, iFrames,
            CBeatDynamicProgram::kfDefaultTightness, aiFromPath.data(), 200);
        ASSERT_GT(iNum, 1);
        EXPECT_EQ(iNumFromPath, iNum);
        EXPECT_EQ(aiFromPath, aiFromArray);
    }
}

// Mark features of nBars bars of iBeatsPerBar beats: a harmonic change and a bass stroke on the
// downbeat (beat iDownbeatBeat of the first bar), equal onsets elsewhere, and loud off-beat hats
// when bLoudOffbeats.
struct stMarks
{
    std::vector<float> afLow, afHarmonic, afFlux;
};
stMarks BarMarks(int iBeatsPerBar, int iDownbeatBeat, int iNumOfBars)
{
    stMarks s;
    const int iNumOfMarks = 2 * iBeatsPerBar * iNumOfBars;
    for (int j = 0; j < iNumOfMarks; ++j)
    {
        const bool bBeat = j % 2 == 0;
        const bool bDownbeat = bBeat && (j / 2) % iBeatsPerBar == iDownbeatBeat;
        s.afLow.push_back(bDownbeat ? 3.F : bBeat ? 1.F : .2F);
        s.afHarmonic.push_back(bDownbeat ? .5F : .05F);
        s.afFlux.push_back(bBeat ? 30.F : 10.F);
    }
    return s;
}

TEST(MeterVote, BarLengthAndDownbeatFromAccents)
{
    for (int iBeatsPerBar : {2, 3, 4, 5, 7})
        for (int iDownbeat : {0, 1})
        {
            const stMarks s = BarMarks(iBeatsPerBar, iDownbeat, 12);
            const CMeterVote::stDecision sDecision =
                CMeterVote::Decide(s.afLow.data(), s.afHarmonic.data(), s.afFlux.data(), nullptr,
                                   static_cast<int>(s.afLow.size()), false);
            EXPECT_EQ(sDecision.iMarksPerBar, 2 * iBeatsPerBar) << iBeatsPerBar << "/" << iDownbeat;
            EXPECT_EQ(sDecision.iDownbeatMark, 2 * iDownbeat) << iBeatsPerBar << "/" << iDownbeat;
            EXPECT_EQ(sDecision.iBeatParity, 0);
        }
}

TEST(MeterVote, TooFewMarksDecideNoBar)
{
    const stMarks s = BarMarks(4, 0, 1);
    EXPECT_EQ(CMeterVote::Decide(s.afLow.data(), s.afHarmonic.data(), s.afFlux.data(), nullptr,
                                 static_cast<int>(s.afLow.size()), false)
                  .iMarksPerBar,
              0);
}

// Low-band shapes of iNumOfMarks marks: the marks of parity iDrumParity play one drum sample
// (the same band levels every time, at a level that may vary), the others a bass line whose note
// (the loudest band) moves every beat in a cycle of three beats, so it differs a bar later too.
std::vector<unsigned char> DrumAndBassShapes(int iNumOfMarks, int iDrumParity, bool bDrumLevelVaries)
{
    const unsigned char aucDrum[CMeterVote::kiNumOfShapeBands] = {150, 170, 160, 140, 120, 110, 100, 90};
    std::vector<unsigned char> auc;
    for (int j = 0; j < iNumOfMarks; ++j)
        for (int b = 0; b < CMeterVote::kiNumOfShapeBands; ++b)
        {
            const int iLevel = j % 2 == iDrumParity ? aucDrum[b] + (bDrumLevelVaries ? 10 * (j % 5) : 0)
                                                    : (b == 2 * ((j / 2) % 3) + 1 ? 180 : 100);
            auc.push_back(static_cast<unsigned char>(iLevel));
        }
    return auc;
}

TEST(MeterVote, ParitySamenessPointsToTheMarksWhoseLowBandRepeats)
{
    const int iNumOfMarks = 96;
    struct
    {
        int iDrumParity;
        bool bLevelVaries;
    } asCases[] = {{0, false}, {1, false}, {0, true}, {1, true}};
    for (const auto& sCase : asCases)
    {
        const std::vector<unsigned char> auc =
            DrumAndBassShapes(iNumOfMarks, sCase.iDrumParity, sCase.bLevelVaries);
        float afSameness[2] = {};
        CMeterVote::ParitySameness(auc.data(), iNumOfMarks, 8, afSameness);
        // The drum's parity changes nothing, the bass line's everything: the largest lead.
        EXPECT_FLOAT_EQ(afSameness[sCase.iDrumParity], 2.F) << sCase.iDrumParity << sCase.bLevelVaries;
        EXPECT_FLOAT_EQ(afSameness[1 - sCase.iDrumParity], -2.F);
    }
    // Nothing changes anywhere, or too few marks for a bar: no evidence either way.
    const std::vector<unsigned char> aucFlat(static_cast<size_t>(iNumOfMarks * CMeterVote::kiNumOfShapeBands),
                                             77);
    float afSameness[2] = {1.F, 1.F};
    CMeterVote::ParitySameness(aucFlat.data(), iNumOfMarks, 8, afSameness);
    EXPECT_EQ(afSameness[0], 0.F);
    EXPECT_EQ(afSameness[1], 0.F);
    const std::vector<unsigned char> auc = DrumAndBassShapes(iNumOfMarks, 0, false);
    CMeterVote::ParitySameness(auc.data(), 8, 8, afSameness);
    EXPECT_EQ(afSameness[0], 0.F);
}

// Off-beats three times as loud as the beats in full band and low band (bass and open hats there), and
// the beats' low band a repeating kick: the kick's sameness keeps the beats on the kicks; without
// the shapes the loudness wins.
// Pitch-class profiles (every 4th frame) of a song whose chord changes every iBeatsPerChord beats,
// the first change at beat iFirstChange, beats 40 frames apart; and the frames of its marks.
struct stChordSong
{
    std::vector<unsigned char> aucProfiles;
    std::vector<int> aiMarkFrames;
    int iNumOfProfiles = 0;
};
stChordSong ChordSong(int iBeatsPerChord, int iFirstChange, int iNumOfBeats)
{
    // C, A minor, F and G major as levels of their three pitch classes; the rest stays at 2 (the
    // drums' noise).
    const int aaiChords[4][3] = {{0, 4, 7}, {9, 0, 4}, {5, 9, 0}, {7, 11, 2}};
    const int iBeatFrames = 40, iProfileHop = 4;
    stChordSong s;
    for (int j = 0; j < 2 * iNumOfBeats - 1; ++j)
        s.aiMarkFrames.push_back(j * iBeatFrames / 2);
    s.iNumOfProfiles = iNumOfBeats * iBeatFrames / iProfileHop;
    for (int k = 0; k < s.iNumOfProfiles; ++k)
    {
        const int iBeat = k * iProfileHop / iBeatFrames;
        const int iChord = ((iBeat - iFirstChange + 4 * iBeatsPerChord) / iBeatsPerChord) % 4;
        for (int c = 0; c < CMeterVote::kiNumOfPitchClasses; ++c)
        {
            const int* piChord = aaiChords[iChord];
            s.aucProfiles.push_back(c == piChord[0] || c == piChord[1] || c == piChord[2] ? 15 : 2);
        }
    }
    return s;
}

TEST(MeterVote, HalfBarChordShareTellsBarsOfFourFromBarsOfTwo)
{
    struct
    {
        int iBeatsPerChord, iFirstChange;
        bool bFour;
    } const asCases[] = {{4, 0, true}, {4, 1, true}, {4, 3, true}, {2, 0, false}, {2, 1, false}};
    for (const auto& sCase : asCases)
    {
        const stChordSong s = ChordSong(sCase.iBeatsPerChord, sCase.iFirstChange, 64);
        int iChangeMark = -1;
        const float fShare =
            CMeterVote::HalfBarChordShare(s.aucProfiles.data(), s.iNumOfProfiles, 4, s.aiMarkFrames.data(),
                                          static_cast<int>(s.aiMarkFrames.size()), &iChangeMark);
        if (sCase.bFour)
        {
            // Chords change at one beat of four and never two beats later.
            EXPECT_FLOAT_EQ(fShare, 0.F) << sCase.iFirstChange;
            EXPECT_EQ(iChangeMark, 2 * sCase.iFirstChange);
        }
        else // two beats later the next change, between another pair of chords
            EXPECT_GT(fShare, .7F) << sCase.iFirstChange;
    }
    // No pitch at all, or too few beats for four bars: nothing to tell.
    stChordSong sSilent = ChordSong(4, 0, 64);
    std::fill(sSilent.aucProfiles.begin(), sSilent.aucProfiles.end(), 0);
    const stChordSong sShort = ChordSong(4, 0, 15);
    for (const stChordSong* ps : {static_cast<const stChordSong*>(&sSilent), &sShort})
        EXPECT_FLOAT_EQ(CMeterVote::HalfBarChordShare(ps->aucProfiles.data(), ps->iNumOfProfiles, 4,
                                                      ps->aiMarkFrames.data(),
                                                      static_cast<int>(ps->aiMarkFrames.size()), nullptr),
                        -1.F);
}

TEST(MeterVote, ChordsChangingEveryFourBeatsMakeFourBeatBars)
{
    // The onsets alone vote bars of two beats (a bass stroke on every second beat); chords that
    // change every four beats, at beat 2 of the first bar, make them four beats long and start them
    // there. Chords changing as often two beats later leave the onsets' vote.
    const stMarks s = BarMarks(2, 0, 24);
    const int iNumOfMarks = static_cast<int>(s.afLow.size());
    const CMeterVote::stDecision sOnsets =
        CMeterVote::Decide(s.afLow.data(), s.afHarmonic.data(), s.afFlux.data(), nullptr, iNumOfMarks, false);
    EXPECT_EQ(sOnsets.iMarksPerBar, 4);
    const CMeterVote::stDecision sChords = CMeterVote::Decide(
        s.afLow.data(), s.afHarmonic.data(), s.afFlux.data(), nullptr, iNumOfMarks, false, .1F, 4);
    EXPECT_EQ(sChords.iMarksPerBar, 8);
    EXPECT_EQ(sChords.iDownbeatMark, 4);
    const CMeterVote::stDecision sHalfBars = CMeterVote::Decide(
        s.afLow.data(), s.afHarmonic.data(), s.afFlux.data(), nullptr, iNumOfMarks, false, .9F, 4);
    EXPECT_EQ(sHalfBars.iMarksPerBar, 4);
}

TEST(MeterVote, LowBandSamenessOutweighsLouderOffbeats)
{
    const int iNumOfBars = 12, iNumOfMarks = 8 * iNumOfBars;
    std::vector<float> afLow, afHarmonic, afFlux;
    for (int j = 0; j < iNumOfMarks; ++j)
    {
        afLow.push_back(j % 2 == 0 ? 1.F : 3.F);
        afHarmonic.push_back(j % 8 == 0 ? .2F : .05F);
        afFlux.push_back(j % 2 == 0 ? 10.F : 30.F);
    }
    const std::vector<unsigned char> auc = DrumAndBassShapes(iNumOfMarks, 0, true);
    const CMeterVote::stDecision sWith =
        CMeterVote::Decide(afLow.data(), afHarmonic.data(), afFlux.data(), auc.data(), iNumOfMarks, true);
    EXPECT_EQ(sWith.iMarksPerBar, 8);
    EXPECT_EQ(sWith.iBeatParity, 0);
    EXPECT_EQ(sWith.iDownbeatMark, 0);
    const CMeterVote::stDecision sWithout =
        CMeterVote::Decide(afLow.data(), afHarmonic.data(), afFlux.data(), nullptr, iNumOfMarks, true);
    EXPECT_EQ(sWithout.iBeatParity, 1);
}

// A kick drum (decaying 55 Hz sine) on every beat and a hi-hat (decaying high-passed noise,
// twice the kick's peak) on every off-beat, 120 BPM.
std::vector<float> KicksAndLoudOffbeatHats(int iSampleRate, float fSeconds, std::vector<int>& aiKicks)
{
    std::vector<float> af(static_cast<size_t>(fSeconds * static_cast<float>(iSampleRate)), 0.F);
    const int iBeat = iSampleRate / 2;
    unsigned uNoise = 12345u;
    float fPrevious = 0.F;
    for (int iStart = iSampleRate / 4; iStart + iBeat < static_cast<int>(af.size()); iStart += iBeat)
    {
        aiKicks.push_back(iStart);
        for (int n = 0; n < iSampleRate / 5; ++n)
            af[static_cast<size_t>(iStart + n)] += .4F * std::exp(-n / (.05F * iSampleRate)) *
                                                   std::sin(2.F * 3.14159265F * 55.F * n / iSampleRate);
        const int iHat = iStart + iBeat / 2;
        for (int n = 0; n < iSampleRate / 20; ++n)
        {
            uNoise = uNoise * 1664525u + 1013904223u;
            const float fWhite = static_cast<float>(uNoise >> 8) / 8388608.F - 1.F;
            af[static_cast<size_t>(iHat + n)] +=
                .8F * std::exp(-n / (.01F * iSampleRate)) * (fWhite - fPrevious);
            fPrevious = fWhite;
        }
    }
    return af;
}

TEST(EngineV4Phase, LoudOffbeatHatsLeaveTheBeatsOnTheKicks)
{
    const int iSampleRate = 44100;
    std::vector<int> aiKicks;
    std::vector<float> afSignal = KicksAndLoudOffbeatHats(iSampleRate, 24.F, aiKicks);
    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, iSampleRate, 1, CryvBEAT_If::kEngineV4, 30.F), 0);
    for (size_t i = 0; i < afSignal.size(); i += 1024)
    {
        float* pf = afSignal.data() + i;
        pCEngine->PreAnalysis(&pf, static_cast<int>(std::min<size_t>(1024, afSignal.size() - i)));
    }
    ASSERT_EQ(pCEngine->FinishPreAnalysis(true), 0);
    ASSERT_EQ(pCEngine->Process(0.F, 0, false, false), 0);
    EXPECT_NEAR(pCEngine->GetOverallTempo(CryvBEAT_If::kTempoVariable), 120.F, 1.5F);
    const int iIndex = pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable);
    const int iParity = pCEngine->GetFirstDownBeatEstimate(iIndex, CryvBEAT_If::kTempoVariable) % 2;
    const int iNum = pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable);
    int iOnKick = 0, iNumOfBeats = 0;
    for (int i = iParity; i < iNum; i += 2, ++iNumOfBeats)
    {
        stBeatInfo sBeat = {};
        ASSERT_EQ(pCEngine->GetBeatMark(&sBeat, i, CryvBEAT_If::kTempoVariable), 0);
        for (int iKick : aiKicks)
            iOnKick += std::abs(sBeat.position - iKick) < iSampleRate / 40 ? 1 : 0;
    }
    EXPECT_GE(iOnKick, iNumOfBeats - 2);
    CryvBEAT_If::DestroyInstance(pCEngine);
}
} // namespace
