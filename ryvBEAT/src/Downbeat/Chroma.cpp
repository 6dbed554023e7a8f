#include "Downbeat/Chroma.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Downbeat/Downbeat.h"
#include "Downbeat/Downmix.h"
#include "kxoVecLib/RingBuffer.h"
#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLib/kxoVecLibConstants.h"

namespace
{
// Lower bin edges of the bands with their own magnitude threshold (independent of N); the last
// band ends at N/2.
constexpr int kBandEdges[] = {0, 28, 60, 100, 158, 254, 440, 800};
constexpr int kNumOfBands = sizeof(kBandEdges) / sizeof(kBandEdges[0]);
// A peak must rise by at least this much over each of the two bins on either side.
constexpr float kMinPeakRise = 0.001F;
constexpr int kLowestOctave = 3;
constexpr int kHighestOctave = 8;
} // namespace

int CChroma::CreateInstance(CChroma*& pCChroma, int iSampleRate, int iNumOfChannels)
{
    pCChroma = nullptr;
    if (iSampleRate < 1 || iNumOfChannels < 1)
        return CDownbeat::kInvalidParam;
    CChroma* pCNew = new (std::nothrow) CChroma(iSampleRate, iNumOfChannels);
    if (!pCNew)
        return CDownbeat::kMemError;
    if (pCNew->Init() != 0)
    {
        delete pCNew;
        return CDownbeat::kMemError;
    }
    pCChroma = pCNew;
    return CDownbeat::kNoError;
}

int CChroma::DestroyInstance(CChroma*& pCChroma)
{
    if (!pCChroma)
        return CDownbeat::kInvalidParam;
    delete pCChroma;
    pCChroma = nullptr;
    return CDownbeat::kNoError;
}

CChroma::CChroma(int iSampleRate, int iNumOfChannels)
    : m_iSampleRate(iSampleRate), m_iNumOfChannels(iNumOfChannels)
{
    kxoVecLibDispatcher();
    // About 93 ms frames and a 23 ms hop at every rate. The frame is 4096 samples per whole
    // multiple of 44.1 kHz, rounded up to a power of two for the FFT (a multiple of 3, at
    // 132.3 kHz and above, would not be one).
    const int iFactor = static_cast<int>(std::floor(iSampleRate / 44100. + 1e-5));
    m_iFrameLength = iFactor < 1 ? 2048 : 4096 * kxoUtilInt2PowTwo(iFactor);
    m_iHopLength = static_cast<int>(iSampleRate * 0.02322 + 0.5);

    static_assert(kHighestOctave - kLowestOctave + 1 == kNumOfOctaves, "one table column per octave");
    for (int c = 0; c < kNumOfChromaBins; c++)
        for (int o = kLowestOctave; o <= kHighestOctave; o++)
            GetPitchClassBins(c, o, m_aaiPitchBinLow[c][o - kLowestOctave],
                              m_aaiPitchBinHigh[c][o - kLowestOctave]);
    int iLow = 0, iHigh = 0;
    GetPitchClassBins(0, kLowestOctave, m_iFirstPitchBin, iHigh);
    GetPitchClassBins(kNumOfChromaBins - 1, kHighestOctave, iLow, m_iLastPitchBin);
    m_iFirstPitchBin = std::max(m_iFirstPitchBin, 0);
    m_iLastPitchBin = std::min(m_iLastPitchBin, m_iFrameLength / 2 - 1);
}

// Bins within a quarter tone of the centre frequency of pitch class c in octave o, so that
// neighbouring classes never share a bin.
void CChroma::GetPitchClassBins(int c, int o, int& iLow, int& iHigh) const
{
    const double dFreq = 440. * std::pow(2., o - 4.75 + c / 12.);
    const double dBinsPerHz = static_cast<double>(m_iFrameLength) / m_iSampleRate;
    iLow = static_cast<int>(std::pow(2., -1. / 24.) * dFreq * dBinsPerHz + 0.5);
    iHigh = static_cast<int>(std::pow(2., 1. / 24.) * dFreq * dBinsPerHz + 0.5) - 1;
}

CChroma::~CChroma()
{
    kxofFree(m_pfWorkBuffer);
    kxofFree(m_pfAccumulator);
    kxofFree(m_pfMagnitude);
    kxofFree(m_pfFrameBuffer);
    if (m_pCRingBuffer)
        CRingBuffer<float>::DestroyInstance(m_pCRingBuffer);
    for (CkxofFFT_If*& pCFFT : m_apCFFT)
        if (pCFFT)
            kxofFFTDestroyInstance(pCFFT);
}

