// Tempo decisions of engine version 4 on an onset-strength function (one value per frame):
// the beat period of the whole signal, and the local beat period frame by frame.
//
// Whole signal: the autocorrelation r of the mean-free onset function gives, for each candidate
// beat period L, a comb salience r(L) + r(2L)/2 + r(3L)/3 + r(4L)/4 (a beat level is believed
// when its multiples, the half bars and bars, repeat as well). Only lags whose r stands above
// kfFloorShare of the largest r count at all, so ripples of the periodicity floor never make a
// tempo. The salience is weighed by a log-normal tempo prior (centre kfPriorCentreBpm, spread
// kfPriorOctaves) instead of folding into a fixed range, so 170 BPM material stays at 170 when
// its beats are there.
//
// Local period: the autocorrelation over windows of kfLocalWindowS seconds every
// kfLocalHopS seconds, searched from 0.7 to 1.3 times the whole-signal period with the same comb
// up to the third multiple (each multiple the best within half its number of frames, as many of
// the three as lie within half a window, at least two), and a Viterbi path through the windows
// whose step costs grow with the squared log ratio of neighbouring periods: tempo steps and
// ramps are followed, single noisy windows are not. A window holds only a few bars, so a stray
// repetition at one lag near the beat's can outweigh the beat there unless the beat's multiples
// speak for it; played timing spreads each multiple over a few frames.
//
// Allocation: Prepare allocates for a number of frames; the other calls allocate nothing. The
// only per-frame cost is the local search's back pointers (one byte per state and window, a
// window per second); the onset function is centred where it is read and the path scores keep
// two windows.
#pragma once

#include <cstdint>
#include <vector>

class CTempoPicker
{
public:
    static constexpr float kfMinBpm = 40.F;
    static constexpr float kfMaxBpm = 250.F;
    static constexpr float kfPriorCentreBpm = 120.F;
    static constexpr float kfPriorOctaves = 1.F;
    static constexpr float kfFloorShare = .05F;
    // The chosen period's autocorrelation must reach this share of the energy (lag 0). Below it,
    // down to kfMinMovingPeriodicity, the signal may be music whose tempo moves far (a long ramp):
    // its tempo is then the period that most windows of kfLocalWindowS seconds (half a window
    // apart) repeat at by this share, if more than half of them do so steadily (a neighbouring
    // window's period within kfSteadyLogRatio).
    static constexpr float kfMinPeriodicity = .1F;
    static constexpr float kfMinMovingPeriodicity = .05F;
    static constexpr float kfSteadyLogRatio = .077F; // 8 %
    static constexpr float kfLocalWindowS = 6.F;
    static constexpr float kfLocalHopS = 1.F;
    // Lag bounds of the local search, as factors of the whole-signal period. Below 4/3: a path
    // at a dotted-quarter beat must not slide to four eighths, which the eighth grid makes as
    // periodic; a ramp of a third from one end to the other still fits.
    static constexpr float kfLocalLow = .7F;
    static constexpr float kfLocalHigh = 1.3F;

    // Room for signals of up to iMaxFrames frames at fFrameRate frames per second; false when
    // the buffers cannot be allocated.
    bool Prepare(int iMaxFrames, float fFrameRate);

    // Beat period in frames (fractional) of pfOnset, or 0 when nothing periodic is found.
    // fHintBpm > 0 limits the search to kfHintRange around that tempo (a caller's estimate).
    float PickPeriod(const float* pfOnset, int iNumOfFrames, float fHintBpm);
    static constexpr float kfHintRange = 1.2F;

    // Local beat period of every frame (pfPeriod: iNumOfFrames values) near fPeriod.
    // fStepCost: weight of the squared log2 ratio between neighbouring windows.
    void TrackLocalPeriod(const float* pfOnset, int iNumOfFrames, float fPeriod, float fStepCost,
                          float* pfPeriod);
    // The same without a per-frame array: TrackLocalPath finds the path through the windows, and
    // LocalPeriodAt gives the period of a frame (0 <= iFrame < iNumOfFrames) from it until the
    // next call.
    void TrackLocalPath(const float* pfOnset, int iNumOfFrames, float fPeriod, float fStepCost);
    float LocalPeriodAt(int iFrame) const;
    static constexpr float kfDefaultStepCost = 40.F;

    float GetFrameRate() const { return m_fFrameRate; }

    // Autocorrelation of pfOnset minus fMean over frames iBegin .. iEnd - 1, lags 0 .. iMaxLag:
    // each lag's products summed in double precision in frame order, over the frames that have a
    // partner, divided by their count (0 where there are none).
    static void Autocorrelate(const float* pfOnset, float fMean, int iBegin, int iEnd, int iMaxLag,
                              float* pfAcf);

private:
    // The best candidate lag from iMinLag to iMaxCandidate of the autocorrelation in m_afAcf (lags
    // up to iMaxLag), by comb salience under the prior; 0 when nothing repeats.
    int BestCandidate(int iMinLag, int iMaxCandidate, int iMaxLag) const;
    // The period of music whose tempo moves far (see kfMinPeriodicity); 0 when most windows do not
    // repeat steadily. Overwrites m_afAcf and m_afPathPeriod.
    float PeriodOfWindows(const float* pfOnset, int iFrames, float fMean, int iMinLag, int iMaxCandidate);
    // How many multiples of a lag the local comb reads: 2, and 3 when the longest lag stays
    // within half a window (and within m_afAcf).
    int LocalMultiples(int iMaxLag, int iWindow) const;
    static float MeanOf(const float* pfOnset, int iNumOfFrames);
    float Prior(float fPeriod) const;

    float m_fFrameRate = 100.F;
    int m_iMaxFrames = 0;
    int m_iMaxStates = 0;
    std::vector<float> m_afAcf;                 // autocorrelation, lags 0 .. 4 x longest period
    std::vector<float> m_afPathScore;           // best path score per state: this window, the previous
    std::vector<std::uint8_t> m_aucBackPointer; // per window and state: the previous window's state
    std::vector<float> m_afPathPeriod;
    // The last local path: its windows (0: the whole-signal period everywhere), their hop, the
    // centre of the first, the frames it covers, and that whole-signal period.
    int m_iPathWindows = 0;
    int m_iPathHop = 1;
    float m_fFirstCentre = 0.F;
    int m_iPathFrames = 0;
    float m_fPathFallback = 0.F;
};
