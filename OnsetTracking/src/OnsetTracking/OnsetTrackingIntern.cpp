#include "OnsetTracking/OnsetTrackingIntern.h"

#include "OnsetTracking/OnsetErrors.h"

#include "kxoVecLib/kxoCpuFeatures.h"
#include "kxoVecLib/kxoVecLib.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) || defined(__clang__)
#include <immintrin.h>
#endif
#endif

using namespace kxoOnsetTracking;

namespace
{
const int kiMinSampleRate = 11025;
const int kiLargeFrameAboveRate = 48000; // above this rate frames are 4096 samples long
const float kfThresholdFactor = 1.28F;
const float kfRelativeThresholdLimit = 0.8F;
const float kfAcceptedRiseFactor = 0.7F;
const float kfMinMarkLevel = 0.01F; // peak amplitude below which no mark is set (about -40 dBFS)
const float kfMinMean = 1e-9F;      // frame means below this (negative ones included) are not removed
const float kfMaxRatio = 4.F;       // a peak this much weaker than the amplitude suggests is noise
const float kfMaxOctaveVariance = 12000.F;
// Well beyond any real signal (120 dB above full scale), small enough that no spectrum of a
// frame can overflow a float: keeps one corrupted sample from poisoning the running statistics.
const float kfMaxAbsSample = 1.0e6F;
// The float nearest log2(e), slightly below it: exact powers of two truncate one octave lower.
const double kdLog2e = 1.4426950216293335;
const double kdPi = 3.14159265358979323846;

int ClampToInt(int64_t iValue)
{
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(iValue, INT_MIN), INT_MAX));
}

// Not-a-number becomes silence, anything beyond kfMaxAbsSample (infinity included) is limited.
// Written without branches so that the loops over a block vectorise.
inline float SanitiseSample(float fSample)
{
    const float fAboveFloor = fSample < -kfMaxAbsSample ? -kfMaxAbsSample : fSample;
    const float fLimited = fAboveFloor > kfMaxAbsSample ? kfMaxAbsSample : fAboveFloor;
    return fSample == fSample ? fLimited : 0.F;
}

float SineSquared(int iIdx, int iLength)
{
    const double dSine = std::sin((iIdx + 1) * kdPi / (iLength + 1));
    return static_cast<float>(dSine * dSine);
}

// How far bin magnitudes B (frame t-1) and C (frame t) rise above fNeighbourMaxA, the largest
// magnitude around the bin in frame t-2. A bin counts only when both newer frames lie above it:
// a rise that holds for two frames is an onset, a single-frame spike is not.
inline float SustainedRise(float fNeighbourMaxA, float fB, float fC)
{
    const float fLow = fB < fC ? fB : fC;
    const float fHigh = fB < fC ? fC : fB;
    return fLow > fNeighbourMaxA ? fHigh - fNeighbourMaxA : 0.F;
}

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define KXO_ONSET_AVX 1
// The rises of eight bins at once (AVX, chosen at run time), added to the four-lane sum as two
// groups of four in bin order: exactly the additions of the SSE loop below. Returns the first bin
// not handled.
__attribute__((target("avx"))) int AddSustainedRisesAvx(const float* pfA, const float* pfB, const float* pfC,
                                                        int iBegin, int iEnd, __m128& v4Sum)
{
    int k = iBegin;
    for (; k + 8 <= iEnd; k += 8)
    {
        const __m256 v8MaxA =
            _mm256_max_ps(_mm256_max_ps(_mm256_loadu_ps(pfA + k - 1), _mm256_loadu_ps(pfA + k)),
                          _mm256_loadu_ps(pfA + k + 1));
        const __m256 v8B = _mm256_loadu_ps(pfB + k);
        const __m256 v8C = _mm256_loadu_ps(pfC + k);
        const __m256 v8Counts = _mm256_cmp_ps(_mm256_min_ps(v8B, v8C), v8MaxA, _CMP_GT_OQ);
        const __m256 v8Rises = _mm256_and_ps(v8Counts, _mm256_sub_ps(_mm256_max_ps(v8B, v8C), v8MaxA));
        v4Sum = _mm_add_ps(v4Sum, _mm256_castps256_ps128(v8Rises));
        v4Sum = _mm_add_ps(v4Sum, _mm256_extractf128_ps(v8Rises, 1));
    }
    return k;
}
#else
#define KXO_ONSET_AVX 0
#endif

// Sum of SustainedRise over the bins iBegin to iEnd - 1, each with its neighbours k - 1 and k + 1.
// This loop is the detector's main cost beside the FFT, so it runs four bins at a time where SSE
// is available (the compiler does not vectorise the conditional sum on its own).
float SumOfSustainedRises(const float* pfA, const float* pfB, const float* pfC, int iBegin, int iEnd)
{
    float fSum = 0.F;
    int k = iBegin;
#if defined(__SSE2__)
    __m128 vSum = _mm_setzero_ps();
#if KXO_ONSET_AVX
    if (kxoCpuHasAvx())
        k = AddSustainedRisesAvx(pfA, pfB, pfC, k, iEnd, vSum);
#endif
    for (; k + 4 <= iEnd; k += 4)
    {
        const __m128 vMaxA = _mm_max_ps(_mm_max_ps(_mm_loadu_ps(pfA + k - 1), _mm_loadu_ps(pfA + k)),
                                        _mm_loadu_ps(pfA + k + 1));
        const __m128 vB = _mm_loadu_ps(pfB + k);
        const __m128 vC = _mm_loadu_ps(pfC + k);
        const __m128 vCounts = _mm_cmpgt_ps(_mm_min_ps(vB, vC), vMaxA);
        vSum = _mm_add_ps(vSum, _mm_and_ps(vCounts, _mm_sub_ps(_mm_max_ps(vB, vC), vMaxA)));
    }
    alignas(16) float afLanes[4];
    _mm_store_ps(afLanes, vSum);
    fSum = (afLanes[0] + afLanes[1]) + (afLanes[2] + afLanes[3]);
#endif
    for (; k < iEnd; ++k)
    {
        const float fMaxA = std::max(std::max(pfA[k - 1], pfA[k]), pfA[k + 1]);
        fSum += SustainedRise(fMaxA, pfB[k], pfC[k]);
    }
    return fSum;
}