int CChroma::Init()
{
    const int iNumOfBins = m_iFrameLength / 2;
    m_pfWorkBuffer = kxofMalloc(m_iFrameLength);
    m_pfAccumulator = kxofMalloc(iNumOfBins);
    m_pfMagnitude = kxofMalloc(iNumOfBins);
    m_pfFrameBuffer = kxofMalloc(m_iFrameLength);
    if (!m_pfWorkBuffer || !m_pfAccumulator || !m_pfMagnitude || !m_pfFrameBuffer)
        return CDownbeat::kMemError;
    if (CRingBuffer<float>::CreateInstance(m_pCRingBuffer, static_cast<unsigned int>(2 * m_iFrameLength)) !=
        0)
        return CDownbeat::kMemError;
    for (CkxofFFT_If*& pCFFT : m_apCFFT)
        if (kxofFFTCreateInstance(pCFFT, m_iFrameLength, 1, CkxofFFT_If::kWindowHann) != 0)
            return CDownbeat::kMemError;
    return Reset();
}

int CChroma::Reset()
{
    const int iNumOfBins = m_iFrameLength / 2;
    m_iFrameCount = 0;
    kxofSetZero(m_pfAccumulator, iNumOfBins);
    // The transforms' bins need no clearing: the first frame after a reset reads no previous
    // one, and a reset comes with every result.
    std::fill(m_afResult, m_afResult + kNumOfChromaBins, 0.F);
    // Emptied, not cleared: only samples written after this are ever read (a short last frame
    // is padded with zeros explicitly), and a reset comes with every result.
    m_pCRingBuffer->SetReadPos(0);
    m_pCRingBuffer->SetWritePos(0);
    return CDownbeat::kNoError;
}

int CChroma::Analyze(float** ppfInput, int iNumOfSamples)
{
    if (!ppfInput || iNumOfSamples < 0)
        return CDownbeat::kInvalidParam;
    for (int c = 0; c < m_iNumOfChannels; c++)
        if (!ppfInput[c])
            return CDownbeat::kInvalidParam;

    // At most one frame per pass, so the ring (two frames) never overruns: fewer than N
    // samples are left after the frames of the previous pass.
    for (int iDone = 0; iDone < iNumOfSamples;)
    {
        const int iChunk = std::min(iNumOfSamples - iDone, m_iFrameLength);
        // A single channel is its own mixdown and goes into the ring as it is.
        if (m_iNumOfChannels == 1)
            m_pCRingBuffer->PutPostInc(ppfInput[0] + iDone, iChunk);
        else
        {
            dbDownmix(m_pfWorkBuffer, ppfInput, m_iNumOfChannels, iDone, iChunk);
            m_pCRingBuffer->PutPostInc(m_pfWorkBuffer, iChunk);
        }
        iDone += iChunk;
        while (m_pCRingBuffer->GetSamplesInBuffer() >= m_iFrameLength)
        {
            const int iError = ProcessBlock(m_iFrameLength);
            if (iError != 0)
                return iError;
        }
    }
    return CDownbeat::kNoError;
}

float CChroma::PrincArg(float fPhase)
{
    const float fShifted = fPhase + kxoPi;
    return kxo2Pi * std::floor(fShifted * -kxoInv2Pi) + fShifted + kxoPi;
}

