/*
 * Collects a mono sum of the input while feeding the onset detector, then turns the collected
 * audio and onset marks into a primed beat tracker and an initial tempo, and finally runs beat
 * tracking from that primed state. PreAnalysis calls store each block, feed it to the onset
 * tracker and, once the first onset mark is known, shift the buffer to start there.
 * FinishPreAnalysis runs the loop tempo estimator on the buffer, frees the buffer, primes a new
 * beat tracker and snapshots its grid state into m_asGridCopy and m_fTrackerState. Every later
 * Process, SetInitialBPMEstimate and SetPreAnalysisResult reseeds the tracker from that snapshot.
 * Process and the mark queries need m_bIsReady, which only FinishPreAnalysis or
 * SetPreAnalysisResult set; Reset clears it and restarts collection.
 */
#include "ryvBEAT/ryvBEAT0.h"

#include "ryvBEAT/BeatTrackAPI.h"

#include "DaLoopa/DaLoopa.h"
#include "OnsetTracking/BeatMarksIf.h"
#include "OnsetTracking/OnsetTracking.h"
#include "OnsetTracking/OnsetTrackingIntern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Settings of the loop tempo estimator: three bands, frames of 2048 with hop 256.
const int kiLoopNumOfBands = 3;
const int kiLoopFFTSize = 2048;
const int kiLoopHopSize = 256;

// Initial capacity of the beat list; it grows by one mark beyond it.
const int kiInitialBeatCapacity = 8192;
// Frames the onset detector takes per call.
const int kiMaxPieceLength = 8192 << 2;
// Fewest onset marks a tracking run needs.
const int kiMinNumOfOnsets = 7;

// Tempo decision: loop tempi at or below this are an octave too low; tempi above the halving
// limit an octave too high; the histogram tempo replaces an estimate that agrees less than this.
const float kfDoubleAtOrBelowBpm = 55.F;
const float kfHalveAboveBpm = 150.F;
// Agreement is 1 - |estimate - histogram| / estimate: at 120 bpm a histogram of 126 gives 0.95 and
// is kept, while 128 gives about 0.933 and takes over.
const float kfMinAgreement = 0.94F;

// Trial tracking run for the beat histogram: a sharper adaptation constant with tempo adaptation.
const float kfHistogramAdaptationConst = 1.1F;
// Both bounds are exclusive when beats are counted, and they also fix the histogram's bin range
// through GetBeatHistogramRange.
const float kfHistogramMinBpm = 50.F;
const float kfHistogramMaxBpm = 240.F;

// Energy weight of the match score in the final runs (priming runs without it).
const float kfEnergyRatio = 0.05F;

// Overall tempo: bins of 5 bpm; the mean is taken over the peak bin and the bin above it.
const double kdOverallBinWidth = 5.0;
} // namespace