// Largest absolute value of pfSrc[0 .. iLength-1] and the first index that holds it (the samples
// are sanitised, so there is no NaN). The maximum is found four lanes at a time, then the first
// position that reaches it; both steps are exact, so the result is that of the plain scan.
float FindFirstAbsMax(const float* pfSrc, int iLength, int& iIdx)
{
    float fMax = -1.F;
    int i = 0;
#if defined(__SSE2__)
    const __m128 v4AbsMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 v4LaneMax = _mm_set1_ps(-1.F);
    for (; i + 4 <= iLength; i += 4)
        v4LaneMax = _mm_max_ps(v4LaneMax, _mm_and_ps(_mm_loadu_ps(pfSrc + i), v4AbsMask));
    alignas(16) float afLanes[4];
    _mm_store_ps(afLanes, v4LaneMax);
    fMax = std::max(std::max(afLanes[0], afLanes[1]), std::max(afLanes[2], afLanes[3]));
#endif
    for (; i < iLength; ++i)
        fMax = std::max(fMax, std::fabs(pfSrc[i]));
    iIdx = 0;
#if defined(__SSE2__)
    const __m128 v4Max = _mm_set1_ps(fMax);
    for (; iIdx + 4 <= iLength; iIdx += 4)
    {
        const int iHits =
            _mm_movemask_ps(_mm_cmpeq_ps(_mm_and_ps(_mm_loadu_ps(pfSrc + iIdx), v4AbsMask), v4Max));
        if (iHits != 0)
        {
            iIdx += __builtin_ctz(static_cast<unsigned>(iHits));
            return fMax;
        }
    }
#endif
    while (iIdx < iLength - 1 && std::fabs(pfSrc[iIdx]) != fMax)
        ++iIdx;
    return fMax;
}

// pfDest[i] = x0[i] / C + x1[i] / C + ... (C channels, summed in channel order), sanitised, in
// one pass over the block instead of one per channel. Dividing by a power of two gives exactly
// the product with its reciprocal, which is much cheaper; other channel counts divide.
#if KXO_ONSET_AVX
__attribute__((target("avx"))) int MixToMonoAvx(float* pfDest, float* const* ppfChannels, int iNumOfChannels,
                                                int iNumOfFrames, bool bMultiply)
{
    const float fNumOfChannels = static_cast<float>(iNumOfChannels);
    const __m256 v8Divisor = _mm256_set1_ps(fNumOfChannels);
    const __m256 v8Factor = _mm256_set1_ps(1.F / fNumOfChannels);
    const __m256 v8MaxAbs = _mm256_set1_ps(kfMaxAbsSample);
    const __m256 v8MinusMaxAbs = _mm256_set1_ps(-kfMaxAbsSample);
    int i = 0;
    for (; i + 8 <= iNumOfFrames; i += 8)
    {
        // (a lambda would not inherit this function's target)
        __m256 v8Mono = _mm256_loadu_ps(ppfChannels[0] + i);
        v8Mono = bMultiply ? _mm256_mul_ps(v8Mono, v8Factor) : _mm256_div_ps(v8Mono, v8Divisor);
        for (int ch = 1; ch < iNumOfChannels; ++ch)
        {
            const __m256 v8X = _mm256_loadu_ps(ppfChannels[ch] + i);
            v8Mono = _mm256_add_ps(v8Mono,
                                   bMultiply ? _mm256_mul_ps(v8X, v8Factor) : _mm256_div_ps(v8X, v8Divisor));
        }
        const __m256 v8Limited = _mm256_min_ps(_mm256_max_ps(v8Mono, v8MinusMaxAbs), v8MaxAbs);
        _mm256_storeu_ps(pfDest + i, _mm256_and_ps(v8Limited, _mm256_cmp_ps(v8Mono, v8Mono, _CMP_ORD_Q)));
    }
    return i;
}
#endif

