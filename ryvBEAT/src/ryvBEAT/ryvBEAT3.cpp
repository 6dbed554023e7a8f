#include "ryvBEAT/ryvBEAT3.h"

#include "OnsetTracking/BeatMarks.h"
#include "OnsetTracking/OnsetTrackingIntern.h"
#include "ryvBEAT/BeatTrackAPI.h"
#include "ryvBEAT/DiagnosticLines.h"
#include "ryvBEAT/FiniteSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// The meter estimator handles at most 32768 tatums (of at least 10 ms) per segment and stops the
// process beyond; longer segments are refused at creation.
const float kfMaxSegmentLengthInS = 300.F;

// Beat-oriented music prefers meters whose beat count is a multiple of 4.
const float kfBeatMusicBonus = 1.5F;
} // namespace

float CryvBEAT3::FoldTempo(float fBpm, float fMaxBpm)
{
    if (!(fBpm > 0.F) || !std::isfinite(fBpm))
        return 0.F;
    while (fBpm > fMaxBpm)
        fBpm *= .5F;
    while (fBpm < kfMinInitialBpm)
        fBpm *= 2.F;
    return fBpm;
}

CryvBEAT3::CryvBEAT3(int iSampleRate, int iNumOfChannels, float fSegmentLengthInS)
    : m_fSegmentLengthInS(fSegmentLengthInS), m_iSampleRate(iSampleRate), m_iNumOfChannels(iNumOfChannels)
{
    m_sBestEstimate.iBeatsPerBar = 8;
    m_fSegmentLength = fSegmentLengthInS * static_cast<float>(iSampleRate);
    // A segment that does not fit an int (an absurd sample rate from a damaged file header) stays 0,
    // which Create refuses.
    m_iSegmentLength =
        (m_fSegmentLength >= 0.F && m_fSegmentLength < 2147483520.F) ? static_cast<int>(m_fSegmentLength) : 0;
}

bool CryvBEAT3::Create(COnsetTracking* pCOnsetTracking)
{
    if (CDownbeat::CreateInstance(m_pCDownbeat, m_iSampleRate, 1, 0) != kNoError)
        return false;

    // Two segments plus one sample.
    const double dMonoSize = static_cast<double>(m_fSegmentLengthInS) * m_iSampleRate * 2. + 1.5;
    if (!(dMonoSize >= 2.) || dMonoSize > 0x7fffffff || m_iSegmentLength < 2)
        return false;
    m_iMonoBufferSize = static_cast<int>(dMonoSize);
    // calloc: the system hands out zeroed pages as they are first touched, so the part of the
    // buffer a short file never reaches costs neither time nor memory.
    m_pfMonoBuffer = static_cast<float*>(std::calloc(static_cast<size_t>(m_iMonoBufferSize), sizeof(float)));
    m_ppfPiece = new (std::nothrow) float*[static_cast<size_t>(m_iNumOfChannels)]();
    if (!m_pfMonoBuffer || !m_ppfPiece)
        return false;

    for (CBeatMarksIf*& pCMarks : m_apCBeatMarks)
    {
        CBeatMarksIf::CreateInstance(pCMarks);
        if (!pCMarks || pCMarks->GenerateInitialBuffers(kInitialNumOfBeatMarks) != kNoError)
            return false;
    }

    if (pCOnsetTracking)
    {
        m_pCOnsetTracking = pCOnsetTracking;
        m_bHasExternalOnsetTracking = 1;
    }
    else if (COnsetTrackingIntern::CreateInstance(m_pCOnsetTracking, m_iSampleRate, m_iNumOfChannels, 0, 1,
                                                  nullptr, 0) != kNoError)
        return false;
    m_pCOnsetMarks = m_pCOnsetTracking->GetBeatMarkIf();
    return m_pCOnsetMarks != nullptr;
}

