// Engine version 4: creation, pre-analysis, the pre-analysis result and the queries.
#include "ryvBEAT/ryvBEAT4.h"

#include "ryvBEAT/SpectralFluxEnvelope.h"

#include <algorithm>
#include <cmath>
#include <new>

CryvBEAT4::CryvBEAT4(int iSampleRate, int iNumOfChannels)
    : m_iSampleRate(iSampleRate), m_iNumOfChannels(iNumOfChannels)
{
}

int CryvBEAT4::CreateInstance(CryvBEAT4*& pCryvBEAT, int iSampleRate, int iNumOfChannels)
{
    pCryvBEAT = nullptr;
    if (iSampleRate <= 11024 || iSampleRate > kiMaxSampleRate || iNumOfChannels <= 0)
        return kCreateFailed;
    CryvBEAT4* pCNew = new (std::nothrow) CryvBEAT4(iSampleRate, iNumOfChannels);
    if (!pCNew)
        return kCreateFailed;
    if (CSpectralFluxEnvelope::CreateInstance(pCNew->m_pCEnvelope, iSampleRate, iNumOfChannels) != kNoError)
    {
        DestroyInstance(pCNew);
        return kCreateFailed;
    }
    pCNew->m_iHop = pCNew->m_pCEnvelope->GetHop();
    pCNew->m_fFrameRate = pCNew->m_pCEnvelope->GetFrameRate();
    pCryvBEAT = pCNew;
    return kNoError;
}

int CryvBEAT4::DestroyInstance(CryvBEAT4*& pCryvBEAT)
{
    if (!pCryvBEAT)
        return kInvalidParam;
    delete pCryvBEAT;
    pCryvBEAT = nullptr;
    return kNoError;
}

CryvBEAT4::~CryvBEAT4()
{
    CSpectralFluxEnvelope::DestroyInstance(m_pCEnvelope);
}

int CryvBEAT4::Reset()
{
    m_pCEnvelope->Reset();
    m_asFrames.clear();
    for (std::vector<stBeatInfoEntry>& asList : m_asLists)
        asList.clear();
    m_bIsReady = false;
    m_bIsProcessed = false;
    m_fTempoEstimate = 0;
    m_iNumOfOnsets = 0;
    m_sMeter = CMeterVote::stDecision{};
    m_fOverallTempo = m_fStraightTempo = 0;
    m_iDownbeatPos = m_iMeterPeriod = 0;
    return kNoError;
}

int CryvBEAT4::PreAnalysis(float** ppfInputBuffer, int iNumOfFrames)
{
    if (!ppfInputBuffer || iNumOfFrames <= 0)
        return iNumOfFrames == 0 ? kNoError : kInvalidParam;
    for (int c = 0; c < m_iNumOfChannels; ++c)
        if (!ppfInputBuffer[c])
            return kInvalidParam;
    return m_pCEnvelope->Process(ppfInputBuffer, iNumOfFrames);
}