void MixToMono(float* pfDest, float* const* ppfChannels, int iNumOfChannels, int iNumOfFrames)
{
    const float fNumOfChannels = static_cast<float>(iNumOfChannels);
    const bool bMultiply = (iNumOfChannels & (iNumOfChannels - 1)) == 0;
    const float fFactor = 1.F / fNumOfChannels;
    int i = 0;
#if KXO_ONSET_AVX
    if (kxoCpuHasAvx())
        i = MixToMonoAvx(pfDest, ppfChannels, iNumOfChannels, iNumOfFrames, bMultiply);
#endif
#if defined(__SSE2__)
    const __m128 v4Divisor = _mm_set1_ps(fNumOfChannels);
    const __m128 v4Factor = _mm_set1_ps(fFactor);
    const __m128 v4MaxAbs = _mm_set1_ps(kfMaxAbsSample);
    const __m128 v4MinusMaxAbs = _mm_set1_ps(-kfMaxAbsSample);
    const auto scaled = [&](const float* pfSrc)
    {
        const __m128 v4X = _mm_loadu_ps(pfSrc);
        return bMultiply ? _mm_mul_ps(v4X, v4Factor) : _mm_div_ps(v4X, v4Divisor);
    };
    for (; i + 4 <= iNumOfFrames; i += 4)
    {
        __m128 v4Mono = scaled(ppfChannels[0] + i);
        for (int ch = 1; ch < iNumOfChannels; ++ch)
            v4Mono = _mm_add_ps(v4Mono, scaled(ppfChannels[ch] + i));
        // SanitiseSample: limit to the range, then NaN (unordered with itself) becomes 0.
        const __m128 v4Limited = _mm_min_ps(_mm_max_ps(v4Mono, v4MinusMaxAbs), v4MaxAbs);
        _mm_storeu_ps(pfDest + i, _mm_and_ps(v4Limited, _mm_cmpord_ps(v4Mono, v4Mono)));
    }
#endif
    for (; i < iNumOfFrames; ++i)
    {
        const auto scaledSample = [&](float fX) { return bMultiply ? fX * fFactor : fX / fNumOfChannels; };
        float fMono = scaledSample(ppfChannels[0][i]);
        for (int ch = 1; ch < iNumOfChannels; ++ch)
            fMono += scaledSample(ppfChannels[ch][i]);
        pfDest[i] = SanitiseSample(fMono);
    }
}

// Band edges in bins from the constructor arguments; false when the layout cannot be used.
bool ComputeBandEdges(const COnsetTrackingIntern::stDerivedSizes& sSizes, int iNumOfBands,
                      const int* piBandEdgesInHz, int* piEdges)
{
    piEdges[0] = 0;
    for (int i = 1; i < iNumOfBands; ++i)
    {
        const int iEdge = piBandEdgesInHz[i - 1] / sSizes.iBinWidth;
        if (iEdge <= piEdges[i - 1] || iEdge >= sSizes.iNumOfBins)
            return false;
        piEdges[i] = iEdge;
    }
    piEdges[iNumOfBands] = sSizes.iNumOfBins;
    return true;
}
} // namespace

COnsetTrackingIntern::stDerivedSizes COnsetTrackingIntern::ComputeDerivedSizes(int iSampleRate,
                                                                               int iStatisticsIntervalInMs)
{
    const int64_t iRate = iSampleRate;
    const int64_t iIntervalInMs =
        iStatisticsIntervalInMs > 0 ? iStatisticsIntervalInMs : kDefaultStatisticsIntervalInMs;

    stDerivedSizes sSizes{};
    sSizes.iFrameLength = iSampleRate <= kiLargeFrameAboveRate ? 2048 : 4096;
    sSizes.iNumOfBins = sSizes.iFrameLength / 2;
    sSizes.iBinWidth = iSampleRate / sSizes.iFrameLength;
    sSizes.iBufferSize = sSizes.iFrameLength + kMaxBlockSize;
    sSizes.iHistoryLength = ClampToInt(iRate * 384 / 256000 + 1);
    sSizes.iPeakDelay = sSizes.iHistoryLength / 2;
    sSizes.iSmoothingLength = ClampToInt(iRate * 96 / 256000);
    sSizes.iMaskLength = ClampToInt(iRate * 120 / 256000);
    sSizes.iMergeDistance = ClampToInt(iRate * 50 / 1000);
    sSizes.iRiseWindow = sSizes.iMergeDistance / kHopSize;
    sSizes.iAmplitudeHistoryLength = sSizes.iRiseWindow + sSizes.iPeakDelay;
    // A new sound reaches the detection function when it enters the end of a frame, but the
    // amplitude history records the first hop of each frame, so the hop of the onset itself is
    // seen about one frame length later. The smoothing filter delays the peak by half its length;
    // at 44.1 kHz and above that covers the frame length, at lower rates (fixed frame length,
    // shorter filter) the rise window must reach further, or every mark lands a few hops early.
    // It stays inside the history (at most D - 1 frames past frame t-D).
    sSizes.iRiseLookahead =
        std::clamp(sSizes.iFrameLength / kHopSize - sSizes.iSmoothingLength / 2, 0, sSizes.iPeakDelay - 1);
    // Kept well below the int range: the counter of samples since the last renormalisation runs
    // one hop past it.
    sSizes.iStatisticsInterval =
        static_cast<int>(std::min<int64_t>(iIntervalInMs * iRate / 1000, INT_MAX / 2));
    sSizes.iLowestAutoBandEdge = sSizes.iBinWidth > 0 ? 250 / sSizes.iBinWidth : sSizes.iNumOfBins;
    sSizes.iNumOfOctaves = static_cast<int>(std::log(static_cast<double>(sSizes.iNumOfBins)) * kdLog2e) + 1;
    return sSizes;
}

int COnsetTrackingIntern::CreateInstance(COnsetTracking*& pCOnsetTracking, int iSampleRate,
                                         int iNumOfChannels, int iRawMode, int iNumOfBands,
                                         const int* piBandEdgesInHz, int iStatisticsIntervalInMs)
{
    pCOnsetTracking = nullptr;
    if (iSampleRate < kiMinSampleRate)
        return kInvalidSampleRate;
    if (iNumOfChannels <= 0)
        return kInvalidNumOfChannels;
    if (iNumOfBands < 0 || iNumOfBands > kMaxNumOfBands || (iNumOfBands > 1 && !piBandEdgesInHz))
        return kInvalidParam;
    if (iNumOfBands > 1)
    {
        int aiEdges[kMaxNumOfBands + 1];
        if (!ComputeBandEdges(ComputeDerivedSizes(iSampleRate, iStatisticsIntervalInMs), iNumOfBands,
                              piBandEdgesInHz, aiEdges))
            return kInvalidParam;
    }

    auto* pCDetector = new (std::nothrow) COnsetTrackingIntern(
        iSampleRate, iNumOfChannels, iRawMode, iNumOfBands, piBandEdgesInHz, iStatisticsIntervalInMs);
    if (!pCDetector)
        return kCreateFailed;
    if (!pCDetector->m_bIsInitialised)
    {
        delete pCDetector;
        return kCreateFailed;
    }
    pCOnsetTracking = pCDetector;
    return kNoError;
}

