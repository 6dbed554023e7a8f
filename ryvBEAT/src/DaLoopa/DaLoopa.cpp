/*
 * Estimates one loop tempo from a mono excerpt. Process cuts the excerpt into overlapping frames,
 * hands each frame's magnitudes to every band's COnset, lets each band rate its onset function and
 * keeps the most reliable band. That band's period in samples gives the raw tempo, which GetBPM
 * folds into 50 .. 180 bpm. The getters read only the best band, so they carry results only after
 * Process.
 */
#include "DaLoopa/DaLoopa.h"

#include "DaLoopa/DaLoopaErrors.h"
#include "DaLoopa/Onset.h"
#include "DaLoopa/SPAdapterFFT.h"

#include "kxoVecLib/kxoAssert.h"
#include "kxoVecLib/kxoVecLib.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Upper edges of the three bands; a band is dropped when the Nyquist frequency lies below it.
const float kfHighBandTopHz = 15000.F;
const float kfMidBandTopHz = 2200.F;
const float kfLowBandTopHz = 200.F;

// GetBPM folds into this range by octaves.
const float kfMinBpm = 50.F;
const float kfMaxBpm = 180.F;

// The main period of band b counts 2^b half-beats per onset-function period in the tempo
// formula below; GetBPM folds the octave away.
const float kfBpmPerHalfBeat = 120.F;
} // namespace

int CDaLoopa::CreateInstance(CDaLoopa*& pCDaLoopa, int iNumOfBands, int iFFTSize, int iHopSize, int iLength,
                             int iSampleRate)
{
    pCDaLoopa = nullptr;
    if (iHopSize <= 0 || iLength <= 0 || iSampleRate <= 0)
        return kDaLoopaInvalidParam;

    // Keep only the bands whose upper edge lies below the Nyquist frequency.
    const float fNyquist = iSampleRate / 2.F;
    // Each check only lowers the count, so they cascade: at 22050 Hz the Nyquist of 11025 lies
    // below 15000 and two bands remain; at 400 Hz the Nyquist of 200 is not below 200, so the low
    // band stays.
    iNumOfBands = std::min<int>(iNumOfBands, kMaxNumOfBands);
    if (iNumOfBands > 2 && fNyquist < kfHighBandTopHz)
        iNumOfBands = 2;
    if (iNumOfBands > 1 && fNyquist < kfMidBandTopHz)
        iNumOfBands = 1;
    if (iNumOfBands > 0 && fNyquist < kfLowBandTopHz)
        iNumOfBands = 0;
    kxoAssert(!(iNumOfBands <= 0));

    CDaLoopa* pCNew = new (std::nothrow) CDaLoopa();
    if (!pCNew)
        return kDaLoopaCreateFailed;
    if (pCNew->Init(iNumOfBands, iFFTSize, iHopSize, iLength, iSampleRate) != kDaLoopaNoError)
    {
        // Init can fail halfway; deleting the instance lets the destructor release whatever was
        // already made, because pointers not yet made are still null.
        delete pCNew;
        return kDaLoopaCreateFailed;
    }
    pCDaLoopa = pCNew;
    return kDaLoopaNoError;
}

int CDaLoopa::DestroyInstance(CDaLoopa*& pCDaLoopa)
{
    kxoAssert(!(pCDaLoopa == __null));
    delete pCDaLoopa;
    pCDaLoopa = nullptr;
    return kDaLoopaNoError;
}

int CDaLoopa::Init(int iNumOfBands, int iFFTSize, int iHopSize, int iLength, int iSampleRate)
{
    kxoVecLibDispatcher();

    m_iNumOfBands = iNumOfBands;
    m_iFFTSize = iFFTSize;
    m_iHalfSize = iFFTSize / 2;
    m_iHopSize = iHopSize;
    m_iLength = iLength;
    m_iSampleRate = iSampleRate;
    // An excerpt shorter than one frame has no frames (and yields no tempo).
    m_iNumOfFrames = std::max(0, static_cast<int>(static_cast<float>(iLength - iFFTSize) / iHopSize));
    m_fBinWidth = static_cast<float>(iSampleRate) / iFFTSize;

    if (kxoSPAdapter::CFFT::CreateInstance(m_pCFFT, iFFTSize, kxoSPAdapter::CFFT::kPeriodicBlackman) !=
        kDaLoopaNoError)
        return kDaLoopaCreateFailed;
    m_pfFrame = kxofMalloc(iFFTSize);
    if (!m_pfFrame)
        return kDaLoopaCreateFailed;

    for (int b = 0; b < m_iNumOfBands; b++)
    {
        if (COnset::CreateInstance(m_apCOnset[b], m_fBinWidth, b, m_iHistoryLength, m_iNumOfFrames,
                                   m_iHalfSize) != kDaLoopaNoError)
            return kDaLoopaCreateFailed;
        m_apfOnsetFunc[b] = new (std::nothrow) float[std::max(m_iNumOfFrames, 1)]();
        if (!m_apfOnsetFunc[b])
            return kDaLoopaCreateFailed;
    }
    return kDaLoopaNoError;
}

