// ryvBEAT: beat, tempo and meter analysis engine. The one header an integrator includes.
//
// Calling protocol (one instance, one thread at a time; the engine takes no locks):
//   1. CryvBEAT_If::CreateInstance(pEngine, sampleRate, numChannels, CryvBEAT_If::kEngineV3, 30.F)
//      and test both the returned code and the pointer.
//   2. PreAnalysis() for every block of the whole signal, in order and without gaps
//      (de-interleaved float, one pointer per channel).
//   3. FinishPreAnalysis(true); kNotEnoughData means the signal holds no usable beats.
//   4. Process(0, 0, false, false).
//   5. Read the results: GetNumBeatMarks/GetBeatMark, GetTimeSignatureIdx, GetFirstDownBeatEstimate,
//      GetInitialBPMEstimate, GetOverallTempo.
//   6. CryvBEAT_If::DestroyInstance(pEngine). Never delete an instance yourself.
//
// Every operation returns an int code from CryvBEAT_If::ErrorCodes_t (0 is success) or a value;
// nothing throws (an allocation that fails is reported as kCreateFailed). Sample positions count from the
// first sample passed to PreAnalysis, at the sample rate given at creation. The engine allocates its buffers
// at creation; pre-analysis of a block allocates nothing, Process() allocates a small window per call.
//
// Real-time safety: none of these calls is meant for an audio callback. The analysis runs on a
// worker thread.
//
// Version 3 and its segments: the meter (bar period, beats per bar, downbeat) is estimated on
// consecutive segments of the mono signal, fSegmentLengthInS long (more than 0 and at most 300 s;
// creation fails otherwise). A segment is analysed once the signal reaches one and a half segments
// beyond its start; at the end of pre-analysis the rest is analysed only when it is longer than
// one segment (then over its first segment) or when no segment was analysed yet (then all of it,
// up to one segment). So the last partial segment of a long signal never reaches the meter
// estimator: with 30 s segments, 69 s of audio are analysed as 0-30 s and 30-60 s, and 60-69 s
// contribute beats but no meter estimate.
#pragma once

#include <cstdint>

// One onset mark as the engine keeps it (position, transition energy, bpm, probability; four
// 4-byte fields). Defined by the onset-tracking library; an integrator that stores a
// pre-analysis result copies these records as 16-byte blobs or includes OnsetTracking/BeatMarksIf.h.
struct stBeatInfoEntry;

// One beat mark as the engine hands it out.
// Marks lie half a beat of the reported tempo apart (two marks per beat).
struct stBeatInfo
{
    int32_t position; // sample index of the beat
    float bpm;        // local tempo at this beat (straight list: the straight tempo)
    // The tracker's smoothed match score s of the main grid raised to 1/p (p: its matching
    // exponent, at most 50), in 0 to 1: higher where the onsets fit the grid well. It ranks beats
    // within one analysis; it is not a calibrated probability (straight list: always 1.0).
    float probability;
};

// One beat-grid hypothesis of the beat tracker; the tracker state is an array of seven.
struct stBeatGrid
{
    int32_t iOnsetIdx;    // onset mark this grid matched last
    float fBeatPos;       // position of the current beat, samples
    float fPeriod;        // period of this grid, samples (factor x base period)
    float fExpectedPos;   // where the next beat is expected, samples
    float fFactor;        // metrical factor: 4, 2, 1, 0.5, 6, 3 or 1.5
    float fInvFactor;     // 1 / factor
    float fBpm;           // smoothed tempo of this grid
    float fSmoothedScore; // recursive average of the match scores
    float fMatchScore;    // score of the last match
};

static_assert(sizeof(stBeatInfo) == 12, "stBeatInfo is three 4-byte fields");
static_assert(sizeof(stBeatGrid) == 36, "stBeatGrid is nine 4-byte fields");

class CryvBEAT_If
{
public:
    enum eryvBEATVersion_t : int
    {
        kEngineV0 = 0, // the loop-based engine
        kEngineV3 = 1, // the meter-aware engine the application uses
        kEngineV4 = 2  // whole-signal tempo, dynamic-programming beats, whole-signal meter vote
    };

    enum eTempoModes_t
    {
        kTempoVariable = 0, // tracked beat list, every beat with its own local tempo
        kTempoStraight = 1  // evenly spaced grid at one constant tempo
    };

    enum Version_t
    {
        kMajor = 0,
        kMinor = 1,
        kPatch = 2,
        kBuild = 3
    };

    // One table for every engine and library class.
    enum ErrorCodes_t
    {
        kNoError = 0,
        kCreateFailed = 1000001,         // an instance or a buffer could not be made
        kNotEnoughData = 5000001,        // fewer than 4 onsets when pre-analysis ended
        kNotReady = 5000002,             // wrong state, or too little material
        kInvalidParam = 5000003,         // null instance or index out of range
        kInvalidSampleRate = 5000004,    // sample rate of 11024 Hz or lower
        kInvalidNumOfChannels = 5000005, // channel count of 0 or lower
        kNoDownbeatPhase = 9999999       // meter estimator: no downbeat phase found
    };