// Each step runs only while bOk holds, and any failure hands the partly built instance to
// DestroyInstance, so the caller gets either a complete engine or nullptr with kCreateFailed.
int CryvBEAT::CreateInstance(CryvBEAT*& pCryvBEAT, int iSampleRate, int iNumOfChannels,
                             COnsetTracking* pCOnsetTracking)
{
    pCryvBEAT = nullptr;
    if (iSampleRate <= 11024 || iNumOfChannels <= 0)
        return kCreateFailed;

    CryvBEAT* pCNew = new (std::nothrow) CryvBEAT(iSampleRate, iNumOfChannels);
    if (!pCNew)
        return kCreateFailed;

    bool bOk = pCNew->AllocateMonoBuffer() == kNoError;
    // Zero-initialised per-channel pointers that PreAnalysis repoints into the caller's channels
    // for each piece.
    pCNew->m_ppfBlockPieces = new (std::nothrow) float*[static_cast<size_t>(iNumOfChannels)]();
    bOk = bOk && pCNew->m_ppfBlockPieces != nullptr;
    if (bOk && CBeatMarksIf::CreateInstance(pCNew->m_pCBeatMarks) == kNoError && pCNew->m_pCBeatMarks)
        bOk = pCNew->m_pCBeatMarks->GenerateInitialBuffers(kiInitialBeatCapacity) == kNoError;
    else
        bOk = false;
    if (bOk)
    {
        if (pCOnsetTracking)
        {
            pCNew->m_pCOnsetTracking = pCOnsetTracking;
            // Marks the onset tracker as the caller's, so DestroyInstance leaves it alone.
            pCNew->m_bExternalOnsetTracking = 1;
        }
        else
            bOk = COnsetTrackingIntern::CreateInstance(pCNew->m_pCOnsetTracking, iSampleRate, iNumOfChannels,
                                                       0, 1, nullptr, 0) == kNoError &&
                  pCNew->m_pCOnsetTracking;
    }
    if (bOk)
    {
        // The onset marks belong to the onset tracker: DestroyInstance only clears this pointer.
        pCNew->m_pCOnsetMarks = pCNew->m_pCOnsetTracking->GetBeatMarkIf();
        bOk = pCNew->m_pCOnsetMarks != nullptr;
    }
    if (!bOk)
    {
        DestroyInstance(pCNew);
        return kCreateFailed;
    }
    pCryvBEAT = pCNew;
    return kNoError;
}

// Tears down the beat tracker, the owned onset tracker and the beat marks; the destructor then
// frees the mono buffer and the piece array.
int CryvBEAT::DestroyInstance(CryvBEAT*& pCryvBEAT)
{
    if (!pCryvBEAT)
        return kInvalidParam;
    CBeatTrackIf::DestroyInstance(pCryvBEAT->m_pCBeatTrack);
    pCryvBEAT->m_pCBeatTrack = nullptr;
    if (!pCryvBEAT->m_bExternalOnsetTracking && pCryvBEAT->m_pCOnsetTracking)
        COnsetTracking::DestroyInstance(pCryvBEAT->m_pCOnsetTracking);
    pCryvBEAT->m_pCOnsetTracking = nullptr;
    pCryvBEAT->m_pCOnsetMarks = nullptr;
    CBeatMarksIf::DestroyInstance(pCryvBEAT->m_pCBeatMarks);
    pCryvBEAT->m_pCBeatMarks = nullptr;
    delete pCryvBEAT;
    pCryvBEAT = nullptr;
    return kNoError;
}

// Capacity in samples is kLoopBufferSeconds times the sample rate; the buffer itself is allocated
// later by AllocateMonoBuffer.
CryvBEAT::CryvBEAT(int iSampleRate, int iNumOfChannels)
    : m_iSampleRate(iSampleRate), m_iNumOfChannels(iNumOfChannels),
      m_iBufferCapacity(kLoopBufferSeconds * iSampleRate)
{
}

CryvBEAT::~CryvBEAT()
{
    ReleaseMonoBuffer();
    delete[] m_ppfBlockPieces;
}

// Allocates only when no buffer exists, so repeated calls keep the current buffer and its
// contents.
int CryvBEAT::AllocateMonoBuffer()
{
    if (!m_pfMonoBuffer)
        m_pfMonoBuffer = new (std::nothrow) float[static_cast<size_t>(m_iBufferCapacity)];
    return m_pfMonoBuffer ? kNoError : kCreateFailed;
}

void CryvBEAT::ReleaseMonoBuffer()
{
    delete[] m_pfMonoBuffer;
    m_pfMonoBuffer = nullptr;
}

