// The beat tracker: seven grid hypotheses (4, 2, 1, 0.5, 6, 3 and 1.5 base periods) that predict
// the next beat, match it against the onsets and let the best-scoring grid steer tempo and phase.
#pragma once

#include "ryvBEAT/BeatTrackAPI.h"

class CBeatMarks;

class CBeatTrack : public CBeatTrackIf
{
public:
    CBeatTrack(CBeatMarks* pCOnsetMarks, CBeatMarks* pCBeatMarks, float fInitialBpm, int iSampleRate);
    ~CBeatTrack() override = default;

    CBeatTrack(const CBeatTrack&) = delete;
    CBeatTrack& operator=(const CBeatTrack&) = delete;

    int Reset(float fBpm, stBeatGrid* psGridState, float fExponent, int iStartPos,
              int iProcessingFlag) override;
    int Reset(float fBpm, float fAdaptationConst, stBeatGrid* psGridState, float fExponent,
              int iStartPos) override;
    int GetState(stBeatGrid** ppvState, float* pfExponent) override;
    int ProcessData() override;
    int ProcessDataBkwd() override;
    int PreProcessData() override;
    int GetOnsetOffset(int iNumOfPhases) override;
    int SetUseEnergyRatio(float fEnergyRatio) override;
    int SetBPMAdapt(int iAdaptBpm) override;

    // Current adaptation constant (numerator of the exponent update of the main passes).
    float GetAdaptationConst() const { return m_fAdaptConst; }

private:
    enum Pass_t
    {
        kPassPriming,
        kPassForward,
        kPassBackward
    };

    // Result of one match search. Dev and adev carry over between the steps of one pass: the step
    // update overwrites them with its correction and test value, the search only when a grid
    // qualifies.
    struct stMatch
    {
        float fBestScore = 0;
        float fDev = 0;
        float fAdev = 0;
        int iBestGrid = 0;
        int iBestOnset = 0;
    };

    // Fills the grids from the initial tempo, or from the first onset intervals without one.
    void Init();
    // Copies a state, applies a tempo and finds the main and coarsest grids.
    void InstallState(float fBpm, const stBeatGrid* psGridState, float fExponent);
    void DeriveGridIndices();
    // Start position for iStartPos (see Reset).
    int ChooseStartPos(int iStartPos, bool bSnapToOnset) const;
    // Strong onset in the first quarter of the signal, favouring isolated ones.
    int FindStartOnsetPos() const;
    float GetIsolationWeight(int iOnsetIdx) const;
    float GetScoreSmoothing() const;
    float ComputeMatchScore(float fAdev, float fPeriod, int iOnsetIdx) const;
    // Match search of one step: moves every grid to the onset closest to its expectation and
    // keeps the best-scoring grid whose onset lies ahead of iStartIdx in the pass's direction.
    void FindBest(Pass_t ePass, int iStartIdx, stMatch& sMatch);
    void UpdateStep(Pass_t ePass, stMatch& sMatch);
    float GetBeatEnergy() const;
    float GetBeatProbability() const;
    // False when the state has no main grid or an unusable period; the passes then do nothing.
    bool HasTrackableState() const;
    // Keeps a base period within what the loops can step through in finite time.
    float LimitBasePeriod(float fBasePeriod) const;

    int GetOnsetPos(int iIdx) const;
    float GetOnsetEnergy(int iIdx) const;

    stBeatGrid m_asGrid[kNumOfGrids] = {};
    float m_fExponent = 1.F;
    CBeatMarks* m_pCOnsetMarks = nullptr;
    CBeatMarks* m_pCBeatMarks = nullptr;
    int m_bIsInitialised = 0;
    int m_iBPMAdapt = 1;
    int m_iMainGridIdx = 0;
    int m_iCoarsestGridIdx = 0;
    int m_iCurrentOnsetIdx = 0;
    float m_fSampleRate = 0;
    float m_fInitialBpm = 0;
    float m_fAdaptConst = .1F;
    float m_fEnergyRatio = 0;
};