    // Sets pCInstance to null first. kEngineV0 / kEngineV3 / kEngineV4 make an engine
    // (kCreateFailed when that fails, e.g. sample rate <= 11024 Hz or no channel); any other
    // version returns kNoError and leaves the pointer null. fSegmentLengthInS: length of the
    // meter-analysis segments of version 3 (the application passes 30); the other versions
    // do not use it.
    static int CreateInstance(CryvBEAT_If*& pCInstance, int iSampleRate, int iNumOfChannels,
                              eryvBEATVersion_t eVersion, float fSegmentLengthInS);
    // kInvalidParam for a null pointer; else releases the engine and nulls the pointer.
    static int DestroyInstance(CryvBEAT_If*& pCInstance);
    // 3.1.8.211; any other selector gives the major version.
    static int GetVersion(Version_t eVersionIdx);
    // Build date, "Mmm dd yyyy".
    static const char* GetBuildDate();

    // The sixteen operations, in this fixed order (callers reach them through the table).
    // Back to the freshly created state without releasing anything: onsets, meter estimates and
    // both beat lists are cleared (GetNumBeatMarks gives 0 and GetBeatMark refuses every index
    // until the next Process), the tempo estimate and the straight tempo become 0, and the engine
    // is no longer ready. The beat tracker survives and is re-seeded from its stored state.
    virtual int Reset() = 0;
    virtual int PreAnalysis(float** ppfInputBuffer, int iNumOfFrames) = 0;
    virtual int FinishPreAnalysis(bool bUseMeterTempo) = 0;
    virtual bool IsBPMEstimateReady() = 0;
    virtual float CalculateInitialBPMEstimate() = 0;
    // Pointers handed out point into buffers the engine owns; copy what you keep. To repeat an
    // analysis without the first pass, install the copies with SetPreAnalysisResult and the
    // initial tempo (GetInitialBPMEstimate) with SetInitialBPMEstimate, then call Process.
    virtual int GetPreAnalysisResult(stBeatInfoEntry*& psOnsetMarks, int* piNumOfOnsetMarks,
                                     stBeatGrid*& psGridState, int* piNumOfGrids, float* pfState,
                                     int* piDownbeatPos, int* piMeterPeriod) = 0;
    virtual int SetPreAnalysisResult(stBeatInfoEntry* psOnsetMarks, int iNumOfOnsetMarks,
                                     stBeatGrid* psGridState, int iNumOfGrids, float fState, int iDownbeatPos,
                                     int iMeterPeriod) = 0;
    virtual float GetInitialBPMEstimate() = 0;
    // Replaces the tempo estimate and re-seeds the tracker with it. 0 lets the tracker derive its
    // own period from the onsets; a negative or non-finite tempo is refused with kInvalidParam
    // (nothing changes); kCreateFailed when the tracker cannot be made.
    virtual int SetInitialBPMEstimate(float fBpm) = 0;
    // Tracks the beats and builds both lists. fAdaptationConst 0: the tracker derives its
    // adaptation constant; otherwise that constant is used and the primed scores are kept.
    // iStartPos 0: from the first downbeat (the beats before it are then always kept), else
    // from that sample. bKeepBackward: keep the beats found backwards from the start; otherwise
    // they are dropped and one forward pass runs from the earliest of them. bTempoAdapt: tempo
    // adaptation. kNotReady before pre-analysis has ended or with 6 onsets or fewer;
    // kCreateFailed when the tracker or the straight grid's buffer cannot be allocated.
    virtual int Process(float fAdaptationConst, int iStartPos, bool bKeepBackward, bool bTempoAdapt) = 0;
    virtual int GetNumBeatMarks(eTempoModes_t eMode) = 0;
    // kTempoVariable: the dominant tempo of the tracked list; kTempoStraight: the straight
    // tempo, where 0 means that the tracked list had no tempo to lay a straight grid with (the
    // straight list is then empty). 0 without beats.
    virtual float GetOverallTempo(eTempoModes_t eMode) = 0;
    virtual int GetTimeSignatureIdx(eTempoModes_t eMode) = 0;
    virtual int GetFirstDownBeatEstimate(int iTimeSignatureIdx, eTempoModes_t eMode) = 0;
    virtual int GetBeatMark(stBeatInfo* psBeatInfo, int iIdx, eTempoModes_t eMode) = 0;
    virtual void SetBeatMusicOpt(bool bIsBeatMusic) = 0;

protected:
    // No virtual destructor in the table: instances are released only by DestroyInstance.
    ~CryvBEAT_If() = default;
};