int COnsetTrackingIntern::DestroyInstance(COnsetTracking*& pCOnsetTracking)
{
    return COnsetTracking::DestroyInstance(pCOnsetTracking);
}

COnsetTrackingIntern::COnsetTrackingIntern(int iSampleRate, int iNumOfChannels, int iRawMode, int iNumOfBands,
                                           const int* piBandEdgesInHz, int iStatisticsIntervalInMs)
    : m_iSampleRate(iSampleRate), m_iNumOfChannels(iNumOfChannels), m_bRawMode(iRawMode != 0),
      m_sSizes(ComputeDerivedSizes(iSampleRate, iStatisticsIntervalInMs)),
      m_iBufferSize(m_sSizes.iBufferSize), m_CFrameMeans(m_sSizes.iFrameLength, kHopSize)
{
    kxoVecLibDispatcher();

    m_iNumOfBands = iNumOfBands;
    if (iNumOfBands == 0)
    {
        m_bAutoBands = !m_bRawMode;
        m_iNumOfBands = 1;
    }
    m_bIsInitialised = IsValid() && Init(iNumOfBands > 1 ? piBandEdgesInHz : nullptr);
}

bool COnsetTrackingIntern::Init(const int* piBandEdgesInHz)
{
    const stDerivedSizes& s = m_sSizes;

    if (piBandEdgesInHz)
        ComputeBandEdges(s, m_iNumOfBands, piBandEdgesInHz, m_aiBandEdges);
    else
    {
        m_aiBandEdges[0] = 0;
        m_aiBandEdges[1] = s.iNumOfBins;
    }

    m_pfInputBuffer = kxofMalloc(s.iBufferSize);
    m_pfFrameMeans = kxofMalloc(MaxNumOfBufferedFrames());
    for (float*& pfMagnitude : m_apfMagnitude)
        pfMagnitude = kxofMalloc(s.iNumOfBins);
    m_pfAmplitudeHistory = kxofMalloc(s.iAmplitudeHistoryLength);
    m_piAmplitudePosition = new (std::nothrow) int[static_cast<std::size_t>(s.iAmplitudeHistoryLength)];
    m_pfSmoothingCoeffs = kxofMalloc(s.iSmoothingLength);
    m_pfMask = kxofMalloc(s.iMaskLength);
    if (!m_pfInputBuffer || !m_pfFrameMeans || !m_apfMagnitude[0] || !m_apfMagnitude[1] ||
        !m_apfMagnitude[2] || !m_pfAmplitudeHistory || !m_piAmplitudePosition || !m_pfSmoothingCoeffs ||
        !m_pfMask)
        return false;

    if (m_bAutoBands)
    {
        m_pfLongTermSpectrum = kxofMalloc(s.iNumOfBins);
        m_pfDbSpectrum = kxofMalloc(s.iNumOfBins);
        m_pfOctaveVariance = kxofMalloc(s.iNumOfOctaves);
        if (!m_pfLongTermSpectrum || !m_pfDbSpectrum || !m_pfOctaveVariance)
            return false;
    }

    for (int i = 0; i < s.iSmoothingLength; ++i)
        m_pfSmoothingCoeffs[i] = SineSquared(i, s.iSmoothingLength);
    for (int i = 0; i < s.iMaskLength; ++i)
        m_pfMask[i] = i < s.iMaskLength / 2 ? 1.F : SineSquared(i, s.iMaskLength);

    // Every band gets its state now, so that the automatic mode can add bands without allocating.
    for (stBandState& sBand : m_asBands)
    {
        sBand.pfHistory = kxofMalloc(s.iHistoryLength);
        if (!sBand.pfHistory ||
            CFIRFilter::CreateInstance(sBand.pCSmoother, m_pfSmoothingCoeffs, s.iSmoothingLength) != kNoError)
            return false;
    }

    if (kxofFFTCreateInstance(m_pCFFT, s.iFrameLength, 1, CkxofFFT_If::kWindowBlackman) != kNoError)
        return false;

    Reset();
    return true;
}

COnsetTrackingIntern::~COnsetTrackingIntern()
{
    if (m_pCFFT)
        kxofFFTDestroyInstance(m_pCFFT);
    for (stBandState& sBand : m_asBands)
    {
        kxofFree(sBand.pfHistory);
        CFIRFilter::DestroyInstance(sBand.pCSmoother);
    }
    kxofFree(m_pfInputBuffer);
    kxofFree(m_pfFrameMeans);
    for (float*& pfMagnitude : m_apfMagnitude)
        kxofFree(pfMagnitude);
    kxofFree(m_pfAmplitudeHistory);
    delete[] m_piAmplitudePosition;
    kxofFree(m_pfSmoothingCoeffs);
    kxofFree(m_pfMask);
    kxofFree(m_pfLongTermSpectrum);
    kxofFree(m_pfDbSpectrum);
    kxofFree(m_pfOctaveVariance);
}

int COnsetTrackingIntern::GetBandEdge(int iIdx) const
{
    if (iIdx < 0 || iIdx > m_iNumOfBands)
        return -1;
    return m_aiBandEdges[iIdx];
}

