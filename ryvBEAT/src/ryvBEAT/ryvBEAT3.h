// Engine version 3: onset detection and per-segment meter estimation in a first pass, beat
// tracking seeded by the best meter estimate, and a straight beat grid at one constant tempo.
#pragma once

#include "Downbeat/Downbeat.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <cstddef>

class CBeatMarksIf;
class CBeatTrackIf;
class COnsetTracking;

class CryvBEAT3 : public CryvBEAT_If
{
public:
    // Sets pCryvBEAT to null first. pCOnsetTracking: a detector supplied by the caller (it then
    // stays the caller's), or null to make one. kCreateFailed when anything cannot be made
    // (including sample rate <= 11024 Hz, no channel, or a segment length that is not positive or
    // above 300 s).
    static int CreateInstance(CryvBEAT3*& pCryvBEAT, int iSampleRate, int iNumOfChannels,
                              float fSegmentLengthInS, COnsetTracking* pCOnsetTracking);
    // kInvalidParam for null; else releases everything and nulls the pointer.
    static int DestroyInstance(CryvBEAT3*& pCryvBEAT);

    // Writes the diagnostic line of one meter estimate (without printing it); returns what
    // snprintf returns.
    static int FormatMeterEstimateLine(char* pcBuffer, size_t iBufferSize, int iSampleRate,
                                       const CDownbeat::stDownbeatResult& sEstimate);

    // Index of the beat closest to iPosition, scanning from the first beat while the distance
    // shrinks (on equal distances the earlier beat wins).
    static int FindClosestBeatMark(const stBeatInfoEntry* psBeats, int iNumOfBeats, int iPosition);
    // The same for beats in strictly ascending order, by bisection.
    static int FindClosestBeatMarkAscending(const stBeatInfoEntry* psBeats, int iNumOfBeats, int iPosition);

    // Mean tempo of the beats in the densest 10-BPM bin and the bin above it (0 without beats).
    static float GetDominantTempo(const stBeatInfoEntry* psBeats, int iNumOfBeats);
    // Beats per meter period folded into one bar: multiples of 12 divided by 3, then even counts
    // above 10 halved.
    static int FoldTimeSignatureIdx(int iNumOfBeatsPerPeriod);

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

    virtual ~CryvBEAT3();

    CryvBEAT3(const CryvBEAT3&) = delete;
    CryvBEAT3& operator=(const CryvBEAT3&) = delete;

private:
    enum
    {
        kNumOfTempoModes = 2,
        kInitialNumOfBeatMarks = 8192,
        kMeterFeedBlockSize = 1024, // the meter estimator takes at most this many samples per call
        kMaxOnsetBlockSize = 8192 << 2
    };

    CryvBEAT3(int iSampleRate, int iNumOfChannels, float fSegmentLengthInS);
    // Makes every component and buffer; false when one of them cannot be made.
    bool Create(COnsetTracking* pCOnsetTracking);

    // One block of at most half a segment (and at most what the onset detector takes at once).
    void PreAnalyseBlock(float** ppfInputBuffer, int iNumOfFrames);
    // Adds all channels of a block into the mono buffer from iWritePos on (non-finite samples
    // count as silence); bAdd keeps what is there.
    void MixIntoMonoBuffer(float** ppfInputBuffer, int iNumOfFrames, int iWritePos, bool bAdd);
    // Runs the meter estimator on the first iLength samples of the mono buffer, which start at
    // sample m_iAnalysisStart, and weighs its estimate.
    void AnalyseSegment(int iLength);
    void FeedMeterEstimator(int iLength);
    void WeighMeterEstimate(CDownbeat::stDownbeatResult sEstimate);

    void CheckForBeatTracker();
    // Seeds the tracker for a run from iStartPos (Process).
    void SeedTracker(float fAdaptationConst, int iStartPos);
    void ComputeStaticBeatMarks();
    double autoCorrelateBeatmarks(int iLag, int iNumOfBeats, double dMaxDev, const float* pfWindowCentre,
                                  float fMinProbability) const;

    static bool IsValidMode(eTempoModes_t eMode)
    {
        return eMode == kTempoVariable || eMode == kTempoStraight;
    }
    // Array and number of marks of a beat list as they are now (priming marks included).
    int GetList(eTempoModes_t eMode, const stBeatInfoEntry*& psBeats);
    // Index of the beat closest to the downbeat: scans from the start while the distance shrinks.
    int FindDownbeatIdx(const stBeatInfoEntry* psBeats, int iNumOfBeats) const;

    float m_fTempoEstimate = 0;
    float m_fAdaptationConst = 1.F;
    float* m_pfMonoBuffer = nullptr;
    stBeatGrid m_asGridCopy[7] = {};
    float m_fTrackerState = 1.F;
    float m_fSegmentLengthInS = 0;
    int m_bIsReady = 0;
    stBeatInfoEntry* m_psOnsetMarks = nullptr;
    stBeatInfoEntry* m_apsBeatMarks[kNumOfTempoModes] = {};
    int m_iSampleRate = 0;
    int m_iNumOfChannels = 0;
    int m_iBufferFill = 0;
    int m_iAnalysisStart = 0;
    int m_iTimeSignatureIdx = -1;
    CDownbeat* m_pCDownbeat = nullptr;
    CDownbeat::stDownbeatResult m_sBestEstimate = {};
    float m_fStraightTempo = 0;
    CBeatMarksIf* m_pCOnsetMarks = nullptr;
    CBeatMarksIf* m_apCBeatMarks[kNumOfTempoModes] = {};
    CBeatTrackIf* m_pCBeatTrack = nullptr;
    int m_bHasExternalOnsetTracking = 0;
    int m_bIsBeatMusic = 0;
    COnsetTracking* m_pCOnsetTracking = nullptr;

    // Derived at construction: segment length in samples as float (compared as such) and as int.
    float m_fSegmentLength = 0;
    int m_iSegmentLength = 0;
    // Room of the mono buffer, samples.
    int m_iMonoBufferSize = 0;
    // Set while the tracked beats are strictly ascending, which lets the lag search bisect.
    bool m_bTrackedBeatsAscending = false;
    // Channel pointers of the current piece of a block (blocks are cut into pieces).
    float** m_ppfPiece = nullptr;
};