// Dereferences the marks and tracker objects unchecked, so it relies on a successful
// CreateInstance.
int CryvBEAT::Reset()
{
    m_pCOnsetMarks->Reset();
    m_pCBeatMarks->Reset();
    m_pCOnsetTracking->Reset();
    if (m_pCBeatTrack)
        m_pCBeatTrack->Reset(0.F, m_asGridCopy, m_fTrackerState, 0, 0);
    m_bIsReady = 0;
    m_bIsAligned = 0;
    m_fTempoEstimate = 0.F;
    m_iBufferFill = 0;
    m_iBufferStart = 0;
    m_fAdaptationConst = 1.F;
    m_psOnsetMarks = nullptr;
    m_psBeatMarks = nullptr;
    // The buffer went when the last pre-analysis ended; a new pass collects audio again. When
    // it cannot be made, PreAnalysis reports the engine as not ready.
    AllocateMonoBuffer();
    return kNoError;
}

int CryvBEAT::PreAnalysis(float** ppfInputBuffer, int iNumOfFrames)
{
    // Zero frames returns before any check, even with a null buffer array.
    if (iNumOfFrames == 0)
        return kNoError;
    if (!ppfInputBuffer || iNumOfFrames < 0)
        return kInvalidParam;
    for (int c = 0; c < m_iNumOfChannels; c++)
        if (!ppfInputBuffer[c])
            return kInvalidParam;
    if (!m_pfMonoBuffer)
        return kNotReady;

    // The onset detector takes at most 32768 frames per call: longer blocks go in pieces.
    for (int iDone = 0; iDone < iNumOfFrames; iDone += kiMaxPieceLength)
    {
        for (int c = 0; c < m_iNumOfChannels; c++)
            m_ppfBlockPieces[c] = ppfInputBuffer[c] + iDone;
        // A block of 70000 frames goes in as 32768, 32768 and 4464 frames.
        PreAnalyseBlock(m_ppfBlockPieces, std::min(kiMaxPieceLength, iNumOfFrames - iDone));
    }
    return kNoError;
}

// The block is stored before the onset detector sees it, so alignment runs on a buffer already
// holding the samples of any mark this block produced.
int CryvBEAT::PreAnalyseBlock(float** ppfInputBuffer, int iNumOfFrames)
{
    StoreBlock(ppfInputBuffer, iNumOfFrames);
    m_pCOnsetTracking->Process(ppfInputBuffer, iNumOfFrames);
    AlignToFirstOnset();
    return kNoError;
}

// Sums all channels into the mono buffer at the fill position. On overflow an aligned buffer takes
// only what fits and drops the rest of the block; an unaligned one slides: capacity 100, fill 90,
// block 20 gives iFree 10 and iDrop 10, keeps the last 80 samples, writes the block at 80, reaches
// fill 100 and advances m_iBufferStart by 10.
void CryvBEAT::StoreBlock(float** ppfInputBuffer, int iNumOfFrames)
{
    int iWritePos = m_iBufferFill;
    int iNumToStore = iNumOfFrames;
    if (m_iBufferFill + iNumOfFrames >= m_iBufferCapacity)
    {
        const int iFree = std::max(0, m_iBufferCapacity - m_iBufferFill);
        if (m_bIsAligned)
        {
            // The buffer starts at the first onset: complete it with the head of the block and
            // keep that start (sliding on would lose it).
            iNumToStore = iFree;
        }
        else
        {
            // Not aligned yet: keep the newest 24 seconds.
            const int iDrop = iNumOfFrames - iFree;
            std::memmove(m_pfMonoBuffer, m_pfMonoBuffer + iDrop, sizeof(float) * (m_iBufferFill - iDrop));
            m_iBufferStart += iDrop;
            iWritePos = m_iBufferFill - iDrop;
        }
    }
    if (iNumToStore <= 0)
        return;

    float* pfDest = m_pfMonoBuffer + iWritePos;
    // Channels are added, not averaged, so the mono level grows with the channel count.
    std::memcpy(pfDest, ppfInputBuffer[0], sizeof(float) * iNumToStore);
    for (int c = 1; c < m_iNumOfChannels; c++)
        for (int i = 0; i < iNumToStore; i++)
            pfDest[i] += ppfInputBuffer[c][i];
    m_iBufferFill = iWritePos + iNumToStore;
}

