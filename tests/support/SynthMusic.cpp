/*
 * Builds deterministic test songs with a known bar grid. SynthesiseSong steps through the bars
 * from the start offset. It adds chord and bass tones once per bar and drum voices once per pulse,
 * chosen by the pattern letters. The helpers add into one mono buffer and stop at its end. Drum
 * noise comes from a seeded linear congruential source, and stroke jitter comes from a separate
 * seeded mt19937. The mix is then scaled down if needed and copied into the channels. The recorded
 * bar starts serve DistanceToClosestBarStart.
 */
#include "SynthMusic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace ryvtest
{
namespace
{
const double kdPi = 3.14159265358979323846;

double MidiToHz(int iNote)
{
    // MIDI note 69 maps to 440 Hz, and each semitone is a factor of 2^(1/12). For example, note 60
    // gives about 261.63 Hz.
    return 440. * std::pow(2., (iNote - 69) / 12.);
}

// Small deterministic noise source, so that every run synthesises the same song.
class CNoise
{
public:
    // Scrambles the seed and adds one, so seed 0 gives state 1 rather than 0.
    explicit CNoise(unsigned uSeed) : m_uState(uSeed * 2654435761u + 1u) {}
    float Next()
    {
        m_uState = m_uState * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 lie in [0, 1), which is then mapped to [-1, 1).
        return static_cast<float>(m_uState >> 8) / static_cast<float>(1u << 24) * 2.F - 1.F;
    }

private:
    uint32_t m_uState;
};

// Exponential decay and sinusoids run as recurrences (one multiplication per sample) so that
// minutes of music synthesise in a fraction of a second.
void AddKick(std::vector<float>& afOut, int iStart, int iSampleRate, float fGain)
{
    // The kick lasts 250 ms, which is 11025 samples at 44100 Hz. Its pitch falls from 140 Hz
    // toward 50 Hz at a rate of 30 per second, while its amplitude decays at 14 per second.
    const int iLength = static_cast<int>(.25 * iSampleRate);
    const double dSweepDecay = std::exp(-30. / iSampleRate);
    const double dAmpDecay = std::exp(-14. / iSampleRate);
    double dSweep = 1.;
    double dAmp = fGain;
    double dPhase = 0;
    for (int i = 0; i < iLength && iStart + i < static_cast<int>(afOut.size()); ++i)
    {
        // The phase accumulates the instantaneous frequency, so the pitch sweep has no phase
        // jumps.
        dPhase += 2. * kdPi * (50. + 90. * dSweep) / iSampleRate;
        afOut[static_cast<size_t>(iStart + i)] += static_cast<float>(std::sin(dPhase) * dAmp);
        dSweep *= dSweepDecay;
        dAmp *= dAmpDecay;
    }
}

void AddNoiseBurst(std::vector<float>& afOut, int iStart, int iSampleRate, float fGain, double dDecay,
                   bool bBright, CNoise& CSource)
{
    // The burst lasts five time constants, so it is cut once the level is about e^-5 of its start.
    // With a dDecay of 25 that is 0.2 s, or 8820 samples at 44100 Hz.
    const int iLength = static_cast<int>(5. / dDecay * iSampleRate);
    const double dStep = std::exp(-dDecay / iSampleRate);
    double dAmp = fGain;
    float fPrev = 0;
    for (int i = 0; i < iLength && iStart + i < static_cast<int>(afOut.size()); ++i)
    {
        const float fNoise = CSource.Next();
        // A first difference makes the hi-hat bright.
        const float fSample = bBright ? fNoise - fPrev : fNoise;
        fPrev = fNoise;
        afOut[static_cast<size_t>(iStart + i)] += static_cast<float>(fSample * dAmp);
        dAmp *= dStep;
    }
}

// A tone with a few harmonics from iStart for iLength samples, soft attack, slow decay.
void AddTone(std::vector<float>& afOut, int iStart, int iLength, double dHz, int iSampleRate, float fGain,
             int iNumOfHarmonics, double dDecay)
{
    // A 5 ms attack and a 20 ms release give 220 and 882 samples at 44100 Hz.
    const int iAttack = iSampleRate / 200;
    const int iRelease = iSampleRate / 50;
    // This clips the tone at the buffer end. A start past the end makes iEnd negative, so nothing
    // is written.
    const int iEnd = std::min(iLength, static_cast<int>(afOut.size()) - iStart);
    std::vector<double> adRe(static_cast<size_t>(iNumOfHarmonics), 1.),
        adIm(static_cast<size_t>(iNumOfHarmonics), 0.);
    std::vector<double> adStepRe, adStepIm;
    for (int h = 1; h <= iNumOfHarmonics; ++h)
    {
        adStepRe.push_back(std::cos(2. * kdPi * dHz * h / iSampleRate));
        adStepIm.push_back(std::sin(2. * kdPi * dHz * h / iSampleRate));
    }
    const double dStep = std::exp(-dDecay / iSampleRate);
    double dDecayEnv = fGain;
    for (int i = 0; i < iEnd; ++i)
    {
        double dEnv = dDecayEnv;
        if (i < iAttack)
            dEnv *= static_cast<double>(i) / iAttack;
        // The release ramps down over the last iRelease samples of the requested length, even when
        // the buffer cuts the tone shorter.
        if (iLength - i < iRelease)
            dEnv *= static_cast<double>(iLength - i) / iRelease;
        double dSum = 0;
        for (size_t h = 0; h < adRe.size(); ++h)
        {
            // Harmonic h+1 is weighted by 1/(h+1). The sine (imaginary) part is read before the
            // complex rotation, so the first sample is zero.
            dSum += adIm[h] / static_cast<double>(h + 1);
            const double dRe = adRe[h] * adStepRe[h] - adIm[h] * adStepIm[h];
            adIm[h] = adRe[h] * adStepIm[h] + adIm[h] * adStepRe[h];
            adRe[h] = dRe;
        }
        afOut[static_cast<size_t>(iStart + i)] += static_cast<float>(dSum * dEnv);
        dDecayEnv *= dStep;
    }
}
} // namespace

// The pointers stay valid only while the channel vectors are not resized.
std::vector<float*> stSong::GetChannelPointers(int iOffset)
{
    std::vector<float*> apf;
    for (std::vector<float>& af : aafChannels)
        apf.push_back(af.data() + iOffset);
    return apf;
}

stSong SynthesiseSong(const stSongSpec& sSpec)
{
    stSong sSong;
    sSong.iSampleRate = sSpec.iSampleRate;
    sSong.iPulsesPerBar = static_cast<int>(sSpec.sPattern.size());
    // This is the pulse length in samples: at 120 BPM and 44100 Hz, 22050 samples.
    sSong.dPulsePeriod = 60. / sSpec.fPulseBpm * sSpec.iSampleRate;
    // The length is truncated: 35 s at 44100 Hz gives 1543500 samples.
    const size_t iLength = static_cast<size_t>(sSpec.fLengthInS * sSpec.iSampleRate);
    std::vector<float> afMono(iLength, 0.F);
    CNoise CSource(sSpec.uSeed);
    // A generator of its own, so songs on the grid stay what they were.
    std::mt19937 CTiming(sSpec.uSeed + 1000u);
    const double dJitterSigma = sSpec.fStrokeJitterMs * 1e-3 * sSpec.iSampleRate;
    auto played = [&](double dPos)
    {
        // The negated test also sends a NaN or negative jitter down the on-grid path.
        if (!(dJitterSigma > 0.))
            return static_cast<int>(std::lround(dPos));
        // Box-Muller from the generator's own words: the same shifts with every standard library.
        const double dU1 = (static_cast<double>(CTiming()) + 1.) / 4294967297.;
        // One is added to the first word so dU1 lies in (0, 1] and log never sees zero. The
        // deviate is then clamped to ±2.5, and the resulting position is kept at zero or above.
        const double dU2 = static_cast<double>(CTiming()) / 4294967296.;
        const double dNormal = std::sqrt(-2. * std::log(dU1)) * std::cos(6.283185307179586 * dU2);
        return std::max(0,
                        static_cast<int>(std::lround(dPos + dJitterSigma * std::clamp(dNormal, -2.5, 2.5))));
    };

    // C, A minor, F, G: a chord change (and a new bass root) on every bar.
    const int aaiChords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const int aiBassRoots[4] = {36, 33, 41, 43};

    // For the pattern "KSKS" at 120 BPM and 44100 Hz, a bar is 88200 samples.
    const double dBar = sSong.dPulsePeriod * sSong.iPulsesPerBar;
    const double dStart = sSpec.fStartInS * sSpec.iSampleRate;
    const int iSampleRate = sSpec.iSampleRate;
    // Bars go on while their start lies inside the song, and the helpers cut off the last bar's
    // tones at the end.
    for (int iBar = 0; dStart + iBar * dBar < static_cast<double>(iLength); ++iBar)
    {
        const double dBarStart = dStart + iBar * dBar;
        sSong.adBarStarts.push_back(dBarStart);
        const int iChord = iBar % 4;
        // Bar tones start on the rounded grid position; only the strokes that go through played
        // are jittered.
        const int iBarStart = static_cast<int>(std::lround(dBarStart));
        const int iBarLength = static_cast<int>(std::lround(dBar));
        for (int iNote : aaiChords[iChord])
            AddTone(afMono, iBarStart, iBarLength, MidiToHz(iNote), iSampleRate, .06F, 4, .8);
        AddTone(afMono, iBarStart, iBarLength, MidiToHz(aiBassRoots[iChord]), iSampleRate, .22F, 2, 1.5);

        for (int iPulse = 0; iPulse < sSong.iPulsesPerBar; ++iPulse)
        {
            const double dPulseStart = dBarStart + iPulse * sSong.dPulsePeriod;
            const int iPulseStart = played(dPulseStart);
            const char cDrum = sSpec.sPattern[static_cast<size_t>(iPulse)];
            // Any other letter, such as '-', adds no drum, but the hats and off-beats below are
            // still added.
            if (cDrum == 'K')
                AddKick(afMono, iPulseStart, iSampleRate, iPulse == 0 ? .6F : .45F);
            else if (cDrum == 'S')
                AddNoiseBurst(afMono, iPulseStart, iSampleRate, .25F, 25., false, CSource);
            else if (cDrum == 'C')
                for (int iNote : aaiChords[iChord])
                    AddTone(afMono, iPulseStart, static_cast<int>(sSong.dPulsePeriod * .8),
                            MidiToHz(iNote + 12), iSampleRate, .12F, 4, 6.);
            // The off-beat hat and bass sit at the exact midpoint of the pulse and are never
            // jittered.
            const int iOffBeat = static_cast<int>(std::lround(dPulseStart + sSong.dPulsePeriod / 2.));
            if (sSpec.fOffBeatHatGain > 0.F)
                AddNoiseBurst(afMono, iOffBeat, iSampleRate, sSpec.fOffBeatHatGain, 30., true, CSource);
            if (sSpec.fOffBeatBassGain > 0.F)
                AddTone(afMono, iOffBeat, static_cast<int>(sSong.dPulsePeriod / 2.),
                        MidiToHz(aiBassRoots[iChord] + 12), iSampleRate, sSpec.fOffBeatBassGain, 2, 4.);
            for (int h = 0; h < sSpec.iHatsPerPulse; ++h)
            {
                // The hats are spaced evenly within the pulse, and the first one is louder. An
                // iHatsPerPulse of 0 adds no hats.
                const int iHat = played(dPulseStart + h * sSong.dPulsePeriod / sSpec.iHatsPerPulse);
                AddNoiseBurst(afMono, iHat, iSampleRate, h == 0 ? .08F : .05F, 80., true, CSource);
            }
        }
    }

    float fPeak = 0;
    for (float f : afMono)
        fPeak = std::max(fPeak, std::fabs(f));
    // Only a peak above .9 is scaled; for example, a peak of 1.2 gives a scale of .75.
    const float fScale = fPeak > .9F ? .9F / fPeak : 1.F;
    sSong.aafChannels.assign(static_cast<size_t>(sSpec.iNumOfChannels), std::vector<float>(iLength));
    for (int c = 0; c < sSpec.iNumOfChannels; ++c)
    {
        // Slightly different levels per channel, as a real stereo mix would have.
        const float fGain = fScale * (1.F - .1F * static_cast<float>(c % 2));
        // Odd channels get 90% of the level of even channels.
        for (size_t i = 0; i < iLength; ++i)
            sSong.aafChannels[static_cast<size_t>(c)][i] = fGain * afMono[i];
    }
    return sSong;
}

double DistanceToClosestBarStart(const stSong& sSong, int iPos)
{
    // With no bar starts, the result is the largest double.
    double dBest = std::numeric_limits<double>::max();
    for (double dBar : sSong.adBarStarts)
        dBest = std::min(dBest, std::fabs(dBar - iPos));
    return dBest;
}
} // namespace ryvtest