int CryvBEAT3::CreateInstance(CryvBEAT3*& pCryvBEAT, int iSampleRate, int iNumOfChannels,
                              float fSegmentLengthInS, COnsetTracking* pCOnsetTracking)
{
    pCryvBEAT = nullptr;
    if (iSampleRate <= 11024 || iNumOfChannels <= 0 || !(fSegmentLengthInS > 0.F) ||
        fSegmentLengthInS > kfMaxSegmentLengthInS)
        return kCreateFailed;
    CryvBEAT3* pCNew = new (std::nothrow) CryvBEAT3(iSampleRate, iNumOfChannels, fSegmentLengthInS);
    if (!pCNew)
        return kCreateFailed;
    if (!pCNew->Create(pCOnsetTracking))
    {
        DestroyInstance(pCNew);
        return kCreateFailed;
    }
    pCryvBEAT = pCNew;
    return kNoError;
}

int CryvBEAT3::DestroyInstance(CryvBEAT3*& pCryvBEAT)
{
    if (!pCryvBEAT)
        return kInvalidParam;
    CBeatTrackIf::DestroyInstance(pCryvBEAT->m_pCBeatTrack);
    pCryvBEAT->m_pCBeatTrack = nullptr;
    if (!pCryvBEAT->m_bHasExternalOnsetTracking && pCryvBEAT->m_pCOnsetTracking)
        COnsetTracking::DestroyInstance(pCryvBEAT->m_pCOnsetTracking);
    pCryvBEAT->m_pCOnsetTracking = nullptr;
    pCryvBEAT->m_pCOnsetMarks = nullptr;
    for (CBeatMarksIf*& pCMarks : pCryvBEAT->m_apCBeatMarks)
    {
        CBeatMarksIf::DestroyInstance(pCMarks);
        pCMarks = nullptr;
    }
    delete pCryvBEAT;
    pCryvBEAT = nullptr;
    return kNoError;
}

CryvBEAT3::~CryvBEAT3()
{
    std::free(m_pfMonoBuffer);
    delete[] m_ppfPiece;
    if (m_pCDownbeat)
        CDownbeat::DestroyInstance(m_pCDownbeat);
}

int CryvBEAT3::Reset()
{
    m_iTimeSignatureIdx = -1;
    m_pCOnsetMarks->Reset();
    m_pCOnsetTracking->Reset();
    m_pCDownbeat->Reset();
    for (CBeatMarksIf* pCMarks : m_apCBeatMarks)
        pCMarks->Reset();
    if (m_pCBeatTrack)
        m_pCBeatTrack->Reset(0.F, m_asGridCopy, m_fTrackerState, 1, 0);

    m_bIsReady = 0;
    m_fTempoEstimate = 0;
    m_iBufferFill = 0;
    m_iAnalysisStart = 0;
    m_fAdaptationConst = 1.F;
    m_fStraightTempo = 0;
    m_sBestEstimate = CDownbeat::stDownbeatResult{};
    // The lists are empty again; single beats can be read only after the next Process.
    m_psOnsetMarks = nullptr;
    for (stBeatInfoEntry*& psBeats : m_apsBeatMarks)
        psBeats = nullptr;
    return kNoError;
}

int CryvBEAT3::PreAnalysis(float** ppfInputBuffer, int iNumOfFrames)
{
    if (!ppfInputBuffer || iNumOfFrames <= 0)
        return iNumOfFrames == 0 ? kNoError : kInvalidParam;
    for (int c = 0; c < m_iNumOfChannels; ++c)
    {
        if (!ppfInputBuffer[c])
            return kInvalidParam;
    }

    // The segment buffering holds at most two segments, which needs blocks of at most half a
    // segment; longer blocks are analysed piece by piece.
    const int iMaxPiece = std::max(1, std::min(static_cast<int>(kMaxOnsetBlockSize), m_iSegmentLength / 2));
    for (int iDone = 0; iDone < iNumOfFrames;)
    {
        const int iPiece = std::min(iMaxPiece, iNumOfFrames - iDone);
        for (int c = 0; c < m_iNumOfChannels; ++c)
            m_ppfPiece[c] = ppfInputBuffer[c] + iDone;
        PreAnalyseBlock(m_ppfPiece, iPiece);
        iDone += iPiece;
    }
    return kNoError;
}