void CryvBEAT::AlignToFirstOnset()
{
    // With no marks the flag is cleared again, so alignment restarts once marks reappear, for
    // example after Reset.
    if (m_pCOnsetMarks->GetNumOfMarks() <= 0)
    {
        m_bIsAligned = 0;
        return;
    }
    if (m_bIsAligned)
        return;
    // An onset reported for audio that has already slid out of the buffer (more than 24 seconds
    // before any onset was reported) leaves the buffer where it is: it then starts as close to
    // that onset as it still can.
    const int iOffset = std::min(std::max(0, m_pCOnsetMarks->GetMark(0) - m_iBufferStart), m_iBufferFill);
    // With m_iBufferStart 1000, a first mark at 1500 and fill 8000, 500 samples are dropped,
    // leaving fill 7500 and start 1500.
    if (iOffset > 0)
    {
        std::memmove(m_pfMonoBuffer, m_pfMonoBuffer + iOffset, sizeof(float) * (m_iBufferFill - iOffset));
        m_iBufferFill -= iOffset;
        m_iBufferStart += iOffset;
    }
    m_bIsAligned = 1;
}

// A fresh estimator sized to the current fill is created and destroyed on each call; any creation
// failure yields 0 bpm.
float CryvBEAT::RunLoopTempoEstimator() const
{
    CDaLoopa* pCDaLoopa = nullptr;
    if (CDaLoopa::CreateInstance(pCDaLoopa, kiLoopNumOfBands, kiLoopFFTSize, kiLoopHopSize, m_iBufferFill,
                                 m_iSampleRate) != kNoError ||
        !pCDaLoopa)
        return 0.F;
    pCDaLoopa->Process(m_pfMonoBuffer);
    const float fBpm = pCDaLoopa->GetBPM();
    CDaLoopa::DestroyInstance(pCDaLoopa);
    return fBpm;
}

float CryvBEAT::CalculateInitialBPMEstimate()
{
    if (!m_pfMonoBuffer)
        return m_fTempoEstimate;
    // Buffers shorter than kMinLoopSamples give 0 instead of running the estimator.
    m_fTempoEstimate = m_iBufferFill < kMinLoopSamples ? 0.F : RunLoopTempoEstimator();
    return m_fTempoEstimate;
}

bool CryvBEAT::IsBPMEstimateReady()
{
    // True once the buffer is full; a full buffer stays full, since aligned overflow stops adding
    // and unaligned overflow slides.
    return m_iBufferFill == m_iBufferCapacity;
}