int CChroma::ProcessBlock(int iNumOfSamples)
{
    const int N = m_iFrameLength;
    const int iNumOfBins = N / 2;
    iNumOfSamples = std::min(iNumOfSamples, N);
    if (iNumOfSamples < 1)
        return CDownbeat::kNoError;

    // Two transform objects take turns, so the previous frame's bins stay where its transform
    // left them. A full frame that lies in one piece of the ring is transformed where it is.
    CkxofFFT_If* pCFFT = m_apCFFT[m_iFrameCount & 1];
    const float* pfFrame = iNumOfSamples == N ? m_pCRingBuffer->PeekContiguous(N) : nullptr;
    if (pfFrame)
        m_pCRingBuffer->SetReadPos(static_cast<int>(m_pCRingBuffer->GetReadPos()) + N);
    else
    {
        m_pCRingBuffer->GetPostInc(m_pfFrameBuffer, iNumOfSamples);
        if (iNumOfSamples < N)
            kxofSetZero(m_pfFrameBuffer + iNumOfSamples, N - iNumOfSamples);
        pfFrame = m_pfFrameBuffer;
    }
    pCFFT->kxofFFTMagnitudes(m_pfMagnitude, pfFrame, 0.F);
    const float* pfBins = pCFFT->GetLastBins();
    const float* pfPrevBins = m_apCFFT[(m_iFrameCount + 1) & 1]->GetLastBins();

    // Threshold per band: the larger of the mean magnitude and the band's mean (band 0 over its
    // 28 bins, every later band leaving out its last bin). Range 0 is the whole spectrum, range
    // b + 1 band b; all means in one call, so that their sums run side by side.
    int aiStart[kNumOfBands + 1] = {0};
    int aiLength[kNumOfBands + 1] = {iNumOfBins};
    int aiRangeOfBand[kNumOfBands];
    int iNumOfRanges = 1;
    for (int iBand = 0; iBand < kNumOfBands; iBand++)
    {
        const int iLower = kBandEdges[iBand];
        const int iUpper = std::min(iBand + 1 < kNumOfBands ? kBandEdges[iBand + 1] : iNumOfBins, iNumOfBins);
        const int iLength = iBand == 0 ? iUpper - iLower : iUpper - iLower - 1;
        aiRangeOfBand[iBand] = iLength > 0 ? iNumOfRanges : -1;
        if (iLength > 0)
        {
            aiStart[iNumOfRanges] = iLower;
            aiLength[iNumOfRanges] = iLength;
            iNumOfRanges++;
        }
    }
    float afMeans[kNumOfBands + 1];
    kxoRealCalcMeansOfRanges(m_pfMagnitude, aiStart, aiLength, iNumOfRanges, afMeans);
    const float fGlobalMean = afMeans[0];
    float afThreshold[kNumOfBands];
    for (int iBand = 0; iBand < kNumOfBands; iBand++)
        afThreshold[iBand] =
            std::max(fGlobalMean, aiRangeOfBand[iBand] > 0 ? afMeans[aiRangeOfBand[iBand]] : 0.F);

    const bool bCheckFrequency = m_iFrameCount > 0;
    const float fHalfRate = static_cast<float>(m_iSampleRate / 2);
    const float fBinFreqScale = fHalfRate / static_cast<float>(iNumOfBins - 1);
    const float fMaxFreqDeviation = fBinFreqScale * 0.5F;
    const float fHopPhaseScale = static_cast<float>(m_iHopLength) * kxo2Pi / static_cast<float>(N);
    const float fPhaseToFreq =
        static_cast<float>(m_iSampleRate) / (static_cast<float>(m_iHopLength) * kxo2Pi);
    const float* m = m_pfMagnitude;

    // The phase advance since the previous frame is the angle of X * conj(Xprev), taken only for
    // the few bins still in the running (one atan2 instead of two per bin).
    const auto isStableInFrequency = [&](int b)
    {
        const float fRe = pfBins[2 * b], fPrevRe = pfPrevBins[2 * b];
        const float fIm = b > 0 ? pfBins[2 * b + 1] : 0.F;
        const float fPrevIm = b > 0 ? pfPrevBins[2 * b + 1] : 0.F;
        const float fAdvance = std::atan2(fIm * fPrevRe - fRe * fPrevIm, fRe * fPrevRe + fIm * fPrevIm);
        const float fExpected = fHopPhaseScale * static_cast<float>(b);
        const float fDeviation = PrincArg(fAdvance - fExpected);
        const float fInstFreq = fPhaseToFreq * (fDeviation + fExpected);
        return !(std::fabs(fBinFreqScale * static_cast<float>(b) - fInstFreq) > fMaxFreqDeviation);
    };
    // Threshold, peak check (for 1 < b <= N/2 - 3) and frequency check of one bin.
    const auto binValue = [&](int b, float fThreshold)
    {
        float fValue = m[b] < fThreshold ? 0.F : m[b];
        if (b > 1 && b <= iNumOfBins - 3 && fValue > 0)
        {
            const bool bPeak = m[b] - m[b - 1] >= kMinPeakRise && m[b - 1] - m[b - 2] >= kMinPeakRise &&
                               m[b] - m[b + 1] >= kMinPeakRise && m[b + 1] - m[b + 2] >= kMinPeakRise;
            if (!bPeak)
                fValue = 0;
        }
        if (bCheckFrequency && fValue > 0 && !isStableInFrequency(b))
            fValue = 0;
        return fValue;
    };

    // Only the bins of the pitch classes (octaves 3 to 8) reach a result. Band by band (one
    // threshold each), four bins at a time where the peak check applies to all four: threshold
    // and peak check are exact comparisons, so the lanes decide as the single bins do; the few
    // bins that pass go through the frequency check one by one.
    int iBand = 0;
    for (int b = m_iFirstPitchBin; b <= m_iLastPitchBin;)
    {
        while (iBand + 1 < kNumOfBands && b >= kBandEdges[iBand + 1])
            iBand++;
        const int iBandLast =
            std::min(iBand + 1 < kNumOfBands ? kBandEdges[iBand + 1] - 1 : iNumOfBins - 1, m_iLastPitchBin);
        const float fThreshold = afThreshold[iBand];
#if defined(__SSE2__)
        const __m128 v4Threshold = _mm_set1_ps(fThreshold);
        const __m128 v4MinRise = _mm_set1_ps(kMinPeakRise);
        const __m128 v4Zero = _mm_setzero_ps();
        for (; b > 1 && b + 3 <= std::min(iBandLast, iNumOfBins - 3); b += 4)
        {
            const __m128 v4M = _mm_loadu_ps(m + b);
            const __m128 v4Prev1 = _mm_loadu_ps(m + b - 1), v4Prev2 = _mm_loadu_ps(m + b - 2);
            const __m128 v4Next1 = _mm_loadu_ps(m + b + 1), v4Next2 = _mm_loadu_ps(m + b + 2);
            __m128 v4Value = _mm_andnot_ps(_mm_cmplt_ps(v4M, v4Threshold), v4M);
            const __m128 v4Peak =
                _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(v4M, v4Prev1), v4MinRise),
                                      _mm_cmpge_ps(_mm_sub_ps(v4Prev1, v4Prev2), v4MinRise)),
                           _mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(v4M, v4Next1), v4MinRise),
                                      _mm_cmpge_ps(_mm_sub_ps(v4Next1, v4Next2), v4MinRise)));
            // Positive values that are no peak become 0; anything else stays as it is.
            const __m128 v4Reject = _mm_andnot_ps(v4Peak, _mm_cmpgt_ps(v4Value, v4Zero));
            v4Value = _mm_andnot_ps(v4Reject, v4Value);
            if (bCheckFrequency && _mm_movemask_ps(_mm_cmpgt_ps(v4Value, v4Zero)) != 0)
            {
                alignas(16) float afValues[4];
                _mm_store_ps(afValues, v4Value);
                for (int j = 0; j < 4; j++)
                {
                    if (afValues[j] > 0 && !isStableInFrequency(b + j))
                        afValues[j] = 0;
                }
                v4Value = _mm_load_ps(afValues);
            }
            _mm_storeu_ps(m_pfAccumulator + b, _mm_add_ps(_mm_loadu_ps(m_pfAccumulator + b), v4Value));
        }