namespace
{
// The mono buffer takes every sample that is a number of finite size; anything else counts as
// silence. Four samples at a time where SSE is available: the mixdown runs over every sample
// of the file, and the per-sample test keeps the compiler from vectorising it.
// pfDest = (pfDest +) channel 0 + channel 1 + ..., the channels added one after another in
// that order, in one pass over the destination.
void MixFiniteSamples(float* pfDest, float* const* ppfSrc, int iNumOfChannels, int iNumOfFrames, bool bAdd)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= iNumOfFrames; i += 4)
    {
        __m128 v4Mix = ryvFiniteOrZero(_mm_loadu_ps(ppfSrc[0] + i));
        if (bAdd)
            v4Mix = _mm_add_ps(_mm_loadu_ps(pfDest + i), v4Mix);
        for (int c = 1; c < iNumOfChannels; ++c)
            v4Mix = _mm_add_ps(v4Mix, ryvFiniteOrZero(_mm_loadu_ps(ppfSrc[c] + i)));
        _mm_storeu_ps(pfDest + i, v4Mix);
    }
#endif
    for (; i < iNumOfFrames; ++i)
    {
        float fMix = bAdd ? pfDest[i] + ryvFiniteOrZero(ppfSrc[0][i]) : ryvFiniteOrZero(ppfSrc[0][i]);
        for (int c = 1; c < iNumOfChannels; ++c)
            fMix += ryvFiniteOrZero(ppfSrc[c][i]);
        pfDest[i] = fMix;
    }
}
} // namespace

void CryvBEAT3::MixIntoMonoBuffer(float** ppfInputBuffer, int iNumOfFrames, int iWritePos, bool bAdd)
{
    MixFiniteSamples(m_pfMonoBuffer + iWritePos, ppfInputBuffer, m_iNumOfChannels, iNumOfFrames, bAdd);
}

void CryvBEAT3::PreAnalyseBlock(float** ppfInputBuffer, int iNumOfFrames)
{
    m_pCOnsetTracking->Process(ppfInputBuffer, iNumOfFrames);

    if (static_cast<double>(m_iBufferFill) + iNumOfFrames <= 1.5 * static_cast<double>(m_fSegmentLength))
    {
        MixIntoMonoBuffer(ppfInputBuffer, iNumOfFrames, m_iBufferFill, false);
        m_iBufferFill += iNumOfFrames;
        return;
    }

    // Pieces of at most half a segment keep this positive; the clamp guards the float rounding of
    // very long segments.
    const int iKeep = std::max(0, static_cast<int>(static_cast<float>(m_iBufferFill) - m_fSegmentLength));
    AnalyseSegment(m_iSegmentLength);
    m_iAnalysisStart += m_iSegmentLength;

    std::memmove(m_pfMonoBuffer, m_pfMonoBuffer + m_iSegmentLength,
                 sizeof(float) * static_cast<size_t>(iKeep));
    std::fill(m_pfMonoBuffer + iKeep, m_pfMonoBuffer + iKeep + iNumOfFrames, 0.F);
    MixIntoMonoBuffer(ppfInputBuffer, iNumOfFrames, iKeep, true);
    m_iBufferFill = iKeep + iNumOfFrames;
}

void CryvBEAT3::FeedMeterEstimator(int iLength)
{
    for (int iPos = 0; iPos < iLength; iPos += kMeterFeedBlockSize)
    {
        float* pfPiece = m_pfMonoBuffer + iPos;
        m_pCDownbeat->Analyse(&pfPiece, std::min(static_cast<int>(kMeterFeedBlockSize), iLength - iPos));
    }
}

void CryvBEAT3::AnalyseSegment(int iLength)
{
    m_pCDownbeat->SetOnsetMarks(m_pCOnsetTracking->GetMarkBuffer(), m_pCOnsetTracking->GetNumOfOnsetMarks());
    if (m_pCDownbeat->SetAnalysisBounds(m_iAnalysisStart, iLength) != kNoError)
        return;
    FeedMeterEstimator(iLength);
    CDownbeat::stDownbeatResult sEstimate = {};
    if (m_pCDownbeat->Process() == kNoError && m_pCDownbeat->GetResults(&sEstimate) == kNoError)
        WeighMeterEstimate(sEstimate);
}

