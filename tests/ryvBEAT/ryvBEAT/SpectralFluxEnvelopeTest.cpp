// The front end of engine version 4 on synthesised signals: where a click shows, which band a
// kick and a hi-hat reach, where a chord change shows, the low band's shape, and silence.
#include "ryvBEAT/SpectralFluxEnvelope.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const int kiSampleRate = 44100;
const float kfPi = 3.14159265F;

// A flat copy of every feature, frame-major: feature k of frame f sits at f * kNumOfFeatures + k.
struct stEnvelope
{
    float fFrameRate = 0;
    int iHop = 0;
    std::vector<float> afFeatures;
    float At(int iFrame, int iFeature) const
    {
        return afFeatures[static_cast<size_t>(iFrame) * CSpectralFluxEnvelope::kNumOfFeatures +
                          static_cast<size_t>(iFeature)];
    }
    int NumOfFrames() const
    {
        return static_cast<int>(afFeatures.size() / CSpectralFluxEnvelope::kNumOfFeatures);
    }
    // Because the comparison is strict, ties keep the earliest frame. An envelope with no frames
    // returns 0.
    int Loudest(int iFeature) const
    {
        int iBest = 0;
        for (int f = 0; f < NumOfFrames(); ++f)
            iBest = At(f, iFeature) > At(iBest, iFeature) ? f : iBest;
        return iBest;
    }
};

// The signal is taken by value because Process needs a non-const pointer to the channel data. If
// creation fails, the EXPECT records the failure and an empty envelope comes back.
stEnvelope Analyse(std::vector<float> afSignal, int iBlockSize)
{
    CSpectralFluxEnvelope* pCEnvelope = nullptr;
    EXPECT_EQ(CSpectralFluxEnvelope::CreateInstance(pCEnvelope, kiSampleRate, 1), 0);
    stEnvelope sResult;
    if (!pCEnvelope)
        return sResult;
    // The last block is shorter. For example, 88200 samples in blocks of 333 give 264 full blocks
    // and one block of 288.
    for (size_t i = 0; i < afSignal.size(); i += static_cast<size_t>(iBlockSize))
    {
        float* pf = afSignal.data() + i;
        EXPECT_EQ(
            pCEnvelope->Process(&pf, static_cast<int>(std::min<size_t>(iBlockSize, afSignal.size() - i))), 0);
    }
    sResult.fFrameRate = pCEnvelope->GetFrameRate();
    sResult.iHop = pCEnvelope->GetHop();
    for (int f = 0; f < pCEnvelope->GetNumOfFrames(); ++f)
        for (int iFeature = 0; iFeature < CSpectralFluxEnvelope::kNumOfFeatures; ++iFeature)
            sResult.afFeatures.push_back(
                pCEnvelope->GetFeature(f, static_cast<CSpectralFluxEnvelope::Feature_t>(iFeature)));
    CSpectralFluxEnvelope::DestroyInstance(pCEnvelope);
    return sResult;
}

TEST(SpectralFluxEnvelope, RefusesWhatItCannotAnalyse)
{
    CSpectralFluxEnvelope* pCEnvelope = nullptr;
    // A rate of 11024 Hz and a count of zero channels are each refused with kCreateFailed, and the
    // pointer stays null. Destroying that null pointer reports kInvalidParam.
    EXPECT_EQ(CSpectralFluxEnvelope::CreateInstance(pCEnvelope, 11024, 1), CryvBEAT_If::kCreateFailed);
    EXPECT_EQ(pCEnvelope, nullptr);
    EXPECT_EQ(CSpectralFluxEnvelope::CreateInstance(pCEnvelope, 44100, 0), CryvBEAT_If::kCreateFailed);
    EXPECT_EQ(CSpectralFluxEnvelope::DestroyInstance(pCEnvelope), CryvBEAT_If::kInvalidParam);
}

TEST(SpectralFluxEnvelope, SilenceHasNoFlux)
{
    const stEnvelope s = Analyse(std::vector<float>(kiSampleRate * 3, 0.F), 512);
    EXPECT_NEAR(s.fFrameRate, 100.F, .5F);
    // Three seconds at about 100 frames per second should give around 300 frames; more than 250
    // leaves room for edge frames.
    ASSERT_GT(s.NumOfFrames(), 250);
    for (float f : s.afFeatures)
        EXPECT_EQ(f, 0.F);
}

