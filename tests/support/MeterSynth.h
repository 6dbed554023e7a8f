#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "OnsetTracking/BeatMarksIf.h"

// Music-like test signals with a known meter: a decaying bass note and a sustained chord on
// the first beat of every bar (the chord changes from bar to bar), and a short noise burst on
// every beat. The beat onsets are the onset marks.
namespace metersynth
{
struct stSegment
{
    std::vector<float> afAudio;            // mono
    std::vector<stBeatInfoEntry> asOnsets; // one per beat
    std::vector<int> aiDownbeats;          // sample positions of the bars' first beats
    int iBarLength = 0;                    // samples
};

inline void addTone(std::vector<float>& afAudio, int iStart, int iLength, double dFreq, double dAmp,
                    double dDecaySeconds, int iSampleRate)
{
    const double dTwoPi = 6.283185307179586;
    for (int i = 0; i < iLength && iStart + i < static_cast<int>(afAudio.size()); i++)
    {
        const double dT = static_cast<double>(i) / iSampleRate;
        const double dAttack = std::min(1., i / (0.005 * iSampleRate)); // 5 ms, no click
        afAudio[iStart + i] += static_cast<float>(dAmp * dAttack * std::exp(-dT / dDecaySeconds) *
                                                  std::sin(dTwoPi * dFreq * dT));
    }
}

// iBeatsPerBar beats of dBeatSeconds each; dFirstBeat seconds of silence before the first.
inline stSegment makeSegment(int iSampleRate, double dSeconds, int iBeatsPerBar, double dBeatSeconds,
                             double dFirstBeat = 0.1)
{
    // C, F, G, A minor: bass root (octave 2) and the triad (octave 4)
    static const double kadBass[4] = {65.41, 87.31, 98.00, 110.00};
    static const double kadChords[4][3] = {{261.63, 329.63, 392.00},
                                           {349.23, 440.00, 523.25},
                                           {392.00, 493.88, 587.33},
                                           {440.00, 523.25, 659.26}};

    stSegment sSeg;
    const int iLength = static_cast<int>(dSeconds * iSampleRate);
    sSeg.afAudio.assign(static_cast<size_t>(iLength), 0.F);
    const int iBeat = static_cast<int>(dBeatSeconds * iSampleRate + 0.5);
    sSeg.iBarLength = iBeat * iBeatsPerBar;
    uint32_t uiNoise = 12345U;

    int iBeatIdx = 0;
    for (int iPos = static_cast<int>(dFirstBeat * iSampleRate); iPos < iLength; iPos += iBeat, iBeatIdx++)
    {
        sSeg.asOnsets.push_back({iPos, 0.5F, 0.F, 0.F});
        if (iBeatIdx % iBeatsPerBar == 0)
        {
            const int iChord = (iBeatIdx / iBeatsPerBar) % 4;
            sSeg.aiDownbeats.push_back(iPos);
            const double dBar = sSeg.iBarLength / static_cast<double>(iSampleRate);
            addTone(sSeg.afAudio, iPos, sSeg.iBarLength, kadBass[iChord], 0.5, dBar / 3., iSampleRate);
            for (double dFreq : kadChords[iChord])
                addTone(sSeg.afAudio, iPos, sSeg.iBarLength, dFreq, 0.12, dBar, iSampleRate);
        }
        // 15 ms noise burst
        const int iBurst = static_cast<int>(0.015 * iSampleRate);
        for (int i = 0; i < iBurst && iPos + i < iLength; i++)
        {
            uiNoise = uiNoise * 1664525U + 1013904223U;
            const double dNoise = (static_cast<double>(uiNoise >> 8) / 8388608.) - 1.;
            sSeg.afAudio[iPos + i] +=
                static_cast<float>(0.3 * dNoise * (1. - static_cast<double>(i) / iBurst));
        }
    }
    return sSeg;
}
} // namespace metersynth