#endif
        for (; b <= iBandLast; b++)
            m_pfAccumulator[b] += binValue(b, fThreshold);
    }

    m_pCRingBuffer->SetReadPos(static_cast<int>(m_pCRingBuffer->GetReadPos()) - (N - m_iHopLength));
    m_iFrameCount++;
    return CDownbeat::kNoError;
}

int CChroma::GetResults(float* pfChroma)
{
    if (!pfChroma)
        return CDownbeat::kInvalidParam;
    if (m_iFrameCount == 0)
    {
        std::fill(pfChroma, pfChroma + kNumOfChromaBins, 0.F);
        return CDownbeat::kNoError;
    }

    while (m_pCRingBuffer->GetSamplesInBuffer() >= m_iFrameLength)
        ProcessBlock(m_iFrameLength);
    ProcessBlock(m_pCRingBuffer->GetSamplesInBuffer());

    const int iNumOfBins = m_iFrameLength / 2;
    // power of the mean magnitude
    const float fNorm = 1.F / static_cast<float>(m_iFrameCount);
    for (int b = 0; b < iNumOfBins; b++)
    {
        const float fMean = m_pfAccumulator[b] * fNorm;
        m_pfAccumulator[b] = fMean * fMean;
    }

    float fMax = 0;
    for (int c = 0; c < kNumOfChromaBins; c++)
    {
        double dSum = 0;
        for (int o = kLowestOctave; o <= kHighestOctave; o++)
        {
            const int iLow = m_aaiPitchBinLow[c][o - kLowestOctave];
            const int iHigh = m_aaiPitchBinHigh[c][o - kLowestOctave];
            for (int b = iLow; b <= std::min(iHigh, iNumOfBins - 1); b++)
                dSum += m_pfAccumulator[b];
        }
        m_afResult[c] = static_cast<float>(std::sqrt(dSum));
        fMax = std::max(fMax, m_afResult[c]);
    }
    if (fMax > 0)
        for (float& fValue : m_afResult)
            fValue /= fMax;

    std::copy(m_afResult, m_afResult + kNumOfChromaBins, pfChroma);
    return Reset();
}