TEST(SpectralFluxEnvelope, ClickShowsInItsFrameWhateverTheBlocks)
{
    // A click at 1 s: frame f is centred on sample f x hop, and the flux rises in the frame whose
    // window first holds most of it.
    std::vector<float> afSignal(kiSampleRate * 2, 0.F);
    // 200 samples alternating in sign every sample, decaying with a time constant of 40 samples,
    // starting at exactly 1 s.
    for (int n = 0; n < 200; ++n)
        afSignal[static_cast<size_t>(kiSampleRate + n)] = .8F * std::exp(-n / 40.F) * (n % 2 ? 1.F : -1.F);
    const stEnvelope s = Analyse(afSignal, 512);
    // With a frame rate near 100, the hop is about 441 samples, so the click is expected near
    // frame 100, give or take one.
    const int iExpected = kiSampleRate / s.iHop;
    EXPECT_NEAR(s.Loudest(CSpectralFluxEnvelope::kFlux), iExpected, 1);
    // Blocks of 1, 333 and 65536 samples must give bit-identical features, so the framing cannot
    // depend on where blocks break.
    for (int iBlockSize : {1, 333, 65536})
        EXPECT_EQ(Analyse(afSignal, iBlockSize).afFeatures, s.afFeatures) << "blocks of " << iBlockSize;
}

TEST(SpectralFluxEnvelope, KickReachesTheLowBandAndHiHatDoesNot)
{
    std::vector<float> afKick(kiSampleRate, 0.F), afHat(kiSampleRate, 0.F);
    unsigned uNoise = 1u;
    float fPrevious = 0.F;
    for (int n = 0; n < kiSampleRate / 5; ++n)
    {
        // Kick: a 55 Hz sine decaying with a 50 ms time constant. Hi-hat: differenced noise
        // decaying with a 10 ms time constant. Both start at 0.5 s and last 0.2 s.
        afKick[static_cast<size_t>(kiSampleRate / 2 + n)] =
            .5F * std::exp(-n / (.05F * kiSampleRate)) * std::sin(2.F * kfPi * 55.F * n / kiSampleRate);
        // A linear congruential generator. Its top 24 bits divided by 2^23, minus 1, give white
        // noise in [-1, 1). Subtracting the previous value tilts that noise towards high
        // frequencies.
        uNoise = uNoise * 1664525u + 1013904223u;
        const float fWhite = static_cast<float>(uNoise >> 8) / 8388608.F - 1.F;
        afHat[static_cast<size_t>(kiSampleRate / 2 + n)] =
            .5F * std::exp(-n / (.01F * kiSampleRate)) * (fWhite - fPrevious);
        fPrevious = fWhite;
    }
    const stEnvelope sKick = Analyse(afKick, 512), sHat = Analyse(afHat, 512);
    const int iKick = sKick.Loudest(CSpectralFluxEnvelope::kFlux),
              iHat = sHat.Loudest(CSpectralFluxEnvelope::kFlux);
    // A large part of the kick's rise is below the low band edge (its sudden start spreads the
    // rest over the spectrum), almost none of the hi-hat's.
    EXPECT_GT(sKick.At(iKick, CSpectralFluxEnvelope::kLowFlux),
              .4F * sKick.At(iKick, CSpectralFluxEnvelope::kFlux));
    // The hi-hat's share of low-band flux must stay below 5 %, while the kick's must exceed 40 %.
    EXPECT_LT(sHat.At(iHat, CSpectralFluxEnvelope::kLowFlux),
              .05F * sHat.At(iHat, CSpectralFluxEnvelope::kFlux));
}

TEST(SpectralFluxEnvelope, ChordChangeShowsWhereItHappens)
{
    // A major triad on A for 3 s, then one on E flat (no common note) for 3 s.
    const float afFirst[] = {220.F, 277.18F, 329.63F}, afSecond[] = {311.13F, 392.F, 466.16F};
    std::vector<float> afSignal(kiSampleRate * 6, 0.F);
    for (size_t n = 0; n < afSignal.size(); ++n)
    {
        // The chord switches at sample 3 * 44100, so the expected frame is 3 * 44100 / hop.
        const float* pfChord = n < static_cast<size_t>(3 * kiSampleRate) ? afFirst : afSecond;
        for (int k = 0; k < 3; ++k)
            afSignal[n] += .2F * std::sin(2.F * kfPi * pfChord[k] * static_cast<float>(n) / kiSampleRate);
    }
    const stEnvelope s = Analyse(afSignal, 512);
    // Profiles are taken every kiChromaFactor frames; the change shows within one of them.
    EXPECT_NEAR(s.Loudest(CSpectralFluxEnvelope::kHarmonicChange), 3 * kiSampleRate / s.iHop,
                CSpectralFluxEnvelope::kiChromaFactor);
    EXPECT_GT(s.At(s.Loudest(CSpectralFluxEnvelope::kHarmonicChange), CSpectralFluxEnvelope::kHarmonicChange),
              .3F);
}

