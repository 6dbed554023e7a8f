// Loop tempo estimator: one tempo for a short mono excerpt (up to about 24 seconds), found as the
// clearest periodicity of band-wise onset strength.
//
// Usage: CreateInstance, Process once with the excerpt, GetBPM, DestroyInstance. Every buffer is
// made by CreateInstance; Process allocates nothing. One instance is used by one thread at a
// time; separate instances share nothing.
#pragma once

class COnset;
namespace kxoSPAdapter
{
class CFFT;
}

class CDaLoopa
{
public:
    enum
    {
        kMaxNumOfBands = 3,
        kHistoryLength = 4
    };

    // Sets pCDaLoopa to null first. iNumOfBands (at most 3) is reduced to the bands below the
    // Nyquist frequency (15000, 2200, 200 Hz); none left stops the program. iFFTSize: frame
    // length N (a power of two); iHopSize: frame advance; iLength: samples of the excerpt;
    // iSampleRate in Hz. Returns 0; 5000003 for a non-positive hop, length or sample rate;
    // 1000001 when a buffer cannot be made.
    static int CreateInstance(CDaLoopa*& pCDaLoopa, int iNumOfBands, int iFFTSize, int iHopSize, int iLength,
                              int iSampleRate);
    // Releases the estimator and nulls the pointer; a null pointer stops the program.
    static int DestroyInstance(CDaLoopa*& pCDaLoopa);

    // Analyses the excerpt of iLength samples given at creation. Returns 0.
    int Process(const float* pfSignal);

    // The tempo folded into 50 .. 180 bpm; 0 when no periodicity was found.
    float GetBPM() const { return FoldBPM(m_fTempo); }
    // 0 for a tempo of 0 or less; otherwise halved while above 180 and doubled while below 50.
    static float FoldBPM(float fBpm);

    int GetNumOfBands() const { return m_iNumOfBands; }
    // Band with the most reliable periodicity; -1 before Process.
    int GetBestBand() const { return m_iBestBand; }
    float GetReliability(int iBand) const;
    // Bin range of a band, lo inclusive, hi exclusive.
    void GetBinRange(int iBand, int& iLo, int& iHi) const;
    // Main period of the best band in samples (-1 without period), the start phase of the loop
    // and the end of its last whole period, both in samples from the excerpt's start.
    int GetBeatInterval() const;
    int GetStartPhase() const;
    int GetLoopEnd() const;

private:
    CDaLoopa() = default;
    ~CDaLoopa();
    CDaLoopa(const CDaLoopa&) = delete;
    CDaLoopa& operator=(const CDaLoopa&) = delete;

    int Init(int iNumOfBands, int iFFTSize, int iHopSize, int iLength, int iSampleRate);

    int m_iNumOfBands = 0;
    int m_iFFTSize = 0;
    int m_iHalfSize = 0;
    int m_iHopSize = 0;
    int m_iHistoryLength = kHistoryLength;
    int m_iLength = 0;
    int m_iNumOfFrames = 0;
    float m_fBinWidth = 0.F; // Hz per bin
    int m_iSampleRate = 0;

    COnset* m_apCOnset[kMaxNumOfBands] = {};
    float* m_apfOnsetFunc[kMaxNumOfBands] = {};
    float m_afReliability[kMaxNumOfBands] = {};
    float* m_pfFrame = nullptr;
    kxoSPAdapter::CFFT* m_pCFFT = nullptr;

    int m_iBestBand = -1;
    float m_fTempo = 0.F;
};
