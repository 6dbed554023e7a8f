// One frequency band of the loop tempo estimator: turns magnitude spectra into an onset-strength
// function, autocorrelates it and judges how clearly one period dominates. All buffers are made
// at creation; nothing allocates afterwards. One thread at a time.
#pragma once

namespace kxoSPAdapter
{
class CAKF;
}

class COnset
{
public:
    enum Band_t
    {
        kLowBand = 0,  // about 0 to 200 Hz (bass drum, bass)
        kMidBand = 1,  // about 800 to 2200 Hz (snare body, chords)
        kHighBand = 2, // about 4000 to 15000 Hz (hi-hats, snare noise)
        kNumOfBandTypes = 3
    };

    // Sets pCOnset to null first. fBinWidth: Hz per FFT bin; iBandIdx: one of Band_t;
    // iHistoryLength: spectra kept (4); iNumOfFrames: length of the onset function;
    // iNumOfBins: magnitudes per frame (N/2), which bounds the band's bin range.
    // 0, 5000003 for arguments outside these ranges, 1000001 when a buffer cannot be made.
    static int CreateInstance(COnset*& pCOnset, float fBinWidth, int iBandIdx, int iHistoryLength,
                              int iNumOfFrames, int iNumOfBins);
    // Releases the band and nulls the pointer; a null pointer is ignored.
    static int DestroyInstance(COnset*& pCOnset);

    // Bin range of the band: lo inclusive, hi exclusive.
    void GetBinRange(int& iLo, int& iHi) const
    {
        iLo = m_iLoBin;
        iHi = m_iHiBin;
    }

    // Takes the magnitudes of frame iFrame (1, 2, ... in order) and returns the onset strength of
    // the frame before it: the summed rise of the bins whose energy climbs above the older
    // neighbourhood and stays up in the newest frame. 0 for the first frames.
    float onsOnsetComp(const float* pfMagnitudes, int iFrame);

    // Autocorrelates the onset function (iNumOfFrames values), finds its peaks and returns the
    // reliability of the main period (larger is clearer); also accumulates the start phase.
    float onsOnsetProc(const float* pfOnsetFunc);

    // Records every strict local maximum of pfValues (iNumOfValues entries) after the zero-lag lobe.
    void onsPeakDet(const float* pfValues, int iNumOfValues);
    // Mean autocorrelation at the fractions and multiples of the strongest recorded peak.
    float onsGetRelComp();
    // Ratio of the strongest period's support to that of the best period unrelated to it.
    float onsReliability();

    // Converts the main period and start phase from frames to samples; iLength is the excerpt
    // length in samples, which also bounds the loop end.
    void onsGetIntersec(int iLength, int iHopSize);
    // Main period (frames before onsGetIntersec, samples after); -1 when no period was found.
    int onsGetBeatInterval() const { return m_iMainPeriod > -1 ? m_iMainPeriod : -1; }
    // Position of the strongest phase of the main period (frames, then samples); 0 without period.
    int onsGetStartPhase() const { return m_iStartPhase; }
    // End of the last whole period that fits in the excerpt after the start phase (samples after
    // onsGetIntersec); 0 without period.
    int onsGetLoopEnd() const { return m_iLoopEnd; }

    float GetReliability() const { return m_fReliability; }
    // Length of the autocorrelation: twice the next power of two of the frame count.
    int GetAcfLength() const;

private:
    COnset() = default;
    ~COnset();
    COnset(const COnset&) = delete;
    COnset& operator=(const COnset&) = delete;

    int Init(float fBinWidth, int iBandIdx, int iHistoryLength, int iNumOfFrames, int iNumOfBins);
    float GetLocalMax(int iLag) const;
    void AccumulatePhase(const float* pfOnsetFunc);

    int m_iBandIdx = 0;
    int m_iLoBin = 0;
    int m_iHiBin = 0;
    int m_iWidth = 0;
    int m_iHistoryLength = 0;
    int m_iNumOfFrames = 0;

    float** m_ppfHistory = nullptr; // [history][width], index 0 newest
    float* m_pfDiff = nullptr;      // width - 2 values

    kxoSPAdapter::CAKF* m_pCAKF = nullptr;
    float* m_pfAcf = nullptr; // GetLength() of the autocorrelation adapter

    int* m_piPeakIdx = nullptr;
    float* m_pfPeakVal = nullptr;
    int m_iNumOfPeaks = 0;

    int* m_piLags = nullptr; // lags used by the last onsGetRelComp, ascending
    int m_iNumOfLags = 0;

    float* m_pfPhaseAcc = nullptr;

    int m_iPeriod = -1;     // period found by the last onsGetRelComp (frames)
    int m_iMainPeriod = -1; // main period: frames, then samples after onsGetIntersec
    int m_iStartPhase = 0;
    int m_iLoopEnd = 0;
    float m_fReliability = 0.F;
};
