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
    m_bPreAnalysisResultBuilt = false;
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
    // The envelope is the only store of the first pass, and audio changes it (it appends frames
    // and completes the harmonic change of earlier ones; after SetPreAnalysisResult it starts
    // anew): the first pass is open again until FinishPreAnalysis.
    m_bIsReady = false;
    m_bIsProcessed = false;
    m_bPreAnalysisResultBuilt = false;
    return m_pCEnvelope->Process(ppfInputBuffer, iNumOfFrames);
}

int CryvBEAT4::MaxBeats(int iNumOfFrames) const
{
    // The dynamic program puts a beat at least half a local period (rounded) after the one
    // before it, and the local period is at least kfLocalLow times the tracked one (rounded
    // down to whole frames); the tracked period is never shorter than the tempo picker's
    // fastest tempo, nor, where it comes from a caller's tempo, than kfFastestTrackedBpm. Half
    // of the shortest local period rounded down keeps the bound safe where an interpolated
    // period falls a rounding error below a whole frame.
    const float fShortestPeriod = 60.F * m_fFrameRate / kfFastestTrackedBpm;
    const int iShortestLocal =
        std::max(2, static_cast<int>(std::floor(CTempoPicker::kfLocalLow * fShortestPeriod)));
    const int iMinBeatDistance = std::max(1, iShortestLocal / 2);
    return std::max(0, iNumOfFrames - 1) / iMinBeatDistance + 2;
}

float CryvBEAT4::LongestLocalPeriod(float fBpm) const
{
    // The local period reaches up to kfLocalHigh times the tracked one, rounded up.
    return std::ceil(CTempoPicker::kfLocalHigh * 60.F * m_fFrameRate / fBpm) + 1.F;
}