int CryvBEAT3::FormatMeterEstimateLine(char* pcBuffer, size_t iBufferSize, int iSampleRate,
                                       const CDownbeat::stDownbeatResult& sEstimate)
{
    return std::snprintf(
        pcBuffer, iBufferSize, "%d (%1.1f bpm) (%f)\t %d (%f), beats: %d \n", sEstimate.iPeriod,
        static_cast<double>(static_cast<float>(iSampleRate) * 60.F / static_cast<float>(sEstimate.iPeriod)),
        static_cast<double>(sEstimate.fPeriodConf), sEstimate.iDownbeatPos,
        static_cast<double>(sEstimate.fMeterConf * sEstimate.fPeriodConf), sEstimate.iBeatsPerBar);
}

void CryvBEAT3::WeighMeterEstimate(CDownbeat::stDownbeatResult sEstimate)
{
    char acLine[256];
    FormatMeterEstimateLine(acLine, sizeof(acLine), m_iSampleRate, sEstimate);
    CDiagnosticLines::Write(acLine);

    // An estimate without a period carries no tempo.
    if (sEstimate.iPeriod <= 0)
        return;
    if (m_bIsBeatMusic && (sEstimate.iBeatsPerBar & 3) == 0)
        sEstimate.fPeriodConf *= kfBeatMusicBonus;
    const float fScore = sEstimate.fMeterConf * sEstimate.fPeriodConf;
    if (fScore > m_sBestEstimate.fMeterConf * m_sBestEstimate.fPeriodConf)
    {
        m_sBestEstimate = sEstimate;
        m_fTempoEstimate = static_cast<float>(sEstimate.iBeatsPerBar) * 60.F *
                           static_cast<float>(m_iSampleRate) / static_cast<float>(sEstimate.iPeriod);
    }
}

int CryvBEAT3::FinishPreAnalysis(bool bUseMeterTempo)
{
    if (static_cast<float>(m_iBufferFill) > m_fSegmentLength || m_iAnalysisStart == 0)
    {
        m_iBufferFill = std::min(m_iBufferFill, m_iSegmentLength);
        AnalyseSegment(m_iBufferFill);
    }

    if (m_pCOnsetTracking->GetNumOfOnsetMarks() < 4)
        return kNotEnoughData;

    if (m_sBestEstimate.iPeriod < 1)
        bUseMeterTempo = false;
    if (bUseMeterTempo)
    {
        const float fBarTempo =
            static_cast<float>(m_iSampleRate) * 60.F / static_cast<float>(m_sBestEstimate.iPeriod);
        m_fTempoEstimate =
            FoldTempo(fBarTempo * static_cast<float>(m_sBestEstimate.iBeatsPerBar), kfMaxInitialBpmAtFinish);
    }
    else
        m_fTempoEstimate = 0;

    m_pCOnsetTracking->FinishProcessing();
    m_psOnsetMarks = m_pCOnsetTracking->GetMarkBuffer();

    CBeatTrackIf::DestroyInstance(m_pCBeatTrack);
    m_pCBeatTrack = nullptr;
    if (CBeatTrackIf::CreateInstance(m_pCBeatTrack, m_pCOnsetMarks, m_apCBeatMarks[kTempoVariable],
                                     m_fTempoEstimate, m_iSampleRate) != kNoError)
        return kCreateFailed;

    // Priming: the first call places the grids, the second tracks once over all onsets and
    // settles tempo and matching sharpness.
    m_pCBeatTrack->SetUseEnergyRatio(0);
    m_pCBeatTrack->SetBPMAdapt(1);
    m_pCBeatTrack->PreProcessData();
    m_pCBeatTrack->PreProcessData();

    stBeatGrid* psState = nullptr;
    m_pCBeatTrack->GetState(&psState, &m_fTrackerState);
    std::copy(psState, psState + CBeatTrackIf::kNumOfGrids, m_asGridCopy);

    m_bIsReady = 1;
    m_pCBeatTrack->SetUseEnergyRatio(.05F);
    return kNoError;
}

bool CryvBEAT3::IsBPMEstimateReady()
{
    return m_sBestEstimate.iPeriod != 0;
}