bool CryvBEAT4::PrepareWork()
{
    const int iFrames = static_cast<int>(m_asFrames.size());
    // Beats are at least half a local period apart (the dynamic program's rule), and no local
    // period is below 0.7 x 60 / 250 s, over 16 frames: a beat per 4 frames is far above any.
    const int iMaxBeats = iFrames / 4 + 2;
    try
    {
        m_afOnset.resize(static_cast<size_t>(iFrames));
        m_afTrend.resize(static_cast<size_t>(iFrames) + 1);
        m_afPeriod.resize(static_cast<size_t>(iFrames));
        m_aiBeatFrames.resize(static_cast<size_t>(iMaxBeats));
        m_aiMarkFrames.resize(static_cast<size_t>(2 * iMaxBeats));
        m_afMarkLow.resize(m_aiMarkFrames.size());
        m_afMarkHarmonic.resize(m_aiMarkFrames.size());
        m_afMarkFlux.resize(m_aiMarkFrames.size());
        m_afSortScratch.resize(m_aiMarkFrames.size());
        for (std::vector<stBeatInfoEntry>& asList : m_asLists)
        {
            asList.clear();
            asList.reserve(m_aiMarkFrames.size() + 2);
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return m_CTempoPicker.Prepare(iFrames, m_fFrameRate) && m_CBeatProgram.Prepare(iFrames);
}

int CryvBEAT4::FinishPreAnalysis(bool bUseMeterTempo)
{
    m_bIsReady = false;
    m_bIsProcessed = false;
    const int iFrames = m_pCEnvelope->GetNumOfFrames();
    const float* pfFeatures = m_pCEnvelope->GetFeatures();
    try
    {
        m_asFrames.resize(static_cast<size_t>(iFrames));
    }
    catch (const std::bad_alloc&)
    {
        return kCreateFailed;
    }
    for (int f = 0; f < iFrames; ++f)
    {
        const float* pf = pfFeatures + static_cast<size_t>(f) * CSpectralFluxEnvelope::kNumOfFeatures;
        m_asFrames[static_cast<size_t>(f)] = {f * m_iHop, pf[CSpectralFluxEnvelope::kFlux],
                                              pf[CSpectralFluxEnvelope::kLowFlux],
                                              pf[CSpectralFluxEnvelope::kHarmonicChange]};
    }
    if (!PrepareWork())
        return kCreateFailed;
    m_iNumOfOnsets = ComputeOnsetFunction();
    if (m_iNumOfOnsets < 4)
        return kNotEnoughData;

    m_fTempoEstimate = 0;
    if (bUseMeterTempo)
    {
        const float fPeriod = PickBeatPeriod(0.F, CTempoPicker::kfDefaultStepCost, kfTightness);
        m_fTempoEstimate = fPeriod > 0.F ? 60.F * m_fFrameRate / fPeriod : 0.F;
    }
    m_bIsReady = true;
    return kNoError;
}

bool CryvBEAT4::IsBPMEstimateReady()
{
    return m_fTempoEstimate > 0.F;
}

float CryvBEAT4::CalculateInitialBPMEstimate()
{
    return m_fTempoEstimate;
}

float CryvBEAT4::GetInitialBPMEstimate()
{
    return m_fTempoEstimate;
}

int CryvBEAT4::SetInitialBPMEstimate(float fBpm)
{
    if (!std::isfinite(fBpm) || fBpm < 0.F)
        return kInvalidParam;
    m_fTempoEstimate = fBpm;
    return kNoError;
}

int CryvBEAT4::GetPreAnalysisResult(stBeatInfoEntry*& psOnsetMarks, int* piNumOfOnsetMarks,
                                    stBeatGrid*& psGridState, int* piNumOfGrids, float* pfState,
                                    int* piDownbeatPos, int* piMeterPeriod)
{
    if (!m_bIsReady)
        return kNotReady;
    psOnsetMarks = m_asFrames.data();
    if (piNumOfOnsetMarks)
        *piNumOfOnsetMarks = static_cast<int>(m_asFrames.size());
    psGridState = m_asGrids;
    if (piNumOfGrids)
        *piNumOfGrids = kNumOfGrids;
    if (pfState)
        *pfState = 0.F;
    if (piDownbeatPos)
        *piDownbeatPos = m_iDownbeatPos;
    if (piMeterPeriod)
        *piMeterPeriod = m_iMeterPeriod;
    return kNoError;
}

int CryvBEAT4::SetPreAnalysisResult(stBeatInfoEntry* psOnsetMarks, int iNumOfOnsetMarks,
                                    stBeatGrid* psGridState, int /*iNumOfGrids*/, float /*fState*/,
                                    int iDownbeatPos, int iMeterPeriod)
{
    if (!psGridState || iNumOfOnsetMarks < 0 || (!psOnsetMarks && iNumOfOnsetMarks > 0))
        return kInvalidParam;
    // A result of this engine is one record per frame at this sample rate's hop; anything else
    // (another engine's onset marks, a damaged store) cannot be analysed and is refused, so the
    // caller analyses the audio instead.
    for (int f = 0; f < iNumOfOnsetMarks; ++f)
    {
        const stBeatInfoEntry& sFrame = psOnsetMarks[f];
        if (sFrame.position != f * m_iHop || !std::isfinite(sFrame.transitionEnergy) ||
            !std::isfinite(sFrame.bpm) || !std::isfinite(sFrame.probability))
            return kInvalidParam;
    }
    m_bIsReady = false;
    m_bIsProcessed = false;
    try
    {
        m_asFrames.assign(psOnsetMarks, psOnsetMarks + iNumOfOnsetMarks);
    }
    catch (const std::bad_alloc&)
    {
        return kCreateFailed;
    }
    if (!PrepareWork())
        return kCreateFailed;
    m_iNumOfOnsets = ComputeOnsetFunction();
    m_iDownbeatPos = iDownbeatPos;
    m_iMeterPeriod = iMeterPeriod;
    m_bIsReady = true;
    return kNoError;
}

int CryvBEAT4::GetNumBeatMarks(eTempoModes_t eMode)
{
    if (!m_bIsProcessed || (eMode != kTempoVariable && eMode != kTempoStraight))
        return 0;
    return static_cast<int>(m_asLists[eMode].size());
}

float CryvBEAT4::GetOverallTempo(eTempoModes_t eMode)
{
    if (!m_bIsProcessed || GetNumBeatMarks(eMode) == 0)
        return 0.F;
    return eMode == kTempoStraight ? m_fStraightTempo : m_fOverallTempo;
}

int CryvBEAT4::GetTimeSignatureIdx(eTempoModes_t /*eMode*/)
{
    if (!m_bIsReady)
        return -1;
    return m_sMeter.iMarksPerBar;
}

int CryvBEAT4::GetFirstDownBeatEstimate(int iTimeSignatureIdx, eTempoModes_t eMode)
{
    if (!m_bIsReady)
        return -1;
    if (iTimeSignatureIdx == 0)
        iTimeSignatureIdx = GetTimeSignatureIdx(eMode);
    if (iTimeSignatureIdx <= 0)
        return 0;
    const int iMode = eMode == kTempoStraight ? kTempoStraight : kTempoVariable;
    return m_aiFirstDownbeat[iMode] % iTimeSignatureIdx;
}

int CryvBEAT4::GetBeatMark(stBeatInfo* psBeatInfo, int iIdx, eTempoModes_t eMode)
{
    if (!psBeatInfo || iIdx < 0 || iIdx >= GetNumBeatMarks(eMode))
        return kInvalidParam;
    const stBeatInfoEntry& sMark = m_asLists[eMode][static_cast<size_t>(iIdx)];
    psBeatInfo->position = sMark.position;
    psBeatInfo->bpm = sMark.bpm;
    psBeatInfo->probability = sMark.probability;
    return kNoError;
}

void CryvBEAT4::SetBeatMusicOpt(bool bIsBeatMusic)
{
    m_bIsBeatMusic = bIsBeatMusic;
}