CDaLoopa::~CDaLoopa()
{
    for (int b = 0; b < kMaxNumOfBands; b++)
    {
        COnset::DestroyInstance(m_apCOnset[b]);
        delete[] m_apfOnsetFunc[b];
    }
    kxofFree(m_pfFrame);
    kxoSPAdapter::CFFT::DestroyInstance(m_pCFFT);
}

int CDaLoopa::Process(const float* pfSignal)
{
    kxoAssert(!(pfSignal == __null));

    // The loop below never writes the last entry, because frame f fills entry f - 1; clearing
    // keeps that entry at zero on every call.
    for (int b = 0; b < m_iNumOfBands; b++)
        std::fill(m_apfOnsetFunc[b], m_apfOnsetFunc[b] + m_iNumOfFrames, 0.F);

    for (int f = 0; f < m_iNumOfFrames; f++)
    {
        std::memcpy(m_pfFrame, pfSignal + static_cast<long>(f) * m_iHopSize, sizeof(float) * m_iFFTSize);
        m_pCFFT->FFT(m_pfFrame);
        m_pCFFT->ABS(m_pfFrame);
        m_pCFFT->RealThreshold(m_pfFrame, m_iHalfSize);
        // Frame 0's spectrum is computed but not handed to the bands, so frame 1 is the first they
        // see, and that frame clears their history.
        if (f < 1)
            continue;
        for (int b = 0; b < m_iNumOfBands; b++)
            m_apfOnsetFunc[b][f - 1] = m_apCOnset[b]->onsOnsetComp(m_pfFrame, f);
    }

    // The later band wins ties: higher bands see the finer rhythmic layers.
    float fBestReliability = 0.F;
    m_iBestBand = 0;
    for (int b = 0; b < m_iNumOfBands; b++)
    {
        m_afReliability[b] = m_apCOnset[b]->onsOnsetProc(m_apfOnsetFunc[b]);
        if (m_afReliability[b] >= fBestReliability)
        {
            fBestReliability = m_afReliability[b];
            m_iBestBand = b;
        }
    }

    COnset* pCBest = m_apCOnset[m_iBestBand];
    // This must come before onsGetBeatInterval: it converts the period from frames to samples,
    // which the formula below assumes.
    pCBest->onsGetIntersec(m_iLength, m_iHopSize);
    const int iPeriod = pCBest->onsGetBeatInterval();
    // Example: best band 0 at 44100 Hz with a period of 22050 samples gives 120 * 44100 / 22050 =
    // 240, which GetBPM halves to 120; band 2 with the same period gives 960, which also folds to
    // 120.
    m_fTempo =
        iPeriod > 0 ? static_cast<float>(1 << m_iBestBand) * kfBpmPerHalfBeat * m_iSampleRate / iPeriod : 0.F;
    return kDaLoopaNoError;
}

float CDaLoopa::FoldBPM(float fBpm)
{
    if (!(fBpm > 0.F))
        return 0.F;
    // Halving stops above 90 and doubling stops below 100, so the result always lies in 50 .. 180:
    // 400 becomes 200, then 100; 30 becomes 60.
    while (fBpm > kfMaxBpm)
        fBpm *= 0.5F;
    while (fBpm < kfMinBpm)
        fBpm *= 2.F;
    return fBpm;
}

float CDaLoopa::GetReliability(int iBand) const
{
    return iBand >= 0 && iBand < m_iNumOfBands ? m_afReliability[iBand] : 0.F;
}

void CDaLoopa::GetBinRange(int iBand, int& iLo, int& iHi) const
{
    iLo = iHi = 0;
    if (iBand >= 0 && iBand < m_iNumOfBands)
        m_apCOnset[iBand]->GetBinRange(iLo, iHi);
}

int CDaLoopa::GetBeatInterval() const
{
    return m_iBestBand >= 0 ? m_apCOnset[m_iBestBand]->onsGetBeatInterval() : -1;
}

int CDaLoopa::GetStartPhase() const
{
    return m_iBestBand >= 0 ? m_apCOnset[m_iBestBand]->onsGetStartPhase() : 0;
}

int CDaLoopa::GetLoopEnd() const
{
    return m_iBestBand >= 0 ? m_apCOnset[m_iBestBand]->onsGetLoopEnd() : 0;
}
