// Engine version 0 (CryvBEAT_If::kEngineV0): the loop-based engine without meter estimation.
//
// Its initial tempo comes from the loop tempo estimator run on the first 24 seconds of audio
// after the first onset, checked against a tempo histogram of a trial tracking run. It keeps a
// single beat list (the tempo mode argument of the queries is ignored), reports the fixed
// time-signature index 8 and takes the first downbeat from the tracker's phase accumulation.
//
// Made and released only through CryvBEAT_If::CreateInstance / DestroyInstance (or the static
// functions below). One thread at a time; no locks. Buffers are made at creation; PreAnalysis
// allocates nothing (the mark stores grow only beyond their initial 8192 marks).
#pragma once

#include "ryvBEAT/ryvBEAT_If.h"

class CBeatMarksIf;
class CBeatTrackIf;
class COnsetTracking;

class CryvBEAT : public CryvBEAT_If
{
public:
    // Length of the loop excerpt, seconds.
    static constexpr int kLoopBufferSeconds = 24;
    // Fewest samples after the first onset that the loop tempo estimator is run on.
    static constexpr int kMinLoopSamples = 4096;
    // Fixed time-signature index: eight half-beat marks per bar, four-four.
    static constexpr int kTimeSignatureIdx = 8;

    // Sets pCryvBEAT to null first. pCOnsetTracking: a detector of the caller's (not released
    // with the engine), or null to make one. 0, or 1000001 when anything cannot be made
    // (sample rate of 11024 Hz or lower, no channel, out of memory).
    static int CreateInstance(CryvBEAT*& pCryvBEAT, int iSampleRate, int iNumOfChannels,
                              COnsetTracking* pCOnsetTracking = nullptr);
    // 5000003 for null; else releases everything, nulls the pointer and returns 0.
    static int DestroyInstance(CryvBEAT*& pCryvBEAT);

    int Reset() override;
    int PreAnalysis(float** ppfInputBuffer, int iNumOfFrames) override;
    int FinishPreAnalysis(bool bUseLoopTempo) override;
    bool IsBPMEstimateReady() override;
    float CalculateInitialBPMEstimate() override;
    int GetPreAnalysisResult(stBeatInfoEntry*& psOnsetMarks, int* piNumOfOnsetMarks, stBeatGrid*& psGridState,
                             int* piNumOfGrids, float* pfState, int* piDownbeatPos,
                             int* piMeterPeriod) override;
    int SetPreAnalysisResult(stBeatInfoEntry* psOnsetMarks, int iNumOfOnsetMarks, stBeatGrid* psGridState,
                             int iNumOfGrids, float fState, int iDownbeatPos, int iMeterPeriod) override;
    float GetInitialBPMEstimate() override { return m_fTempoEstimate; }
    int SetInitialBPMEstimate(float fBpm) override;
    int Process(float fAdaptationConst, int iStartPos, bool bKeepBackward, bool bTempoAdapt) override;
    int GetNumBeatMarks(eTempoModes_t eMode) override;
    float GetOverallTempo(eTempoModes_t eMode) override;
    int GetTimeSignatureIdx(eTempoModes_t eMode) override;
    int GetFirstDownBeatEstimate(int iTimeSignatureIdx, eTempoModes_t eMode) override;
    int GetBeatMark(stBeatInfo* psBeatInfo, int iIdx, eTempoModes_t eMode) override;
    void SetBeatMusicOpt(bool bIsBeatMusic) override;

    virtual ~CryvBEAT();

    // Tempo of a full tracking run with tempo adaptation, from a histogram of the beats' periods
    // (bins of 100 samples of beat period between 240 and 50 bpm); 0 when no beat lies in that
    // range. piNumOfBins (may be null) receives the number of non-empty bins.
    float CalculateBeatHistogram(int* piNumOfBins);

    // Decision rules, public for their tests.
    // First and last period bin (beat period in units of 100 samples) of the beat histogram.
    static void GetBeatHistogramRange(int iSampleRate, int& iLoBin, int& iHiBin);
    // The loop tempo as the tracker is seeded with it: doubled when 55 bpm or less.
    static float AdjustLoopTempo(float fLoopBpm);
    // The initial tempo from the (seeded) estimate and the histogram tempo: both halved above
    // 150 bpm; the histogram wins when the estimate is more than 6 % away from it; a result of
    // 55 bpm or less is doubled. An estimate of 0 stays 0; a histogram tempo of 0 (no beats)
    // keeps the estimate.
    static float DecideInitialTempo(float fEstimate, float fHistogramBpm);
    // Mean tempo of the most populated 5-bpm histogram bin and the bin above it; 0 for no beats.
    static float CalcOverallTempo(const stBeatInfoEntry* psBeats, int iNumOfBeats);

private:
    CryvBEAT(int iSampleRate, int iNumOfChannels);
    CryvBEAT(const CryvBEAT&) = delete;
    CryvBEAT& operator=(const CryvBEAT&) = delete;

    int AllocateMonoBuffer();
    void ReleaseMonoBuffer();
    int CheckForBeatTracker();
    float RunLoopTempoEstimator() const;
    int PreAnalyseBlock(float** ppfInputBuffer, int iNumOfFrames);
    void StoreBlock(float** ppfInputBuffer, int iNumOfFrames);
    void AlignToFirstOnset();
    void SeedTracker(float fAdaptationConst, int iStartPos);

    float m_fTempoEstimate = 0.F;
    float m_fAdaptationConst = 1.F;
    float* m_pfMonoBuffer = nullptr; // kLoopBufferSeconds x sample rate
    stBeatGrid m_asGridCopy[7] = {};
    float m_fTrackerState = 1.F;
    int m_bIsReady = 0;
    int m_bIsAligned = 0;
    stBeatInfoEntry* m_psOnsetMarks = nullptr;
    stBeatInfoEntry* m_psBeatMarks = nullptr;
    int m_iSampleRate = 0;
    int m_iNumOfChannels = 0;
    int m_iBufferCapacity = 0;              // samples
    int m_iBufferFill = 0;                  // samples held
    int m_iBufferStart = 0;                 // position of the first held sample
    CBeatMarksIf* m_pCOnsetMarks = nullptr; // owned by the onset detector
    CBeatMarksIf* m_pCBeatMarks = nullptr;
    CBeatTrackIf* m_pCBeatTrack = nullptr;
    int m_bExternalOnsetTracking = 0;
    COnsetTracking* m_pCOnsetTracking = nullptr;
    float** m_ppfBlockPieces = nullptr; // channel pointers into the current piece of a long block
};
