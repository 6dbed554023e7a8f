// Music-like test signals made in the test: drum patterns with a bass note and a chord on each
// bar's first beat, at a known tempo and meter. Deterministic (fixed noise seed).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace daloopatest
{
struct SongSpec
{
    float fBpm = 120.F;
    int iBeatsPerBar = 4;
    int iSampleRate = 44100;
    float fSeconds = 24.F;
    float fLeadInSeconds = 0.F; // silence before the first beat
};

// Linear congruential noise: identical on every platform and standard library.
class CNoise
{
public:
    explicit CNoise(uint32_t uiSeed) : m_uiState(uiSeed) {}
    float Next()
    {
        m_uiState = m_uiState * 1664525u + 1013904223u;
        return static_cast<float>(m_uiState >> 8) / 8388608.F - 1.F;
    }

private:
    uint32_t m_uiState;
};

// Mono song: kick on the bar's first beat and on the middle beat of even meters, snare on the
// other beats, closed hi-hat on every eighth, and a bass note plus a three-note chord that
// sound for the first beat of each bar.
inline std::vector<float> MakeSong(const SongSpec& sSpec)
{
    const int iSr = sSpec.iSampleRate;
    const int iLength = static_cast<int>(sSpec.fSeconds * iSr);
    const int iLeadIn = static_cast<int>(sSpec.fLeadInSeconds * iSr);
    const double dBeat = 60.0 * iSr / sSpec.fBpm;
    const double dTwoPi = 2.0 * M_PI;
    std::vector<float> afSong(static_cast<size_t>(iLength), 0.F);
    CNoise cNoise(12345u);

    auto addAt = [&](int iStart, int iLen, auto generator)
    {
        for (int n = 0; n < iLen && iStart + n < iLength; n++)
            afSong[static_cast<size_t>(iStart + n)] += generator(n);
    };

    for (int iBeat = 0;; iBeat++)
    {
        const int iPos = iLeadIn + static_cast<int>(iBeat * dBeat + 0.5);
        if (iPos >= iLength)
            break;
        const int iInBar = iBeat % sSpec.iBeatsPerBar;
        const bool bKick = iInBar == 0 || (sSpec.iBeatsPerBar % 2 == 0 && iInBar == sSpec.iBeatsPerBar / 2);
        if (bKick)
            addAt(iPos, static_cast<int>(0.15 * iSr),
                  [&](int n)
                  {
                      const double t = static_cast<double>(n) / iSr;
                      return static_cast<float>(
                          0.8 * std::exp(-t * 25.0) *
                          std::sin(dTwoPi * (50.0 * t + 60.0 * (1.0 - std::exp(-t * 30.0)) / 30.0)));
                  });
        else
            addAt(iPos, static_cast<int>(0.12 * iSr),
                  [&](int n)
                  {
                      const double t = static_cast<double>(n) / iSr;
                      return static_cast<float>(std::exp(-t * 30.0) *
                                                (0.35 * cNoise.Next() + 0.25 * std::sin(dTwoPi * 190.0 * t)));
                  });
        if (iInBar == 0)
        {
            const double adFreq[] = {55.0, 220.0, 277.18, 329.63};
            addAt(iPos, static_cast<int>(dBeat * 0.9),
                  [&](int n)
                  {
                      const double t = static_cast<double>(n) / iSr;
                      double dSum = 0.0;
                      for (double dFreq : adFreq)
                          dSum += std::sin(dTwoPi * dFreq * t);
                      return static_cast<float>(0.08 * dSum * std::exp(-t * 3.0));
                  });
        }
        for (int iEighth = 0; iEighth < 2; iEighth++)
        {
            const int iHat = iPos + static_cast<int>(iEighth * dBeat * 0.5 + 0.5);
            float fPrev = 0.F;
            addAt(iHat, static_cast<int>(0.03 * iSr),
                  [&](int n)
                  {
                      const float fWhite = cNoise.Next();
                      const float fHigh = fWhite - fPrev; // first difference leaves the high end
                      fPrev = fWhite;
                      return static_cast<float>(0.15 * std::exp(-n / (0.008 * iSr)) * fHigh);
                  });
        }
    }
    return afSong;
}

// True when fEstimate lies within fTolerance (relative) of fTrue, its double or its half.
inline bool TempoMatches(float fEstimate, float fTrue, float fTolerance)
{
    for (float fFactor : {0.5F, 1.F, 2.F})
        if (std::fabs(fEstimate - fFactor * fTrue) <= fTolerance * fFactor * fTrue)
            return true;
    return false;
}
} // namespace daloopatest