int COnsetTrackingIntern::Reset()
{
    const stDerivedSizes& s = m_sSizes;
    m_iBufferReadPos = 0;
    m_iBufferPointer = 0;
    m_iFrameCounter = 0;
    m_iTotalFlushed = 0;
    m_CFrameMeans.Reset();
    kxofSetZero(m_pfInputBuffer, s.iBufferSize);
    for (float* pfMagnitude : m_apfMagnitude)
        kxofSetZero(pfMagnitude, s.iNumOfBins);
    for (stBandState& sBand : m_asBands)
    {
        kxofSetZero(sBand.pfHistory, s.iHistoryLength);
        sBand.pCSmoother->Reset();
        sBand.fMovingMean = 0.F;
        sBand.fLastMinimum = 0.F;
        sBand.fValueAtLastOnset = 0.F;
        sBand.fLastStrength = 0.F;
        sBand.iLastOnsetFrame = 0;
        sBand.fAcceptedRiseSum = 0.F;
        sBand.iAcceptedCount = 0;
        sBand.fRejectedRiseSum = 0.F;
        sBand.iRejectedCount = 0;
    }
    kxofSetZero(m_pfAmplitudeHistory, s.iAmplitudeHistoryLength);
    std::fill_n(m_piAmplitudePosition, s.iAmplitudeHistoryLength, 0);
    if (m_bAutoBands)
    {
        kxofSetZero(m_pfLongTermSpectrum, s.iNumOfBins);
        kxofSetZero(m_pfDbSpectrum, s.iNumOfBins);
        kxofSetZero(m_pfOctaveVariance, s.iNumOfOctaves);
    }
    m_iCandidatePosition = 0;
    m_fCandidateLevel = 0.F;
    m_fLevelAtLastMark = 1.F;
    return kNoError;
}

float* COnsetTrackingIntern::PrepareAppend(int iNumberOfFrames)
{
    // Samples are dropped from the front by moving a read position; they are moved back to the
    // start of the buffer only when an append would not fit behind them, so a large block costs
    // one move instead of one per hop.
    if (m_iBufferReadPos + m_iBufferPointer + iNumberOfFrames > m_sSizes.iBufferSize)
    {
        std::memmove(m_pfInputBuffer, m_pfInputBuffer + m_iBufferReadPos,
                     sizeof(float) * static_cast<std::size_t>(m_iBufferPointer));
        m_iBufferReadPos = 0;
    }
    return m_pfInputBuffer + m_iBufferReadPos + m_iBufferPointer;
}

int COnsetTrackingIntern::PushIntoBuffer(float** ppfInputBufferInterleaved, int iNumberOfFrames)
{
    kxoAssert(!(iNumberOfFrames > (m_iBufferSize - m_iBufferPointer)));
    kxoAssert(!(iNumberOfFrames < 0));
    kxoAssert(!(!ppfInputBufferInterleaved));
    kxoAssert(!(!ppfInputBufferInterleaved[0]));
    for (int ch = 1; ch < m_iNumOfChannels; ++ch)
        kxoAssert(!(!ppfInputBufferInterleaved[ch]));

    float* pfDest = PrepareAppend(iNumberOfFrames);
    MixToMono(pfDest, ppfInputBufferInterleaved, m_iNumOfChannels, iNumberOfFrames);
    m_iBufferPointer += iNumberOfFrames;
    return kNoError;
}

int COnsetTrackingIntern::PushIntoBuffer(const float* pfInputBufferInterleaved, int iNumberOfFrames)
{
    kxoAssert(!(iNumberOfFrames > (m_iBufferSize - m_iBufferPointer)));
    kxoAssert(!(iNumberOfFrames < 0));
    kxoAssert(!(!pfInputBufferInterleaved));

    float* pfDest = PrepareAppend(iNumberOfFrames);
    const float fNumOfChannels = static_cast<float>(m_iNumOfChannels);
    for (int i = 0; i < iNumberOfFrames; ++i)
    {
        const float* pfFrame = pfInputBufferInterleaved + static_cast<std::size_t>(i) * m_iNumOfChannels;
        float fMono = 0.F;
        for (int ch = 0; ch < m_iNumOfChannels; ++ch)
            fMono += pfFrame[ch] / fNumOfChannels;
        pfDest[i] = SanitiseSample(fMono);
    }
    m_iBufferPointer += iNumberOfFrames;
    return kNoError;
}

int COnsetTrackingIntern::FlushBuffer(int iNumberOfSamplesToFlush)
{
    kxoAssert(!(iNumberOfSamplesToFlush > m_iBufferPointer));
    kxoAssert(!(iNumberOfSamplesToFlush < 0));
    m_iBufferPointer -= iNumberOfSamplesToFlush;
    m_iBufferReadPos = m_iBufferPointer > 0 ? m_iBufferReadPos + iNumberOfSamplesToFlush : 0;
    m_iTotalFlushed += iNumberOfSamplesToFlush;
    return kNoError;
}

int COnsetTrackingIntern::Process(float** ppfInput, int iNumberOfFrames)
{
    if (ppfInput)
        PushIntoBuffer(ppfInput, iNumberOfFrames);
    // Every frame that is buffered now is analysed by this call, each dropping its hop.
    const int iNumOfFrames = m_CFrameMeans.TakeCompleteFrames(m_pfInputBuffer + m_iBufferReadPos,
                                                              m_iBufferPointer, m_pfFrameMeans);
    for (int f = 0; f < iNumOfFrames; ++f)
        AnalyseFrame(m_pfFrameMeans[f]);
    return kNoError;
}