// The buffer is freed here whatever the outcome; Reset allocates it again for a new pass.
int CryvBEAT::FinishPreAnalysis(bool bUseLoopTempo)
{
    m_fTempoEstimate = 0.F;
    if (bUseLoopTempo && m_pfMonoBuffer && m_iBufferFill >= kMinLoopSamples)
        m_fTempoEstimate = AdjustLoopTempo(RunLoopTempoEstimator());
    ReleaseMonoBuffer();

    m_pCOnsetTracking->FinishProcessing();
    m_psOnsetMarks = m_pCOnsetTracking->GetMarkBuffer();

    // A new tracker is built around the loop tempo, or 0 when none was estimated.
    CBeatTrackIf::DestroyInstance(m_pCBeatTrack);
    m_pCBeatTrack = nullptr;
    if (CBeatTrackIf::CreateInstance(m_pCBeatTrack, m_pCOnsetMarks, m_pCBeatMarks, m_fTempoEstimate,
                                     m_iSampleRate) != kNoError ||
        !m_pCBeatTrack)
        return kCreateFailed;
    m_pCBeatTrack->SetUseEnergyRatio(0.F);
    m_pCBeatTrack->SetBPMAdapt(1);
    // Two priming passes with the energy weight off and tempo adaptation on; the state read after
    // them is the snapshot every later run restarts from.
    m_pCBeatTrack->PreProcessData();
    m_pCBeatTrack->PreProcessData();
    stBeatGrid* psState = nullptr;
    m_pCBeatTrack->GetState(&psState, &m_fTrackerState);
    // The snapshot is copied because every reseed passes m_asGridCopy back to the tracker.
    if (psState)
        std::memcpy(m_asGridCopy, psState, sizeof(m_asGridCopy));
    // Set before the histogram run, since Process refuses to run without it.
    m_bIsReady = 1;

    // A loop tempo of 160 bpm seeds the trial run at 80.
    const float fSeedBpm = m_fTempoEstimate > kfHalveAboveBpm ? m_fTempoEstimate * 0.5F : m_fTempoEstimate;
    m_fTempoEstimate = fSeedBpm;
    // This trial run overwrites the beat marks and m_psBeatMarks.
    const float fHistogramBpm = CalculateBeatHistogram(nullptr);
    m_fTempoEstimate = DecideInitialTempo(fSeedBpm, fHistogramBpm);

    // The energy weight is switched on only after priming and the trial run, for the runs the
    // caller starts.
    m_pCBeatTrack->SetUseEnergyRatio(kfEnergyRatio);
    return kNoError;
}

// 0.6 x rate / bpm is 60 x rate / bpm / 100; at 44100 Hz this gives bins 110 (floor of 110.25) to
// 529.
void CryvBEAT::GetBeatHistogramRange(int iSampleRate, int& iLoBin, int& iHiBin)
{
    // Beat periods of 240 down to 50 bpm in units of 100 samples.
    iLoBin = static_cast<int>(std::floor(0.6 * iSampleRate / kfHistogramMaxBpm));
    iHiBin = static_cast<int>(0.6 * iSampleRate / kfHistogramMinBpm);
}

float CryvBEAT::CalculateBeatHistogram(int* piNumOfBins)
{
    if (piNumOfBins)
        *piNumOfBins = 0;
    int iLo = 0, iHi = 0;
    GetBeatHistogramRange(m_iSampleRate, iLo, iHi);
    const int iNumOfBins = iHi - iLo + 1;
    int* piHistogram = new (std::nothrow) int[static_cast<size_t>(iNumOfBins)]();
    if (!piHistogram)
        return 0.F;

    float fBpm = 0.F;
    // Trial run: sharper adaptation constant, start at 0, backward marks dropped, tempo adaptation
    // on.
    if (Process(kfHistogramAdaptationConst, 0, false, true) == kNoError)
    {
        const int iNumOfBeats = m_pCBeatMarks->GetNumOfMarks();
        for (int i = 0; i < iNumOfBeats; i++)
        {
            const float fBeatBpm = m_psBeatMarks[i].bpm;
            if (!(fBeatBpm > kfHistogramMinBpm && fBeatBpm < kfHistogramMaxBpm))
                continue;
            // Tempo rounded down to 0.1 bpm, then its beat period in units of 100 samples.
            const double dRounded = std::floor(fBeatBpm * 10.0) * 0.1;
            // At 44100 Hz a beat of 123.47 bpm rounds to 123.4, whose period is 214.4 hundreds of
            // samples, so bin 214 - 110 = 104.
            const int iBin = static_cast<int>(std::floor(0.6 * m_iSampleRate / dRounded)) - iLo;
            if (iBin >= 0 && iBin < iNumOfBins)
                piHistogram[iBin]++;
        }
        int iPeak = -1, iMaxCount = 0, iNonEmpty = 0;
        for (int b = 0; b < iNumOfBins; b++)
        {
            iNonEmpty += piHistogram[b] > 0;
            // Strict comparison: among equal counts the first bin, the shortest period, wins.
            if (piHistogram[b] > iMaxCount)
            {
                iMaxCount = piHistogram[b];
                iPeak = b;
            }
        }
        if (piNumOfBins)
            *piNumOfBins = iNonEmpty;
        if (iPeak >= 0)
            fBpm = static_cast<float>(std::floor(60.0 * m_iSampleRate / ((iPeak + iLo) * 100.0)));
    }
    delete[] piHistogram;
    return fBpm;
}

