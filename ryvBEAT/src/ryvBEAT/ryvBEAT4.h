// Engine version 4: whole-signal tempo, dynamic-programming beats and whole-signal meter voting
// on an onset-strength envelope, behind the same interface and result contract as version 3.
//
// Why a new generation. Version 3 folds its tempo into 65-165 BPM, counts ripples of its
// periodicity function as peaks, estimates the meter per 30 s segment (the tail never counts),
// decides beat against off-beat from where its grid happens to lock, and tracks at the initial
// tempo. Each of these is a decision stage; version 4 replaces them and keeps the contract.
//
// Method (every stage has its own file and tests):
//   1. Front end (SpectralFluxEnvelope): per ~10 ms frame the log-magnitude spectral flux, the
//      flux below 180 Hz and a harmonic-change value (distance of the pitch-class profiles
//      before and after the frame). Pre-analysis only fills this envelope; it is the
//      pre-analysis result (GetPreAnalysisResult hands it out as one record per frame:
//      position = frame centre, transition energy = flux, bpm = low-band flux,
//      probability = harmonic change), so a stored result reproduces the analysis exactly.
//   2. Onset function: flux plus low-band flux, minus its moving average, half-wave rectified,
//      scaled to unit spread.
//   3. Tempo (TempoPicker): comb salience of the whole-signal autocorrelation under a soft
//      log-normal tempo prior, peaks above a floor only; no fold into a fixed range. The tempo
//      estimate (GetInitialBPMEstimate) is that tempo; SetInitialBPMEstimate moves the search to
//      within a factor 1.2 of the tempo it is given, which is how a caller's tempo range acts.
//   4. Local tempo (TempoPicker): Viterbi path of the period over 6 s windows, so steps and
//      ramps are followed (always; the tempo-adaptation flag of Process halves the step cost).
//   5. Beats (BeatDynamicProgram): Ellis-style dynamic program over the onset function with the
//      local period; marks are the beats and the midpoints between them.
//   6. Meter, downbeat and beat phase (MeterVote): whole-signal vote over the features at the
//      marks, for bars of 2, 3, 4, 5 and 7 beats.
// Deterministic; no trained model.
//
// Measurements that chose the constants (first evaluation corpus only; see the commit history
// for the loop): see kfTightness and the constants in the stage headers.
//
// Memory and allocation: creation allocates the envelope with room for 10 minutes (3 floats
// per 10 ms frame, 720 kB); pre-analysis allocates nothing within that (and grows by doubling
// beyond it); FinishPreAnalysis and SetPreAnalysisResult allocate the work buffers for the
// signal's length (a few floats per frame); Process and the queries allocate nothing.
//
// Contract differences to version 3 that the interface leaves open: the seven grid records of
// the pre-analysis result are zero (version 4 keeps no grid state) and the state value is 0;
// GetInitialBPMEstimate is 0 until pre-analysis has ended (IsBPMEstimateReady says when);
// CalculateInitialBPMEstimate returns the estimate without folding it.
#pragma once

#include "ryvBEAT/BeatDynamicProgram.h"
#include "ryvBEAT/MeterVote.h"
#include "ryvBEAT/TempoPicker.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include "OnsetTracking/BeatMarksIf.h"

#include <vector>

class CSpectralFluxEnvelope;

class CryvBEAT4 : public CryvBEAT_If
{
public:
    // Sets pCryvBEAT to null first; kCreateFailed when anything cannot be made (sample rate
    // <= 11024 Hz, no channel).
    static int CreateInstance(CryvBEAT4*& pCryvBEAT, int iSampleRate, int iNumOfChannels);
    static int DestroyInstance(CryvBEAT4*& pCryvBEAT);

    // Tightness of the beat dynamic program unless Process is given an adaptation constant.
    static constexpr float kfTightness = CBeatDynamicProgram::kfDefaultTightness;
    // A frame is an onset where the onset function peaks above this (flux units) within
    // kiOnsetNeighbourhood frames on each side.
    static constexpr float kfMinOnsetStrength = 1.F;
    static constexpr int kiOnsetNeighbourhood = 3;