void COnsetTrackingIntern::AnalyseFrame(float fMean)
{
    const stDerivedSizes& s = m_sSizes;
    ++m_iFrameCounter;

    // The frame is read straight from the input buffer; the FFT removes the mean as it takes the
    // samples in.
    const float* pfInput = m_pfInputBuffer + m_iBufferReadPos;

    // Loudest sample of the frame's first hop (the first of equal maxima) and where it lies.
    int iHopMaxOffset = 0;
    const float fHopMax = FindFirstAbsMax(pfInput, kHopSize, iHopMaxOffset);
    if (!(fMean >= kfMinMean))
        fMean = 0.F;

    const int iAmpLength = s.iAmplitudeHistoryLength;
    std::memmove(m_pfAmplitudeHistory, m_pfAmplitudeHistory + 1,
                 sizeof(float) * static_cast<std::size_t>(iAmpLength - 1));
    std::memmove(m_piAmplitudePosition, m_piAmplitudePosition + 1,
                 sizeof(int) * static_cast<std::size_t>(iAmpLength - 1));
    m_pfAmplitudeHistory[iAmpLength - 1] = fHopMax;
    m_piAmplitudePosition[iAmpLength - 1] =
        ClampToInt(static_cast<int64_t>(m_iFrameCounter - 1) * kHopSize + iHopMaxOffset);

    m_pCFFT->kxofFFTMagnitudes(m_apfMagnitude[2], pfInput, fMean);

    if (m_bAutoBands)
        AccumulateBandStatistics();

    if (m_iSamplesSinceRenorm > s.iStatisticsInterval)
    {
        if (m_bAutoBands)
            ComputeFrequencyBands();
        else
            RenormaliseStatistics();
        m_iSamplesSinceRenorm = 0;
    }

    const int H = s.iHistoryLength;
    float fOnsetSum = 0.F;
    float fSpreadSum = 0.F;
    for (int b = 0; b < m_iNumOfBands; ++b)
    {
        stBandState& sBand = m_asBands[b];
        const float fRise = GetGotoDistance(m_aiBandEdges[b], m_aiBandEdges[b + 1] - 1);
        const float fSmoothed = sBand.pCSmoother->Process(fRise);
        sBand.fMovingMean = sBand.fMovingMean - sBand.pfHistory[0] / H + fSmoothed / H;
        std::memmove(sBand.pfHistory, sBand.pfHistory + 1, sizeof(float) * static_cast<std::size_t>(H - 1));
        sBand.pfHistory[H - 1] = fSmoothed;

        const float fStrength = Peakpicking(b);
        if (fStrength != 0.F)
        {
            fOnsetSum += fStrength;
            fSpreadSum += static_cast<float>(sBand.iAcceptedCount + sBand.iRejectedCount) /
                          (sBand.fAcceptedRiseSum + 1.F + sBand.fRejectedRiseSum);
        }
    }
    DecideMark(fOnsetSum, fSpreadSum);

    float* pfOldest = m_apfMagnitude[0];
    m_apfMagnitude[0] = m_apfMagnitude[1];
    m_apfMagnitude[1] = m_apfMagnitude[2];
    m_apfMagnitude[2] = pfOldest;

    FlushBuffer(kHopSize);
    m_iSamplesSinceRenorm += kHopSize;
}

void COnsetTrackingIntern::RenormaliseStatistics()
{
    // Keeps the running means but lets the next interval weigh as much as all before it, so the
    // statistics follow changes of the music.
    for (int b = 0; b < m_iNumOfBands; ++b)
    {
        stBandState& sBand = m_asBands[b];
        if (sBand.iAcceptedCount != 0)
        {
            sBand.fAcceptedRiseSum /= static_cast<float>(sBand.iAcceptedCount);
            sBand.iAcceptedCount = 1;
        }
        if (sBand.iRejectedCount != 0)
        {
            sBand.fRejectedRiseSum /= static_cast<float>(sBand.iRejectedCount);
            sBand.iRejectedCount = 1;
        }
    }
}

void COnsetTrackingIntern::DecideMark(float fOnsetSum, float fSpreadSum)
{
    if (m_iFrameCounter <= m_sSizes.iPeakDelay || fOnsetSum == 0.F || !(m_fCandidateLevel > kfMinMarkLevel))
        return;

    if (m_bRawMode)
        fOnsetSum = 1.F - std::exp(-(fOnsetSum * fSpreadSum));

    const int iNumOfMarks = m_pCOnsetMarks->CBeatMarks::GetNumOfMarks();
    const int iLastMark = m_pCOnsetMarks->GetLastMark();
    const bool bFarFromLastMark =
        static_cast<int64_t>(m_iCandidatePosition) - iLastMark >= m_sSizes.iMergeDistance;
    if (!m_bRawMode || iNumOfMarks == 0 || iLastMark < 1 || bFarFromLastMark)
    {
        m_pCOnsetMarks->AddMark(m_iCandidatePosition, fOnsetSum);
        m_fLevelAtLastMark = m_fCandidateLevel;
    }
    else if (m_pCOnsetMarks->GetTransitionEnergy(iNumOfMarks - 1) < fOnsetSum)
    {
        m_pCOnsetMarks->RemoveLastMark();
        m_pCOnsetMarks->AddMark(m_iCandidatePosition, fOnsetSum);
        m_fLevelAtLastMark = m_fCandidateLevel;
    }
}

