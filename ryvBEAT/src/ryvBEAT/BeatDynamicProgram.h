// Beat positions of engine version 4: the dynamic program that finds the beat sequence with the
// most onset strength at its beats while its intervals stay close to the local beat period.
// Score of a beat at frame t: C(t) = o(t) + max over earlier beats s of
//   C(s) - tightness x log((t - s) / P(t))^2,   P(t)/2 <= t - s <= 2 P(t);
// the sequence is read back from the best score within the last period. The tightness trades
// following the onsets (small) against keeping the period (large); it was chosen by measurement
// (see ryvBEAT4.h).
//
// Allocation: Prepare allocates for a number of frames; Track allocates nothing.
#pragma once

#include <vector>

class CBeatDynamicProgram
{
public:
    static constexpr float kfDefaultTightness = 300.F;

    // Room for iMaxFrames frames; false when the buffers cannot be allocated.
    bool Prepare(int iMaxFrames);

    // pfOnset: onset strength (scaled to unit spread), pfPeriod: local beat period in frames,
    // both iNumOfFrames long. Writes the beat frames in ascending order to piBeats (at most
    // iMaxBeats) and returns how many there are (0 without a usable period).
    int Track(const float* pfOnset, const float* pfPeriod, int iNumOfFrames, float fTightness, int* piBeats,
              int iMaxBeats);

private:
    std::vector<float> m_afScore;
    std::vector<int> m_aiBack;
};