float CryvBEAT::AdjustLoopTempo(float fLoopBpm)
{
    // 55 bpm becomes 110; 56 stays as it is.
    return fLoopBpm <= kfDoubleAtOrBelowBpm ? 2.F * fLoopBpm : fLoopBpm;
}

// An estimate of 160 halves to 80; a histogram tempo of 84 agrees by 0.95 and 80 stays, one of 90
// agrees by 0.875 and replaces it. An estimate of 0 stays 0 whatever the histogram says.
float CryvBEAT::DecideInitialTempo(float fEstimate, float fHistogramBpm)
{
    if (fEstimate > kfHalveAboveBpm)
        fEstimate *= 0.5F;
    if (fHistogramBpm > kfHalveAboveBpm)
        fHistogramBpm *= 0.5F;
    if (fEstimate > 0.F)
    {
        if (fHistogramBpm > 0.F && 1.F - std::fabs(fEstimate - fHistogramBpm) / fEstimate < kfMinAgreement)
            fEstimate = fHistogramBpm;
        if (fEstimate <= kfDoubleAtOrBelowBpm)
            fEstimate *= 2.F;
    }
    return fEstimate;
}

// A nonzero constant is remembered and passed on; 0 uses the reset without a constant.
void CryvBEAT::SeedTracker(float fAdaptationConst, int iStartPos)
{
    if (fAdaptationConst != 0.F)
    {
        m_fAdaptationConst = fAdaptationConst;
        m_pCBeatTrack->Reset(m_fTempoEstimate, fAdaptationConst, m_asGridCopy, m_fTrackerState, iStartPos);
    }
    else
        m_pCBeatTrack->Reset(m_fTempoEstimate, m_asGridCopy, m_fTrackerState, iStartPos, 0);
}

// Builds the tracker only when none exists, from the current tempo estimate; an existing one is
// kept as it is.
int CryvBEAT::CheckForBeatTracker()
{
    if (m_pCBeatTrack)
        return kNoError;
    if (CBeatTrackIf::CreateInstance(m_pCBeatTrack, m_pCOnsetMarks, m_pCBeatMarks, m_fTempoEstimate,
                                     m_iSampleRate) != kNoError ||
        !m_pCBeatTrack)
    {
        m_pCBeatTrack = nullptr;
        return kCreateFailed;
    }
    return kNoError;
}

// Seeds the tracker, clears the marks and runs backward; then either reseeds and keeps the
// backward marks or clears them, and runs forward. m_psBeatMarks is refreshed only after a
// complete run.
int CryvBEAT::Process(float fAdaptationConst, int iStartPos, bool bKeepBackward, bool bTempoAdapt)
{
    // Needs at least seven onset marks besides a finished pre-analysis.
    if (!m_bIsReady || m_pCOnsetMarks->GetNumOfMarks() < kiMinNumOfOnsets)
        return kNotReady;
    if (CheckForBeatTracker() != kNoError)
        return kCreateFailed;

    SeedTracker(fAdaptationConst, iStartPos);
    m_pCBeatMarks->Reset();
    m_pCBeatTrack->SetBPMAdapt(bTempoAdapt ? 1 : 0);
    m_pCBeatTrack->ProcessDataBkwd();
    if (bKeepBackward)
        SeedTracker(fAdaptationConst, iStartPos);
    else
        m_pCBeatMarks->Reset();
    m_pCBeatTrack->ProcessData();
    m_pCBeatMarks->GetMarkBuffer(m_psBeatMarks);
    return kNoError;
}

