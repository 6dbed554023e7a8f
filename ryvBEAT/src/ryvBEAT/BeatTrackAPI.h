// The beat tracker's abstract face: seven parallel beat-grid hypotheses turned into a beat list.
#pragma once

#include "ryvBEAT/ryvBEAT_If.h"

class CBeatMarksIf;

// Used by one engine thread at a time. The tracker reads the onset store and appends to the beat
// list; it owns neither. Beats lie one base period apart, that is half a beat of the reported
// tempo.
class CBeatTrackIf
{
public:
    // Number of grid hypotheses that make up the tracker state.
    static constexpr int kNumOfGrids = 7;

    // pCOnsetMarks and pCBeatMarks must be CBeatMarks stores (a null beat list is a programming
    // error). fInitialBpm 0 lets the tracker derive its own period from the onsets. Returns 0, or
    // CryvBEAT_If::kCreateFailed (and a null pointer) when the tracker cannot be made.
    static int CreateInstance(CBeatTrackIf*& pCBeatTrack, CBeatMarksIf* pCOnsetMarks,
                              CBeatMarksIf* pCBeatMarks, float fInitialBpm, int iSampleRate);
    // Null is ignored. Always returns 0.
    static int DestroyInstance(CBeatTrackIf* pCBeatTrack);

    virtual ~CBeatTrackIf() = default;

    // Installs a grid state (kNumOfGrids records) for a run from iStartPos (0: the tracker picks
    // a strong isolated onset). fBpm not 0 replaces every grid's period. A set processing flag
    // snaps the start to the closest onset and derives a sharper adaptation constant.
    virtual int Reset(float fBpm, stBeatGrid* psGridState, float fExponent, int iStartPos,
                      int iProcessingFlag) = 0;
    // As above with an explicit adaptation constant; the smoothed scores of the state are kept.
    virtual int Reset(float fBpm, float fAdaptationConst, stBeatGrid* psGridState, float fExponent,
                      int iStartPos) = 0;
    // Hands out the tracker's own grid array and writes the matching exponent; returns the number
    // of grids.
    virtual int GetState(stBeatGrid** ppvState, float* pfExponent) = 0;
    // Forward pass to the last onset.
    virtual int ProcessData() = 0;
    // Backward pass from the start position to the beginning of the signal; afterwards the
    // tracker stands at the earliest beat, ready for a forward pass.
    virtual int ProcessDataBkwd() = 0;
    // Priming pass: the first call initialises the grids, later calls track over all onsets.
    // Returns -1 when the onsets end before the coarsest grid's next expected beat.
    virtual int PreProcessData() = 0;
    // Phase (0 to iNumOfPhases - 1) of the beat list with the largest energy x probability.
    virtual int GetOnsetOffset(int iNumOfPhases) = 0;
    // Weight (0 to 1) of onset energy in the match score.
    virtual int SetUseEnergyRatio(float fEnergyRatio) = 0;
    // Non-zero: tempo-dependent score and tempo smoothing.
    virtual int SetBPMAdapt(int iAdaptBpm) = 0;
};
