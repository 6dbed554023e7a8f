// The onset detector: spectral rise per band, smoothed, peak-picked against an adaptive threshold.
//
// Audio arrives block by block (planar float), is mixed to mono and cut into frames of N samples
// (2048 up to 48 kHz, 4096 above) with a hop of 256 samples. For each frame and band the detector
// measures how far the Blackman-windowed magnitude spectrum rises above what the two previous
// frames held, smooths that detection function, and picks peaks D frames later (about 192 ms)
// against 1.28 times its moving mean, with statistics of accepted and rejected rises and masking
// after each onset. Every accepted peak becomes an onset mark at the sample where the amplitude
// rose most. FinishProcessing flushes the pipeline, merges marks closer than 50 ms into the
// strongest one and normalises the strengths to (0, 1 - e^-3].
//
// Threading: one thread at a time (the engine's analysis thread). Real-time safety: every buffer
// is made at construction; Process allocates nothing (unless the mark store outgrows its initial
// 8192 marks) and takes no locks. FinishProcessing allocates a temporary store once.
#pragma once

#include "OnsetTracking/FIRFilter.h"
#include "OnsetTracking/OnsetTracking.h"
#include "kxoVecLib/kxoFrameMeans.h"

#include <cstdint>

class CkxofFFT_If;

class COnsetTrackingIntern : public COnsetTracking
{
public:
    enum
    {
        kHopSize = 256,            // samples between frames
        kMaxBlockSize = 8192 << 2, // frames one Process call accepts
        kMaxNumOfBands = 10,
        kDefaultStatisticsIntervalInMs = 6000
    };

    // The sizes derived from the sample rate (integer arithmetic, truncating).
    struct stDerivedSizes
    {
        int iFrameLength;            // N
        int iNumOfBins;              // N / 2
        int iBinWidth;               // Hz, sr / N
        int iBufferSize;             // N + 32768 samples
        int iHistoryLength;          // H, frames: 384 ms of hops, + 1
        int iPeakDelay;              // D = H / 2, frames
        int iSmoothingLength;        // F, frames: 96 ms of hops
        int iMaskLength;             // M, frames: 120 ms of hops
        int iMergeDistance;          // samples, 50 ms
        int iRiseWindow;             // W, frames: merge distance / hop
        int iAmplitudeHistoryLength; // W + D
        int iStatisticsInterval;     // samples
        int iLowestAutoBandEdge;     // bins, 250 Hz / bin width
        int iNumOfOctaves;
        int iRiseLookahead; // frames the rise window reaches past frame t-D (0 at 44.1 kHz)
    };
    // Sizes for a sample rate (Hz) and a statistics interval (ms, 0 or less for the default).
    static stDerivedSizes ComputeDerivedSizes(int iSampleRate, int iStatisticsIntervalInMs);

    // Sets pCOnsetTracking to null first. Returns 5000004 for a sample rate of 11024 Hz or lower,
    // 5000005 for a channel count of 0 or less, 5000003 for a band layout it cannot use (below),
    // 1000001 when the detector cannot be made, else 0.
    //   iRawMode: 0 merges and normalises the marks in FinishProcessing (every caller); 1 keeps
    //     them raw (strengths 1 - exp(-strength * spread), close marks replaced by stronger ones).
    //   iNumOfBands: 1 for one band over the whole spectrum (every caller); 2 to 10 with
    //     piBandEdgesInHz holding the iNumOfBands - 1 inner edges, ascending, each above one bin
    //     width and below sr / 2; 0 chooses the bands automatically from the long-term spectrum
    //     (raw mode off) or one band (raw mode on).
    //   iStatisticsIntervalInMs: interval of the peak statistics' renormalisation, 0 for 6000 ms.
    static int CreateInstance(COnsetTracking*& pCOnsetTracking, int iSampleRate, int iNumOfChannels,
                              int iRawMode, int iNumOfBands, const int* piBandEdgesInHz,
                              int iStatisticsIntervalInMs);
    static int DestroyInstance(COnsetTracking*& pCOnsetTracking);

    ~COnsetTrackingIntern() override;

    // Up to 32768 frames per call (more stops the program). Non-finite samples count as silence.
    int Process(float** ppfInput, int iNumberOfFrames) override;
    int FinishProcessing() override;
    int Reset() override;

    // Mono mix of planar (one pointer per channel) or interleaved input into the input buffer.
    int PushIntoBuffer(float** ppfInputBufferInterleaved, int iNumberOfFrames);
    int PushIntoBuffer(const float* pfInputBufferInterleaved, int iNumberOfFrames);
    // Drops iNumberOfSamplesToFlush samples from the front of the input buffer.
    int FlushBuffer(int iNumberOfSamplesToFlush);