float COnsetTrackingIntern::GetGotoDistance(int iLowBin, int iHighBin) const
{
    if (iHighBin < iLowBin)
        return 0.F;
    const float* pfA = m_apfMagnitude[0];
    const float* pfB = m_apfMagnitude[1];
    const float* pfC = m_apfMagnitude[2];

    if (iLowBin == iHighBin)
        return SustainedRise(pfA[iLowBin], pfB[iLowBin], pfC[iLowBin]);

    // The band's outer bins take their neighbourhood from inside the band only.
    float fSum = SustainedRise(std::max(pfA[iLowBin], pfA[iLowBin + 1]), pfB[iLowBin], pfC[iLowBin]);
    fSum += SumOfSustainedRises(pfA, pfB, pfC, iLowBin + 1, iHighBin);
    fSum += SustainedRise(std::max(pfA[iHighBin - 1], pfA[iHighBin]), pfB[iHighBin], pfC[iHighBin]);
    return fSum;
}

float COnsetTrackingIntern::Peakpicking(int iBand)
{
    const stDerivedSizes& s = m_sSizes;
    stBandState& sBand = m_asBands[iBand];
    const int D = s.iPeakDelay;
    const float fValue = sBand.pfHistory[D];
    const float fPrev = sBand.pfHistory[D - 1];
    const float fNext = sBand.pfHistory[D + 1];

    if (fValue < fPrev && fValue < fNext)
        sBand.fLastMinimum = fValue;
    if (!(fValue > fPrev && fValue > fNext))
        return 0.F;

    const float fThreshold = kfThresholdFactor * sBand.fMovingMean;
    const float fRejectedMean =
        sBand.iRejectedCount != 0 ? sBand.fRejectedRiseSum / static_cast<float>(sBand.iRejectedCount) : 0.F;
    const float fRise = fValue - sBand.fLastMinimum;
    const float fRelative = fThreshold != 0.F ? fValue / fThreshold : 0.F;
    const float fAcceptedMean =
        sBand.iAcceptedCount != 0 ? sBand.fAcceptedRiseSum / static_cast<float>(sBand.iAcceptedCount) : 0.F;

    // The onset lies where the amplitude rose most within the W frames up to frame t-D (reaching
    // further at low sample rates, see ComputeDerivedSizes).
    const int W = s.iRiseWindow + s.iRiseLookahead;
    const float* pfAmp = m_pfAmplitudeHistory;
    const int* piPos = m_piAmplitudePosition;
    float fRatio = 0.F;
    if (m_iNumOfBands == 1)
    {
        float fLevel = 0.F;
        float fLargestStep = 0.F;
        m_iCandidatePosition = piPos[W];
        for (int i = 0; i < W; ++i)
        {
            fLevel = std::max(fLevel, pfAmp[i]);
            if (i > 0 && pfAmp[i] - pfAmp[i - 1] > fLargestStep)
            {
                fLargestStep = pfAmp[i] - pfAmp[i - 1];
                m_iCandidatePosition = piPos[i];
            }
        }
        m_fCandidateLevel = fLevel;
        const float fLevelRatio = m_fLevelAtLastMark != 0.F ? fLevel / m_fLevelAtLastMark : 0.F;
        fRatio = fLevelRatio * (sBand.fValueAtLastOnset / (fValue + 1e-12F));
    }
    else
    {
        float fLevel = 0.F;
        for (int i = 1; i < W; ++i)
        {
            if (pfAmp[i] - pfAmp[i - 1] > fLevel)
            {
                fLevel = std::fabs(pfAmp[i] - pfAmp[i - 1]);
                m_iCandidatePosition = piPos[i];
            }
        }
        m_fCandidateLevel = fLevel;
    }

    const bool bAccept =
        (fValue > fThreshold && fRise > fRejectedMean && fRatio < kfMaxRatio) ||
        (fRelative > kfRelativeThresholdLimit && fRise > kfAcceptedRiseFactor * fAcceptedMean);
    if (!bAccept)
    {
        sBand.fRejectedRiseSum += fRise;
        sBand.iRejectedCount += 1;
        return 0.F;
    }

    const float fStrength = (fValue + 0.8F * fRise) / 2.F;
    const int iOnsetFrame = m_iCandidatePosition / kHopSize;
    const int64_t iDistance = static_cast<int64_t>(iOnsetFrame) - sBand.iLastOnsetFrame;
    if (iDistance <= s.iMaskLength)
    {
        const float fMask = m_pfMask[iDistance < 1 ? 0 : iDistance - 1];
        if (fStrength < fMask * sBand.fLastStrength)
            return 0.F;
    }

    sBand.fLastStrength = fStrength;
    sBand.iLastOnsetFrame = iOnsetFrame;
    sBand.fValueAtLastOnset = fValue;
    if (fRelative > 1.F)
    {
        sBand.fAcceptedRiseSum += fRise;
        sBand.iAcceptedCount += 1;
    }
    return fStrength;
}

void COnsetTrackingIntern::AccumulateBandStatistics()
{
    const stDerivedSizes& s = m_sSizes;
    const float fIntervalInHops = static_cast<float>(std::max(1, s.iStatisticsInterval / kHopSize));
    const float* pfMagnitude = m_apfMagnitude[2];

    // Running sums give the variance over the first 2^i bins for every octave in one pass.
    double dSum = 0.;
    double dSumOfSquares = 0.;
    int iNextOctave = 1;
    for (int k = 0; k < s.iNumOfBins; ++k)
    {
        m_pfLongTermSpectrum[k] += pfMagnitude[k] / fIntervalInHops;
        const float fDb = pfMagnitude[k] > 0.F ? 20.F * std::log10(pfMagnitude[k]) : 0.F;
        m_pfDbSpectrum[k] = fDb;
        dSum += fDb;
        dSumOfSquares += static_cast<double>(fDb) * fDb;

        const int iCount = k + 1;
        if (iNextOctave < s.iNumOfOctaves && iCount == (1 << iNextOctave))
        {
            const double dMean = dSum / iCount;
            const double dVariance = std::max(0., dSumOfSquares / iCount - dMean * dMean);
            m_pfOctaveVariance[iNextOctave] += static_cast<float>(dVariance) / fIntervalInHops;
            ++iNextOctave;
        }
    }
}