TEST(SpectralFluxEnvelope, RestoredFramesReadBackAndAudioAfterThemStartsAfresh)
{
    std::vector<float> afSignal(kiSampleRate * 2, 0.F);
    for (size_t n = 0; n < afSignal.size(); ++n)
        afSignal[n] = .3F * std::sin(.05F * static_cast<float>(n)) * (n % 11025 < 2000 ? 1.F : .1F);
    const stEnvelope sFresh = Analyse(afSignal, 512);

    CSpectralFluxEnvelope* pCEnvelope = nullptr;
    ASSERT_EQ(CSpectralFluxEnvelope::CreateInstance(pCEnvelope, kiSampleRate, 1), 0);
    const int iFrames = 10;
    // Ten frames are restored, then filled by SetFrame. Harmonic change is set only on frames that
    // are multiples of kiChromaFactor and is 0 elsewhere, like the profile spacing described in
    // the chord test.
    ASSERT_TRUE(pCEnvelope->Restore(iFrames));
    for (int f = 0; f < iFrames; ++f)
        pCEnvelope->SetFrame(f, 1.F + f, 2.F + f,
                             f % CSpectralFluxEnvelope::kiChromaFactor == 0 ? .25F * f : 0.F);
    ASSERT_EQ(pCEnvelope->GetNumOfFrames(), iFrames);
    for (int f = 0; f < iFrames; ++f)
    {
        EXPECT_EQ(pCEnvelope->GetFlux(f), 1.F + f);
        EXPECT_EQ(pCEnvelope->GetLowFlux(f), 2.F + f);
        EXPECT_EQ(pCEnvelope->GetHarmonicChange(f),
                  f % CSpectralFluxEnvelope::kiChromaFactor == 0 ? .25F * f : 0.F);
    }

    float* pf = afSignal.data();
    ASSERT_EQ(pCEnvelope->Process(&pf, static_cast<int>(afSignal.size())), 0);
    // The frame count afterwards equals the fresh analysis of the same audio, and every value
    // matches, so the restored frames are replaced rather than kept in front. Nothing set by
    // SetFrame reaches the new analysis.
    ASSERT_EQ(pCEnvelope->GetNumOfFrames(), sFresh.NumOfFrames());
    for (int f = 0; f < sFresh.NumOfFrames(); ++f)
        for (int iFeature = 0; iFeature < CSpectralFluxEnvelope::kNumOfFeatures; ++iFeature)
            ASSERT_EQ(pCEnvelope->GetFeature(f, static_cast<CSpectralFluxEnvelope::Feature_t>(iFeature)),
                      sFresh.At(f, iFeature))
                << "frame " << f;
    CSpectralFluxEnvelope::DestroyInstance(pCEnvelope);
}
} // namespace

// The low band's shape: a steady sine is loudest in the band that holds its frequency, half the
// amplitude reads 6 dB (12 steps) lower there, and silence reads the floor, at both sample rates
// the engine meets most.
TEST(SpectralFluxEnvelope, LowShapePeaksInTheSineBandAndCountsHalfDecibels)
{
    struct
    {
        float fHz;
        int iBand;
    } asCases[] = {{55.F, 1}, {110.F, 4}, {180.F, 6}};
    for (int iSampleRate : {44100, 22050})
        for (const auto& sCase : asCases)
        {
            int aiPeak[2] = {};
            for (int iHalf = 0; iHalf < 2; ++iHalf)
            {
                CSpectralFluxEnvelope* pCEnvelope = nullptr;
                ASSERT_EQ(CSpectralFluxEnvelope::CreateInstance(pCEnvelope, iSampleRate, 1), 0);
                // Half a second of silence, then one second of sine. Frame 0 therefore reads
                // silence, and the frame two thirds through reads the sine about half a second
                // after its onset.
                std::vector<float> afSine(static_cast<size_t>(3 * iSampleRate / 2), 0.F);
                for (size_t n = static_cast<size_t>(iSampleRate / 2); n < afSine.size(); ++n)
                    afSine[n] = (iHalf ? .25F : .5F) *
                                std::sin(2.F * kfPi * sCase.fHz * static_cast<float>(n) / iSampleRate);
                float* pf = afSine.data();
                ASSERT_EQ(pCEnvelope->Process(&pf, static_cast<int>(afSine.size())), 0);
                const unsigned char* puc = pCEnvelope->GetLowShape(pCEnvelope->GetNumOfFrames() * 2 / 3);
                const int iLoudest = static_cast<int>(
                    std::max_element(puc, puc + CSpectralFluxEnvelope::kiNumOfLowShapeBands) - puc);
                EXPECT_EQ(iLoudest, sCase.iBand) << sCase.fHz << " Hz at " << iSampleRate;
                aiPeak[iHalf] = puc[sCase.iBand];
                // The half second of silence before is the floor in every band.
                EXPECT_EQ(*std::max_element(pCEnvelope->GetLowShape(0),
                                            pCEnvelope->GetLowShape(0) +
                                                CSpectralFluxEnvelope::kiNumOfLowShapeBands),
                          0)
                    << sCase.fHz << " Hz at " << iSampleRate;
                CSpectralFluxEnvelope::DestroyInstance(pCEnvelope);
            }
            // Half the amplitude is 6.02 dB lower. A difference of 12 means half-decibel steps,
            // with a tolerance of one step for rounding.
            EXPECT_NEAR(aiPeak[0] - aiPeak[1], 12, 1) << sCase.fHz << " Hz at " << iSampleRate;
        }
}
