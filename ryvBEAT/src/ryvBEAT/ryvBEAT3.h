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

    // Bounds of the initial tempo, beats per minute: the end of pre-analysis folds into
    // kfMinInitialBpm to kfMaxInitialBpmAtFinish, a request (CalculateInitialBPMEstimate) into
    // kfMinInitialBpm to kfMaxInitialBpmOnRequest.
    static constexpr float kfMinInitialBpm = 65.F;
    static constexpr float kfMaxInitialBpmAtFinish = 165.F;
    static constexpr float kfMaxInitialBpmOnRequest = 180.F;
    // Halves while above fMaxBpm, doubles while below kfMinInitialBpm. Non-finite or non-positive
    // tempi have no octave to fold into and become 0.
    static float FoldTempo(float fBpm, float fMaxBpm);

    // Weighs one meter estimate (public for its tests; pre-analysis calls it for every segment):
    // prints the diagnostic line; with the beat-music option, a beat count per period that is a
    // multiple of 4 multiplies the period strength by 1.5; the estimate replaces the best one
    // when meter-match x period strength is strictly higher (an equal score keeps the earlier
    // one), and the tempo estimate becomes beats per period x 60 x sample rate / period.
    void WeighMeterEstimate(CDownbeat::stDownbeatResult sEstimate);

    // The straight beat list (public for its tests): an even grid whose period is refined by a
    // beat autocorrelation over 32 tatums of the dominant tempo of psBeats (the tracked list) and
    // whose phase lines up best with the tracked beats, counted from the beat closest to
    // iDownbeatPos. Appends the marks to pCStraight (reset by the caller) and writes the straight
    // tempo. 0 also when there is no tempo (fStraightTempo 0 and no marks: no grid);
    // kCreateFailed when the weighting window cannot be allocated.
    // Least probability a tracked beat needs to count in the lag search of the straight grid:
    // 0.99 x the mean probability, summed in float as the tracker's probabilities are.
    static float GetMinProbability(const stBeatInfoEntry* psBeats, int iNumOfBeats);
    static int ComputeStraightGrid(const stBeatInfoEntry* psBeats, int iNumOfBeats, int iDownbeatPos,
                                   int iSampleRate, CBeatMarksIf* pCStraight, float& fStraightTempo);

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

    // Makes the beat tracker if there is none; kCreateFailed when it cannot be made.
    int CheckForBeatTracker();
    // Seeds the tracker for a run from iStartPos (Process).
    void SeedTracker(float fAdaptationConst, int iStartPos);
    // The straight list from the tracked list; the code of ComputeStraightGrid.
    int ComputeStaticBeatMarks();
    // Sum of the window weights of every beat's distance to the beat closest to it plus iLag,
    // counting only closest beats of at least fMinProbability. bAscending: the beats are in
    // strictly ascending order, so the closest beat can be found by bisection.
    static double autoCorrelateBeatmarks(const stBeatInfoEntry* psBeats, bool bAscending, int iLag,
                                         int iNumOfBeats, double dMaxDev, const float* pfWindowCentre,
                                         float fMinProbability);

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
    // Channel pointers of the current piece of a block (blocks are cut into pieces).
    float** m_ppfPiece = nullptr;
};