int CryvBEAT::SetInitialBPMEstimate(float fBpm)
{
    // A negative or non-finite tempo would seed a negative or undefined base period; 0 asks the
    // tracker to derive its own.
    if (!std::isfinite(fBpm) || fBpm < 0.F)
        return kInvalidParam;
    if (CheckForBeatTracker() != kNoError)
        return kCreateFailed;
    m_fTempoEstimate = fBpm;
    // Reseeds from the saved grid, so a new tempo takes effect without repeating the pre-analysis.
    m_pCBeatTrack->Reset(fBpm, m_asGridCopy, m_fTrackerState, 0, 0);
    return kNoError;
}

int CryvBEAT::GetPreAnalysisResult(stBeatInfoEntry*& psOnsetMarks, int* piNumOfOnsetMarks,
                                   stBeatGrid*& psGridState, int* piNumOfGrids, float* pfState,
                                   int* piDownbeatPos, int* piMeterPeriod)
{
    if (!m_bIsReady)
        return kNotReady;
    // Both pointers lead into the engine's own storage; the grid is the internal snapshot that
    // later calls can overwrite.
    psOnsetMarks = m_psOnsetMarks;
    psGridState = m_asGridCopy;
    if (piNumOfOnsetMarks)
        *piNumOfOnsetMarks = m_pCOnsetMarks->GetNumOfMarks();
    if (piNumOfGrids)
        *piNumOfGrids = CBeatTrackIf::kNumOfGrids;
    if (pfState)
        *pfState = m_fTrackerState;
    // No meter estimation in this version.
    if (piDownbeatPos)
        *piDownbeatPos = 0;
    if (piMeterPeriod)
        *piMeterPeriod = 0;
    return kNoError;
}

int CryvBEAT::SetPreAnalysisResult(stBeatInfoEntry* psOnsetMarks, int iNumOfOnsetMarks,
                                   stBeatGrid* psGridState, int /*iNumOfGrids*/, float fState,
                                   int /*iDownbeatPos*/, int /*iMeterPeriod*/)
{
    // A null mark array is accepted only with a count of 0.
    if (!psGridState || iNumOfOnsetMarks < 0 || (!psOnsetMarks && iNumOfOnsetMarks > 0))
        return kInvalidParam;
    if (CheckForBeatTracker() != kNoError)
        return kCreateFailed;
    if (m_pCOnsetMarks->PutBuffers(psOnsetMarks, iNumOfOnsetMarks) != kNoError)
        return kInvalidParam;
    // The marks pointer is read again after PutBuffers rather than taken from the caller.
    m_psOnsetMarks = m_pCOnsetTracking->GetMarkBuffer();
    // Seeds from the caller's grid, then reads the state back into the snapshot so later runs
    // restart from it.
    m_pCBeatTrack->Reset(m_fTempoEstimate, psGridState, fState, 0, 0);
    stBeatGrid* psState = nullptr;
    m_pCBeatTrack->GetState(&psState, &m_fTrackerState);
    if (psState)
        std::memcpy(m_asGridCopy, psState, sizeof(m_asGridCopy));
    m_bIsReady = 1;
    m_pCBeatTrack->SetUseEnergyRatio(kfEnergyRatio);
    return kNoError;
}

int CryvBEAT::GetNumBeatMarks(eTempoModes_t /*eMode*/)
{
    return m_bIsReady ? m_pCBeatMarks->GetNumOfMarks() : 0;
}

int CryvBEAT::GetBeatMark(stBeatInfo* psBeatInfo, int iIdx, eTempoModes_t /*eMode*/)
{
    if (!psBeatInfo || !m_psBeatMarks || iIdx < 0 || iIdx >= m_pCBeatMarks->GetNumOfMarks())
        return kInvalidParam;
    psBeatInfo->position = m_psBeatMarks[iIdx].position;
    psBeatInfo->bpm = m_psBeatMarks[iIdx].bpm;
    psBeatInfo->probability = m_psBeatMarks[iIdx].probability;
    return kNoError;
}