void COnsetTrackingIntern::ComputeFrequencyBands()
{
    const stDerivedSizes& s = m_sSizes;
    // Centroids found from the top down: each one below half of the current limit that is tonal
    // enough (low dB variance) splits off a band; at most kMaxNumOfBands - 1 inner edges fit.
    int aiFound[kMaxNumOfBands - 1];
    int iNumFound = 0;
    int iUpperLimit = s.iNumOfBins;
    while (iUpperLimit >= s.iLowestAutoBandEdge && iNumFound < kMaxNumOfBands - 1)
    {
        double dWeighted = 0.;
        double dTotal = 0.;
        for (int k = 1; k < iUpperLimit; ++k)
        {
            dWeighted += static_cast<double>(k) * m_pfLongTermSpectrum[k];
            dTotal += m_pfLongTermSpectrum[k];
        }
        if (!(dTotal > 0.))
            break;
        const int iCentroid = static_cast<int>(dWeighted / dTotal);
        const int iOctave = std::min(s.iNumOfOctaves - 1,
                                     static_cast<int>(std::log(static_cast<double>(iUpperLimit)) * kdLog2e));
        if (2 * iCentroid < iUpperLimit && iCentroid >= s.iLowestAutoBandEdge &&
            m_pfOctaveVariance[iOctave] < kfMaxOctaveVariance)
            aiFound[iNumFound++] = iCentroid;
        iUpperLimit = iCentroid;
    }

    m_iNumOfBands = iNumFound + 1;
    m_aiBandEdges[0] = 0;
    for (int i = 0; i < iNumFound; ++i)
        m_aiBandEdges[i + 1] = aiFound[iNumFound - 1 - i];
    m_aiBandEdges[m_iNumOfBands] = s.iNumOfBins;

    kxofSetZero(m_pfLongTermSpectrum, s.iNumOfBins);
    kxofSetZero(m_pfDbSpectrum, s.iNumOfBins);
    kxofSetZero(m_pfOctaveVariance, s.iNumOfOctaves);
}

int COnsetTrackingIntern::FinishProcessing()
{
    const stDerivedSizes& s = m_sSizes;

    // Analyse what is buffered, then push silence through until the last real frame has passed
    // the peak delay.
    Process(nullptr, 0);
    const int iFramesBefore = m_iFrameCounter;
    while (m_iFrameCounter - iFramesBefore < s.iPeakDelay)
    {
        const int iNumOfZeros = s.iFrameLength + kHopSize;
        float* pfDest = PrepareAppend(iNumOfZeros);
        std::fill_n(pfDest, iNumOfZeros, 0.F);
        m_iBufferPointer += iNumOfZeros;
        Process(nullptr, 0);
    }
    if (m_bRawMode)
        return kNoError;

    // Merge marks closer than the merge distance into clusters around the strongest mark, which
    // takes the summed energy. Cluster centres are marked by negative energies.
    stBeatInfoEntry* psMarks = GetMarkBuffer();
    const int iNumOfMarks = m_pCOnsetMarks->CBeatMarks::GetNumOfMarks();
    int iRemaining = 0;
    for (int j = 0; j < iNumOfMarks; ++j)
    {
        if (psMarks[j].transitionEnergy > 0.F)
            ++iRemaining;
        else
            psMarks[j].transitionEnergy = 0.F; // not an onset (or not a number)
    }

    auto absorb = [&](int k, float& fSum)
    {
        // Only unclaimed marks join: a mark that belongs to a cluster already keeps its place.
        if (psMarks[k].transitionEnergy > 0.F)
        {
            fSum += psMarks[k].transitionEnergy;
            psMarks[k].transitionEnergy = 0.F;
            --iRemaining;
        }
    };

    int iNumOfClusters = 0;
    float fTop = 0.F;
    while (iRemaining >= 1)
    {
        int iCentre = 0;
        float fSum = 0.F;
        for (int j = 0; j < iNumOfMarks; ++j)
        {
            if (psMarks[j].transitionEnergy > fSum)
            {
                iCentre = j;
                fSum = psMarks[j].transitionEnergy;
            }
        }
        const int64_t iCentrePos = psMarks[iCentre].position;
        for (int k = iCentre - 1; k >= 0 && iCentrePos - psMarks[k].position < s.iMergeDistance; --k)
            absorb(k, fSum);
        for (int k = iCentre + 1; k < iNumOfMarks && psMarks[k].position - iCentrePos < s.iMergeDistance; ++k)
            absorb(k, fSum);
        fTop = std::max(fTop, fSum);
        psMarks[iCentre].transitionEnergy = -fSum;
        ++iNumOfClusters;
        --iRemaining;
    }

    // Keep the cluster centres in their order, with strengths normalised to (0, 1 - e^-3].
    int iWrite = 0;
    for (int j = 0; j < iNumOfMarks; ++j)
    {
        const float fEnergy = psMarks[j].transitionEnergy;
        if (fEnergy < 0.F)
            psMarks[iWrite++] = {psMarks[j].position, 1.F - std::exp(3.F * fEnergy / fTop), 0.F, 0.F};
    }
    for (int j = iWrite; j < iNumOfMarks; ++j)
    {
        psMarks[j] = {};
        m_pCOnsetMarks->RemoveLastMark();
    }
    return kNoError;
}