float CryvBEAT3::CalculateInitialBPMEstimate()
{
    m_fTempoEstimate = FoldTempo(m_fTempoEstimate, kfMaxInitialBpmOnRequest);
    return m_fTempoEstimate;
}

float CryvBEAT3::GetInitialBPMEstimate()
{
    return m_fTempoEstimate;
}

int CryvBEAT3::CheckForBeatTracker()
{
    if (m_pCBeatTrack)
        return kNoError;
    return CBeatTrackIf::CreateInstance(m_pCBeatTrack, m_pCOnsetMarks, m_apCBeatMarks[kTempoVariable],
                                        m_fTempoEstimate, m_iSampleRate);
}

int CryvBEAT3::SetInitialBPMEstimate(float fBpm)
{
    // A negative or non-finite tempo would seed a negative or undefined base period; 0 asks the
    // tracker to derive its own.
    if (!std::isfinite(fBpm) || fBpm < 0.F)
        return kInvalidParam;
    if (CheckForBeatTracker() != kNoError)
        return kCreateFailed;
    m_fTempoEstimate = fBpm;
    m_pCBeatTrack->Reset(fBpm, m_asGridCopy, m_fTrackerState, 1, 0);
    return kNoError;
}

int CryvBEAT3::GetPreAnalysisResult(stBeatInfoEntry*& psOnsetMarks, int* piNumOfOnsetMarks,
                                    stBeatGrid*& psGridState, int* piNumOfGrids, float* pfState,
                                    int* piDownbeatPos, int* piMeterPeriod)
{
    if (!m_bIsReady)
        return kNotReady;
    // The store may have moved its array since the engine became ready (more audio was fed).
    m_psOnsetMarks = m_pCOnsetTracking->GetMarkBuffer();
    psOnsetMarks = m_psOnsetMarks;
    if (piNumOfOnsetMarks)
        *piNumOfOnsetMarks = m_pCOnsetMarks->GetNumOfMarks();
    psGridState = m_asGridCopy;
    if (piNumOfGrids)
        *piNumOfGrids = CBeatTrackIf::kNumOfGrids;
    if (pfState)
        *pfState = m_fTrackerState;
    if (piDownbeatPos)
        *piDownbeatPos = m_sBestEstimate.iDownbeatPos;
    if (piMeterPeriod)
        *piMeterPeriod = m_sBestEstimate.iPeriod;
    return kNoError;
}

int CryvBEAT3::SetPreAnalysisResult(stBeatInfoEntry* psOnsetMarks, int iNumOfOnsetMarks,
                                    stBeatGrid* psGridState, int /*iNumOfGrids: always seven records*/,
                                    float fState, int iDownbeatPos, int iMeterPeriod)
{
    // A stored result is outside input: it must at least point at what it claims to hold.
    if (!psGridState || iNumOfOnsetMarks < 0 || (!psOnsetMarks && iNumOfOnsetMarks > 0))
        return kInvalidParam;

    if (CheckForBeatTracker() != kNoError)
        return kCreateFailed;
    const int iResult = m_pCOnsetMarks->PutBuffers(psOnsetMarks, iNumOfOnsetMarks);
    if (iResult != kNoError)
        return iResult;
    m_psOnsetMarks = m_pCOnsetTracking->GetMarkBuffer();

    m_pCBeatTrack->Reset(m_fTempoEstimate, psGridState, fState, 1, 0);
    stBeatGrid* psState = nullptr;
    m_pCBeatTrack->GetState(&psState, &m_fTrackerState);
    std::copy(psState, psState + CBeatTrackIf::kNumOfGrids, m_asGridCopy);

    m_bIsReady = 1;
    m_sBestEstimate.iDownbeatPos = iDownbeatPos;
    m_sBestEstimate.iPeriod = iMeterPeriod;
    m_pCBeatTrack->SetUseEnergyRatio(.05F);
    return kNoError;
}

void CryvBEAT3::SetBeatMusicOpt(bool bIsBeatMusic)
{
    m_bIsBeatMusic = bIsBeatMusic ? 1 : 0;
}