bool CryvBEAT4::PrepareWork()
{
    const int iFrames = m_pCEnvelope->GetNumOfFrames();
    const size_t iMaxBeats = static_cast<size_t>(MaxBeats(iFrames));
    // The marks are the beats and the midpoints between them.
    const size_t iMaxMarks = 2 * iMaxBeats;
    // A buffer keeps its capacity when the next signal is shorter, so analysing again costs no
    // allocation.
    try
    {
        m_afOnset.resize(static_cast<size_t>(iFrames));
        m_aiBeatFrames.resize(iMaxBeats);
        m_aiMarkFrames.resize(iMaxMarks);
        m_afMarkLow.resize(iMaxMarks);
        m_afMarkHarmonic.resize(iMaxMarks);
        m_afMarkFlux.resize(iMaxMarks);
        m_aucMarkLowShape.resize(iMaxMarks * CMeterVote::kiNumOfShapeBands);
        m_afSortScratch.resize(iMaxMarks);
        for (std::vector<stBeatInfoEntry>& asList : m_asLists)
        {
            asList.clear();
            asList.reserve(iMaxMarks + 2);
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const float fSlowestBpm =
        m_fTempoEstimate > 0.F ? std::min(kfSlowestTrackedBpm, m_fTempoEstimate) : kfSlowestTrackedBpm;
    return m_CTempoPicker.Prepare(iFrames, m_fFrameRate) &&
           m_CBeatProgram.Prepare(iFrames, LongestLocalPeriod(fSlowestBpm));
}

int CryvBEAT4::FinishPreAnalysis(bool bUseMeterTempo)
{
    m_bIsReady = false;
    m_bIsProcessed = false;
    m_bPreAnalysisResultBuilt = false;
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
    // Process tracks at this tempo when the music shows none of its own.
    if (fBpm > 0.F && !m_CBeatProgram.ReserveForPeriod(LongestLocalPeriod(fBpm)))
        return kCreateFailed;
    m_fTempoEstimate = fBpm;
    return kNoError;
}

int CryvBEAT4::GetPreAnalysisResult(stBeatInfoEntry*& psOnsetMarks, int* piNumOfOnsetMarks,
                                    stBeatGrid*& psGridState, int* piNumOfGrids, float* pfState,
                                    int* piDownbeatPos, int* piMeterPeriod)
{
    if (!m_bIsReady)
        return kNotReady;
    // The records are made from the envelope only when asked for: an analysis that never stores
    // its first pass keeps no second copy of it.
    const int iFrames = m_pCEnvelope->GetNumOfFrames();
    if (!m_bPreAnalysisResultBuilt)
    {
        try
        {
            m_asPreAnalysisResult.resize(
                static_cast<size_t>(iFrames + iFrames / CSpectralFluxEnvelope::kiChromaFactor));
        }
        catch (const std::bad_alloc&)
        {
            return kCreateFailed;
        }
        for (int f = 0; f < iFrames; ++f)
        {
            m_asPreAnalysisResult[static_cast<size_t>(RecordOfFrame(f, true))] = {
                f * m_iHop, m_pCEnvelope->GetFlux(f), m_pCEnvelope->GetLowFlux(f),
                f % CSpectralFluxEnvelope::kiChromaFactor == 0 ? m_pCEnvelope->GetHarmonicChange(f)
                                                               : PackedLowShape(f)};
            if (f % CSpectralFluxEnvelope::kiChromaFactor == CSpectralFluxEnvelope::kiChromaFactor - 1)
                m_asPreAnalysisResult[static_cast<size_t>(
                    RecordOfProfile(f / CSpectralFluxEnvelope::kiChromaFactor))] =
                    ChromaRecord(f / CSpectralFluxEnvelope::kiChromaFactor);
        }
        m_bPreAnalysisResultBuilt = true;
    }
    psOnsetMarks = m_asPreAnalysisResult.data();
    if (piNumOfOnsetMarks)
        *piNumOfOnsetMarks = static_cast<int>(m_asPreAnalysisResult.size());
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

// The records of the frames between two pitch-class profiles carry no harmonic change; their
// probability field carries the low band's shape of the profile before them instead, three band
// levels (bytes) per record as the integer b0 + 256 b1 + 65536 b2, which a float holds exactly.
// Results stored without it (0 there) read as a flat shape, which tells no parity from the other.
namespace
{
constexpr int kiBandsPerRecord = 3;
static_assert(kiBandsPerRecord * (CSpectralFluxEnvelope::kiChromaFactor - 1) >=
                  CSpectralFluxEnvelope::kiNumOfLowShapeBands,
              "a profile's low-band shape fits into the records after it");
} // namespace

float CryvBEAT4::PackedLowShape(int iFrame) const
{
    const unsigned char* pucShape =
        m_pCEnvelope->GetProfileLowShape(iFrame / CSpectralFluxEnvelope::kiChromaFactor);
    const int iFirst = kiBandsPerRecord * (iFrame % CSpectralFluxEnvelope::kiChromaFactor - 1);
    int iPacked = 0;
    for (int b = kiBandsPerRecord - 1; b >= 0; --b)
        iPacked = 256 * iPacked +
                  (iFirst + b < CSpectralFluxEnvelope::kiNumOfLowShapeBands ? pucShape[iFirst + b] : 0);
    return static_cast<float>(iPacked);
}

bool CryvBEAT4::IsPackedLowShape(float fValue)
{
    return fValue >= 0.F && fValue < 16777216.F && fValue == std::floor(fValue);
}

// After the frames of every pitch-class profile (kiChromaFactor of them) comes a record of the
// profile's levels: the position of the frame before it, six levels of 4 bits in the transition
// energy and six in the bpm field (whole numbers below 2^24, which a float holds exactly) and
// kfChromaRecordMark as the probability, which no frame has. Results stored without them (an
// earlier build's) analyse without the pitch classes' bars.
namespace
{
constexpr float kfChromaRecordMark = -1.F;
constexpr int kiLevelsPerField = CSpectralFluxEnvelope::kiNumOfPitchClasses / 2;
static_assert(CSpectralFluxEnvelope::kiChromaLevels == 16, "a pitch-class level is packed in 4 bits");

float PackLevels(const unsigned char* pucLevels)
{
    int iPacked = 0;
    for (int c = kiLevelsPerField - 1; c >= 0; --c)
        iPacked = 16 * iPacked + pucLevels[c];
    return static_cast<float>(iPacked);
}

void UnpackLevels(float fPacked, unsigned char* pucLevels)
{
    int iPacked = static_cast<int>(fPacked);
    for (int c = 0; c < kiLevelsPerField; ++c, iPacked /= 16)
        pucLevels[c] = static_cast<unsigned char>(iPacked % 16);
}
} // namespace

int CryvBEAT4::RecordOfProfile(int iProfile)
{
    // After the profile's last frame.
    return RecordOfFrame((iProfile + 1) * CSpectralFluxEnvelope::kiChromaFactor - 1, true) + 1;
}

int CryvBEAT4::RecordOfFrame(int iFrame, bool bWithChroma)
{
    return iFrame + (bWithChroma ? iFrame / CSpectralFluxEnvelope::kiChromaFactor : 0);
}

stBeatInfoEntry CryvBEAT4::ChromaRecord(int iProfile) const
{
    const unsigned char* pucLevels =
        m_pCEnvelope->GetChromaProfiles() + iProfile * CSpectralFluxEnvelope::kiNumOfPitchClasses;
    const int iLastFrame =
        iProfile * CSpectralFluxEnvelope::kiChromaFactor + CSpectralFluxEnvelope::kiChromaFactor - 1;
    return {iLastFrame * m_iHop, PackLevels(pucLevels), PackLevels(pucLevels + kiLevelsPerField),
            kfChromaRecordMark};
}

int CryvBEAT4::CountStoredFrames(const stBeatInfoEntry* psRecords, int iNumOfRecords, int iHop,
                                 bool& bWithChroma)
{
    const int iChromaFactor = CSpectralFluxEnvelope::kiChromaFactor;
    bWithChroma = iNumOfRecords > iChromaFactor && psRecords[iChromaFactor].probability == kfChromaRecordMark;
    const int iGroup = iChromaFactor + (bWithChroma ? 1 : 0);
    const int iFrames =
        bWithChroma ? iNumOfRecords / iGroup * iChromaFactor + std::min(iChromaFactor, iNumOfRecords % iGroup)
                    : iNumOfRecords;
    // A whole group's profile record must follow its frames; a group cut short has none.
    if (bWithChroma && iNumOfRecords % iGroup == iChromaFactor)
        return -1;
    for (int f = 0; f < iFrames; ++f)
    {
        const stBeatInfoEntry& sFrame = psRecords[RecordOfFrame(f, bWithChroma)];
        if (sFrame.position != f * iHop || !std::isfinite(sFrame.transitionEnergy) ||
            !std::isfinite(sFrame.bpm) || !std::isfinite(sFrame.probability) ||
            (f % iChromaFactor != 0 && !IsPackedLowShape(sFrame.probability)))
            return -1;
        if (!bWithChroma || f % iChromaFactor != iChromaFactor - 1)
            continue;
        const stBeatInfoEntry& sChroma = psRecords[RecordOfProfile(f / iChromaFactor)];
        if (sChroma.position != f * iHop || sChroma.probability != kfChromaRecordMark ||
            !IsPackedLowShape(sChroma.transitionEnergy) || !IsPackedLowShape(sChroma.bpm))
            return -1;
    }
    return iFrames;
}

void CryvBEAT4::UnpackChroma(const stBeatInfoEntry* psRecords, int iNumOfFrames)
{
    for (int k = 0; k < iNumOfFrames / CSpectralFluxEnvelope::kiChromaFactor; ++k)
    {
        const stBeatInfoEntry& sChroma = psRecords[RecordOfProfile(k)];
        unsigned char aucLevels[CSpectralFluxEnvelope::kiNumOfPitchClasses];
        UnpackLevels(sChroma.transitionEnergy, aucLevels);
        UnpackLevels(sChroma.bpm, aucLevels + kiLevelsPerField);
        m_pCEnvelope->SetChroma(k, aucLevels);
    }
}

void CryvBEAT4::UnpackLowShapes(const stBeatInfoEntry* psRecords, int iNumOfFrames, bool bWithChroma)
{
    for (int k = 0; k < m_pCEnvelope->GetNumOfProfiles(); ++k)
    {
        unsigned char aucShape[kiBandsPerRecord * (CSpectralFluxEnvelope::kiChromaFactor - 1)] = {};
        for (int r = 1; r < CSpectralFluxEnvelope::kiChromaFactor; ++r)
        {
            const int iFrame = k * CSpectralFluxEnvelope::kiChromaFactor + r;
            int iPacked = iFrame < iNumOfFrames
                              ? static_cast<int>(psRecords[RecordOfFrame(iFrame, bWithChroma)].probability)
                              : 0;
            for (int b = 0; b < kiBandsPerRecord; ++b, iPacked /= 256)
                aucShape[kiBandsPerRecord * (r - 1) + b] = static_cast<unsigned char>(iPacked % 256);
        }
        m_pCEnvelope->SetLowShape(k, aucShape);
    }
}

int CryvBEAT4::SetPreAnalysisResult(stBeatInfoEntry* psOnsetMarks, int iNumOfOnsetMarks,
                                    stBeatGrid* psGridState, int /*iNumOfGrids*/, float /*fState*/,
                                    int iDownbeatPos, int iMeterPeriod)
{
    if (!psGridState || iNumOfOnsetMarks < 0 || (!psOnsetMarks && iNumOfOnsetMarks > 0))
        return kInvalidParam;
    // A result of this engine is one record per frame at this sample rate's hop, with a harmonic
    // change only on the frames that carry one, and a record of pitch-class levels after every
    // profile's frames; anything else (another engine's onset marks, a damaged store) cannot be
    // analysed and is refused, so the caller analyses the audio instead.
    bool bWithChroma = false;
    const int iNumOfFrames = CountStoredFrames(psOnsetMarks, iNumOfOnsetMarks, m_iHop, bWithChroma);
    if (iNumOfFrames < 0)
        return kInvalidParam;
    m_bIsReady = false;
    m_bIsProcessed = false;
    m_bPreAnalysisResultBuilt = false;
    if (!m_pCEnvelope->Restore(iNumOfFrames))
        return kCreateFailed;
    for (int f = 0; f < iNumOfFrames; ++f)
    {
        const stBeatInfoEntry& sFrame = psOnsetMarks[RecordOfFrame(f, bWithChroma)];
        m_pCEnvelope->SetFrame(f, sFrame.transitionEnergy, sFrame.bpm, sFrame.probability);
    }
    UnpackLowShapes(psOnsetMarks, iNumOfFrames, bWithChroma);
    if (bWithChroma)
        UnpackChroma(psOnsetMarks, iNumOfFrames);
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