    // Spectral rise of frame t over frame t-2 in bins iLowBin to iHighBin (see the .cpp).
    float GetGotoDistance(int iLowBin, int iHighBin) const;
    // Peak picking on the detection history of band iBand; the onset strength or 0.
    float Peakpicking(int iBand);
    // Automatic band mode: new band edges from the long-term spectrum.
    //
    // Every frame adds its magnitudes (divided by the statistics interval in hops) to a long-term
    // spectrum and, for each octave i = 1 .. octave count - 1, the population variance of the dB
    // magnitudes of bins 0 .. 2^i - 1 (divided likewise) to an octave accumulator. Whenever the
    // statistics interval has passed, this runs instead of the renormalisation of the peak
    // statistics (which therefore never runs in this mode): from the limit N/2 down, the centroid
    // of bins 1 .. limit - 1 becomes an edge when it lies below half the limit, at or above
    // 250 Hz and the octave accumulator of the limit is below 12000 dB^2, and becomes the next
    // limit either way. At most 9 inner edges (10 bands) are kept, the first ones found. The
    // per-band detection state stays as it is when the layout changes; the accumulators start
    // again.
    void ComputeFrequencyBands();

    int GetSampleRate() const { return m_iSampleRate; }
    const stDerivedSizes& GetDerivedSizes() const { return m_sSizes; }
    int GetNumOfBands() const { return m_iNumOfBands; }
    // Band edge iIdx in bins (0 to number of bands; the last is N / 2).
    int GetBandEdge(int iIdx) const;
    bool IsAutomaticBandMode() const { return m_bAutoBands; }
    // Frames analysed since creation or Reset.
    int GetNumOfFramesAnalysed() const { return m_iFrameCounter; }
    // Samples currently waiting in the input buffer.
    int GetNumOfBufferedSamples() const { return m_iBufferPointer; }

private:
    COnsetTrackingIntern(int iSampleRate, int iNumOfChannels, int iRawMode, int iNumOfBands,
                         const int* piBandEdgesInHz, int iStatisticsIntervalInMs);
    bool Init(const int* piBandEdgesInHz);
    // Upper bound of the frames one Process call finds buffered.
    int MaxNumOfBufferedFrames() const { return m_sSizes.iBufferSize / kHopSize + 1; }
    // Analyses the frame at the read position; fMean is the mean of its N samples.
    void AnalyseFrame(float fMean);
    void AccumulateBandStatistics();
    void RenormaliseStatistics();
    void DecideMark(float fOnsetSum, float fSpreadSum);
    // Makes room for iNumOfSamples more samples at the end of the buffered ones.
    float* PrepareAppend(int iNumberOfFrames);

    struct stBandState
    {
        float* pfHistory = nullptr; // H smoothed detection values, oldest first
        float fMovingMean = 0.F;
        kxoOnsetTracking::CFIRFilter* pCSmoother = nullptr;
        float fLastMinimum = 0.F;
        float fValueAtLastOnset = 0.F;
        float fLastStrength = 0.F;
        int iLastOnsetFrame = 0;
        float fAcceptedRiseSum = 0.F;
        int iAcceptedCount = 0;
        float fRejectedRiseSum = 0.F;
        int iRejectedCount = 0;
    };

    const int m_iSampleRate;
    const int m_iNumOfChannels;
    const int m_bRawMode;
    const stDerivedSizes m_sSizes;
    const int m_iBufferSize;      // N + 32768 samples
    CkxoFrameMeans m_CFrameMeans; // means of the buffered frames, summed as the samples arrive
    bool m_bIsInitialised = false;

    // input
    float* m_pfInputBuffer = nullptr; // m_iBufferSize floats
    int m_iBufferReadPos = 0;         // the buffered samples start here (compacted lazily)
    int m_iBufferPointer = 0;         // number of buffered samples
    int64_t m_iTotalFlushed = 0;
    int m_iFrameCounter = 0;
    int m_iSamplesSinceRenorm = 0;

    // spectra
    float* m_pfFrameMeans = nullptr; // means of the frames buffered at the start of a Process call
    float* m_apfMagnitude[3] = {};   // N/2 magnitudes of frames t-2, t-1, t
    CkxofFFT_If* m_pCFFT = nullptr;

    // band layout
    int m_iNumOfBands = 1;
    int m_aiBandEdges[kMaxNumOfBands + 1] = {};
    bool m_bAutoBands = false;
    stBandState m_asBands[kMaxNumOfBands];

    // amplitude history, oldest first
    float* m_pfAmplitudeHistory = nullptr;
    int* m_piAmplitudePosition = nullptr;

    // onset candidate
    int m_iCandidatePosition = 0;
    float m_fCandidateLevel = 0.F;
    float m_fLevelAtLastMark = 1.F;

    float* m_pfSmoothingCoeffs = nullptr; // F
    float* m_pfMask = nullptr;            // M

    // automatic band mode only
    float* m_pfLongTermSpectrum = nullptr; // N/2
    float* m_pfDbSpectrum = nullptr;       // N/2
    float* m_pfOctaveVariance = nullptr;   // octave count
};
