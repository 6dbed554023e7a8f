// Synthetic songs for the engine's tests and benchmarks: drums plus a bass line and one chord per
// bar, with a known tempo, meter and bar starts.
#pragma once

#include <string>
#include <vector>

namespace ryvtest
{
struct stSongSpec
{
    float fPulseBpm = 120.F; // rate of the pulses that make up a bar, per minute
    // One letter per pulse: K kick, S snare, C the bar's chord struck an octave up (a short stab),
    // - hi-hat only.
    std::string sPattern = "KSKS";
    int iHatsPerPulse = 2; // hi-hat strokes per pulse
    float fLengthInS = 35.F;
    float fStartInS = .25F; // first bar starts here (silence before)
    int iSampleRate = 44100;
    int iNumOfChannels = 2;
    unsigned uSeed = 1; // noise of the drums
    // Dance-music off-beats, none by default: an open hi-hat of this gain at the midpoint of every
    // pulse (the kicks have .45 to .6), and an eighth-note bass an octave above the bar's root.
    float fOffBeatHatGain = 0.F;
    float fOffBeatBassGain = 0.F;
    // Played timing: every drum stroke and chord stab moves by its own seeded random time of this
    // standard deviation (cut at 2.5 of them), as a player's do; 0 keeps them on the grid.
    float fStrokeJitterMs = 0.F;
};

struct stSong
{
    int iSampleRate = 0;
    std::vector<std::vector<float>> aafChannels; // de-interleaved
    std::vector<double> adBarStarts;             // samples
    double dPulsePeriod = 0;                     // samples
    int iPulsesPerBar = 0;

    int GetLength() const { return aafChannels.empty() ? 0 : static_cast<int>(aafChannels[0].size()); }
    // Channel pointers for the engine (valid while the song lives).
    std::vector<float*> GetChannelPointers(int iOffset = 0);
};

stSong SynthesiseSong(const stSongSpec& sSpec);

// Distance in samples from iPos to the closest bar start.
double DistanceToClosestBarStart(const stSong& sSong, int iPos);
} // namespace ryvtest