// Tempi 118, 120, 121, 122, 130 give dMin 118 and three 5-bpm bins counting 2, 2, 1; bin 0 wins,
// the window 115.5 .. 125.5 takes 118, 120, 121 and 122, and the result is 120.25.
float CryvBEAT::CalcOverallTempo(const stBeatInfoEntry* psBeats, int iNumOfBeats)
{
    double dMin = 500.0, dMax = 0.0;
    int iNumOfValid = 0;
    for (int i = 0; i < iNumOfBeats; i++)
    {
        const double dBpm = psBeats[i].bpm;
        if (!std::isfinite(dBpm))
            continue;
        dMin = std::min(dMin, dBpm);
        dMax = std::max(dMax, dBpm);
        iNumOfValid++;
    }
    if (iNumOfValid == 0)
        return 0.F;

    // Bins from the lowest tempo up; a run whose tempi span more than the table holds is
    // histogrammed over its first 4096 bins.
    const int kiMaxNumOfBins = 4096;
    const int iNumOfBins =
        std::min(kiMaxNumOfBins, std::max(1, static_cast<int>((dMax - dMin) / kdOverallBinWidth + 1.5)));
    // The table of 4096 counts lives on the stack.
    int aiHistogram[kiMaxNumOfBins] = {};
    for (int i = 0; i < iNumOfBeats; i++)
    {
        const double dBpm = psBeats[i].bpm;
        if (!std::isfinite(dBpm))
            continue;
        const int iBin = static_cast<int>((dBpm - dMin) / kdOverallBinWidth + 0.5);
        if (iBin >= 0 && iBin < iNumOfBins)
            aiHistogram[iBin]++;
    }
    int iPeak = -1, iMaxCount = 0;
    for (int b = 0; b < iNumOfBins; b++)
    {
        if (aiHistogram[b] > iMaxCount)
        {
            iMaxCount = aiHistogram[b];
            iPeak = b;
        }
    }
    // The window covers the peak bin and the bin above it.
    const double dLo = iPeak * kdOverallBinWidth + dMin - 0.5 * kdOverallBinWidth;
    const double dHi = dLo + 2.0 * kdOverallBinWidth;
    double dSum = 0.0;
    int iCount = 0;
    for (int i = 0; i < iNumOfBeats; i++)
    {
        const double dBpm = psBeats[i].bpm;
        // Non-finite tempi fail both comparisons and so stay out of the mean.
        if (dBpm >= dLo && dBpm <= dHi)
        {
            dSum += dBpm;
            iCount++;
        }
    }
    return iCount > 0 ? static_cast<float>(dSum / iCount) : 0.F;
}

float CryvBEAT::GetOverallTempo(eTempoModes_t /*eMode*/)
{
    // Null until a Process run has filled the beat list.
    if (!m_psBeatMarks)
        return 0.F;
    return CalcOverallTempo(m_psBeatMarks, m_pCBeatMarks->GetNumOfMarks());
}

int CryvBEAT::GetTimeSignatureIdx(eTempoModes_t /*eMode*/)
{
    return kTimeSignatureIdx;
}

int CryvBEAT::GetFirstDownBeatEstimate(int iTimeSignatureIdx, eTempoModes_t eMode)
{
    // -1 signals that no primed tracker exists yet.
    if (!m_bIsReady || !m_pCBeatTrack)
        return -1;
    // An index of 0 (or less) asks the engine for its own.
    if (iTimeSignatureIdx <= 0)
        iTimeSignatureIdx = GetTimeSignatureIdx(eMode);
    return m_pCBeatTrack->GetOnsetOffset(iTimeSignatureIdx);
}

// Accepted and ignored.
void CryvBEAT::SetBeatMusicOpt(bool /*bIsBeatMusic*/) {}