    int Reset() override;
    int PreAnalysis(float** ppfInputBuffer, int iNumOfFrames) override;
    int FinishPreAnalysis(bool bUseMeterTempo) override;
    bool IsBPMEstimateReady() override;
    float CalculateInitialBPMEstimate() override;
    int GetPreAnalysisResult(stBeatInfoEntry*& psOnsetMarks, int* piNumOfOnsetMarks, stBeatGrid*& psGridState,
                             int* piNumOfGrids, float* pfState, int* piDownbeatPos,
                             int* piMeterPeriod) override;
    int SetPreAnalysisResult(stBeatInfoEntry* psOnsetMarks, int iNumOfOnsetMarks, stBeatGrid* psGridState,
                             int iNumOfGrids, float fState, int iDownbeatPos, int iMeterPeriod) override;
    float GetInitialBPMEstimate() override;
    int SetInitialBPMEstimate(float fBpm) override;
    int Process(float fAdaptationConst, int iStartPos, bool bKeepBackward, bool bTempoAdapt) override;
    int GetNumBeatMarks(eTempoModes_t eMode) override;
    float GetOverallTempo(eTempoModes_t eMode) override;
    int GetTimeSignatureIdx(eTempoModes_t eMode) override;
    int GetFirstDownBeatEstimate(int iTimeSignatureIdx, eTempoModes_t eMode) override;
    int GetBeatMark(stBeatInfo* psBeatInfo, int iIdx, eTempoModes_t eMode) override;
    void SetBeatMusicOpt(bool bIsBeatMusic) override;

    virtual ~CryvBEAT4();
    CryvBEAT4(const CryvBEAT4&) = delete;
    CryvBEAT4& operator=(const CryvBEAT4&) = delete;

private:
    enum
    {
        kNumOfTempoModes = 2,
        kNumOfGrids = 7
    };
    CryvBEAT4(int iSampleRate, int iNumOfChannels);

    // Allocates the work buffers for the frames in m_asFrames; false when that fails.
    bool PrepareWork();
    // The onset function of the frames into m_afOnset (scaled to unit spread); returns the
    // number of onsets (peaks above kfMinOnsetStrength).
    int ComputeOnsetFunction();
    // Marks of the tracked list from the beat frames; the meter vote; the straight list.
    void BuildTrackedList(int iNumOfBeats, int iStartPos, bool bKeepBackward);
    void DecideMeter();
    void BuildStraightList();
    float BeatTempoAt(int iMark) const;
    float MaxFeatureNear(int iFrame, int iFeature, int iRadius) const;

    int m_iSampleRate = 0;
    int m_iNumOfChannels = 0;
    int m_iHop = 0;
    float m_fFrameRate = 0;
    CSpectralFluxEnvelope* m_pCEnvelope = nullptr;

    bool m_bIsReady = false;
    bool m_bIsProcessed = false;
    bool m_bIsBeatMusic = false;
    float m_fTempoEstimate = 0;
    int m_iNumOfOnsets = 0;

    // The pre-analysis result: one record per envelope frame.
    std::vector<stBeatInfoEntry> m_asFrames;
    stBeatGrid m_asGrids[kNumOfGrids] = {};

    // Work buffers, sized by PrepareWork.
    CTempoPicker m_CTempoPicker;
    CBeatDynamicProgram m_CBeatProgram;
    std::vector<float> m_afOnset;
    std::vector<float> m_afTrend;
    std::vector<float> m_afPeriod;
    std::vector<int> m_aiBeatFrames;
    std::vector<int> m_aiMarkFrames;
    std::vector<float> m_afMarkLow, m_afMarkHarmonic, m_afMarkFlux;
    std::vector<float> m_afSortScratch;
    std::vector<stBeatInfoEntry> m_asLists[kNumOfTempoModes];

    // Results of Process.
    CMeterVote::stDecision m_sMeter;
    int m_aiFirstDownbeat[kNumOfTempoModes] = {};
    float m_fOverallTempo = 0;
    float m_fStraightTempo = 0;
    int m_iDownbeatPos = 0;
    int m_iMeterPeriod = 0;
};
