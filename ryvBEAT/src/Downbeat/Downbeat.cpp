/*
 * Estimates a segment's bar period, its downbeat position and its beats per bar from given onset
 * marks and the audio between them. SetOnsetMarks sorts the marks. SetAnalysisBounds picks the
 * onsets inside the segment and derives a tatum grid from their intervals. Analyse then feeds the
 * audio, cut at onsets, to a chroma extractor, which gives one chroma-change value per interval,
 * and to a bass-intensity extractor. Process maps both per-onset functions onto the tatum grid,
 * weighs their periodicities to choose the bar period, and finds the phase with a two-bar comb.
 * Calls must come in the order SetOnsetMarks, SetAnalysisBounds, Analyse until the segment is
 * complete, Process, then GetResults.
 */
#include "Downbeat/Downbeat.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Downbeat/BassIntensity.h"
#include "Downbeat/Chroma.h"
#include "kxoVecLib/kxoVecLib.h"

// The checks below are kept out of clang-format ("clang-format off"): their texts are part of
// their reports and read as written.

namespace
{
constexpr float kBassCutOffFreq = 100.F;    // Hz
constexpr float kBassWindowLength = 0.08F;  // s
constexpr float kMaxTatumPeriod = 0.03125F; // s: the tatum grid is at least 32 per second
// Bar candidates range from 0.75 s to 4 s; EstimateTatumPeriod turns these limits into lags
// counted in tatums.
constexpr float kMinBarPeriod = 0.75F;      // s
constexpr float kMaxBarPeriod = 4.F;        // s
constexpr int kMaxTatumDivisor = 17;        // refinement looks at tatum / 2 .. tatum / 16
constexpr int kMinBeatsPerBar = 2;
constexpr int kMaxBeatsPerBar = 8;
constexpr int kMeterKernelLength = 5;
constexpr double kPi = 3.14159265358979323846;
} // namespace

// Rates up to 11024 Hz are refused. Any failure inside Init is reported as kMemError, and the
// half-built object is deleted through its destructor.
int CDownbeat::CreateInstance(CDownbeat*& pCDownbeat, int iSampleRate, int iNumOfChannels, int iUnused)
{
    pCDownbeat = nullptr;
    if (iSampleRate <= 11024)
        return kInvalidSampleRate;
    if (iNumOfChannels <= 0)
        return kInvalidNumOfChannels;
    CDownbeat* pCNew = new (std::nothrow) CDownbeat(iSampleRate, iNumOfChannels, iUnused);
    if (!pCNew)
        return kMemError;
    if (pCNew->Init() != kNoError)
    {
        delete pCNew;
        return kMemError;
    }
    pCDownbeat = pCNew;
    return kNoError;
}

int CDownbeat::DestroyInstance(CDownbeat*& pCDownbeat)
{
    if (!pCDownbeat)
        return kInvalidParam;
    delete pCDownbeat;
    pCDownbeat = nullptr;
    return kNoError;
}

CDownbeat::CDownbeat(int iSampleRate, int iNumOfChannels, int iUnused)
    : m_iSampleRate(iSampleRate), m_iNumOfChannels(iNumOfChannels), m_iUnused(iUnused)
{
    kxoVecLibDispatcher();
}

CDownbeat::~CDownbeat()
{
    delete[] m_piOnsetTimes;
    delete[] m_ppfSubBlock;
    delete[] m_ppfChromaBlock;
    kxofFree(m_pfCombinedFunc);
    kxofFree(m_pfEnhancedPeriodicity);
    kxofFree(m_pfBassFunc);
    kxofFree(m_pfChromaDiffFunc);
    kxofFree(m_pfChromaPeriodicity);
    kxofFree(m_pfBassPeriodicity);
    if (m_pCBassIntensity)
        CBassIntensity::DestroyInstance(m_pCBassIntensity);
    if (m_pCChroma)
        CChroma::DestroyInstance(m_pCChroma);
}

// Allocates the onset array at its initial capacity, one pointer slot per channel for each of the
// two sub-block views, and six function buffers of kMaxLength each. After that it creates the bass
// and chroma extractors.
int CDownbeat::Init()
{
    m_piOnsetTimes = new (std::nothrow) int[kInitialOnsetCapacity];
    m_iOnsetCapacity = m_piOnsetTimes ? kInitialOnsetCapacity : 0;
    m_ppfSubBlock = new (std::nothrow) float*[static_cast<size_t>(m_iNumOfChannels)];
    m_ppfChromaBlock = new (std::nothrow) float*[static_cast<size_t>(m_iNumOfChannels)];
    m_pfCombinedFunc = kxofMalloc(kMaxLength);
    m_pfEnhancedPeriodicity = kxofMalloc(kMaxLength);
    m_pfBassFunc = kxofMalloc(kMaxLength);
    m_pfChromaDiffFunc = kxofMalloc(kMaxLength);
    m_pfChromaPeriodicity = kxofMalloc(kMaxLength);
    m_pfBassPeriodicity = kxofMalloc(kMaxLength);
    if (!m_piOnsetTimes || !m_ppfSubBlock || !m_ppfChromaBlock || !m_pfCombinedFunc ||
        !m_pfEnhancedPeriodicity || !m_pfBassFunc || !m_pfChromaDiffFunc || !m_pfChromaPeriodicity ||
        !m_pfBassPeriodicity)
        return kMemError;
    // All six buffers start zeroed. Reset later clears only the bass and chroma-change functions,
    // because the other buffers are written before they are read.
    for (float* pfBuffer : {m_pfCombinedFunc, m_pfEnhancedPeriodicity, m_pfBassFunc, m_pfChromaDiffFunc,
                            m_pfChromaPeriodicity, m_pfBassPeriodicity})
        kxofSetZero(pfBuffer, kMaxLength);

    if (CBassIntensity::CreateInstance(m_pCBassIntensity, m_iSampleRate, m_iNumOfChannels, kBassCutOffFreq,
                                       kBassWindowLength) != kNoError)
        return kMemError;
    if (CChroma::CreateInstance(m_pCChroma, m_iSampleRate, m_iNumOfChannels) != kNoError)
        return kMemError;
    return kNoError;
}

// Only the weighting is recognised; any other parameter is ignored and still returns kNoError. The
// value is not range-checked: 1 or more means bass alone, and 0 or less means chroma change alone.
int CDownbeat::SetParam(Parameters_t eParam, float fValue)
{
    if (eParam == kWeightingParam)
        m_fWeighting = fValue;
    return kNoError;
}

// Copies only the mark positions. The array grows when more marks arrive than it can hold and
// never shrinks. Zero marks leave the previous marks and state untouched.
int CDownbeat::SetOnsetMarks(const stBeatInfoEntry* psOnsetMarks, int iNumOfMarks)
{
    if (!psOnsetMarks || iNumOfMarks < 0)
        return kInvalidParam;
    if (iNumOfMarks == 0)
        return kNoError;
    if (iNumOfMarks > m_iOnsetCapacity)
    {
        int* piNew = new (std::nothrow) int[static_cast<size_t>(iNumOfMarks)];
        if (!piNew)
            return kMemError;
        delete[] m_piOnsetTimes;
        m_piOnsetTimes = piNew;
        m_iOnsetCapacity = iNumOfMarks;
    }
    m_iTotalNumOfOnsets = iNumOfMarks;
    for (int i = 0; i < iNumOfMarks; i++)
        m_piOnsetTimes[i] = psOnsetMarks[i].position;
    // The detector may place a mark slightly before its predecessor; every step below walks
    // the onsets as consecutive intervals, so they are put in order.
    std::sort(m_piOnsetTimes, m_piOnsetTimes + iNumOfMarks);

    // Runs after any reallocation, so the bass extractor always holds the current onset array and
    // writes into the bass function buffer.
    m_pCBassIntensity->SetPointers(m_piOnsetTimes, m_pfBassFunc);
    m_bOnsetsSet = true;
    return Reset();
}

// Does nothing before marks are set. A m_iProcessResult of -1 means the segment has not been
// processed yet.
int CDownbeat::Reset()
{
    if (!m_bOnsetsSet)
        return kNoError;
    m_bBoundsSet = false;
    m_bSegmentComplete = false;
    m_bResultsReady = false;
    m_iSegStartPos = 0;
    m_iSegLength = 0;
    m_iMinPeriod = 0;
    m_iMaxPeriod = 0;
    m_iSegLengthInTatums = 0;
    m_iStartOnsIdx = 0;
    m_iStopOnsIdx = 0;
    m_iCurrentReadPos = 0;
    m_iCurrentOnsetIdx = 0;
    m_iNextOnsetTime = -1;
    m_fTatumPeriod = 0;
    m_iProcessResult = -1;
    kxofSetZero(m_pfBassFunc, kMaxLength);
    kxofSetZero(m_pfChromaDiffFunc, kMaxLength);
    std::fill(m_afCurrentChroma, m_afCurrentChroma + kNumOfChromaBins, 0.F);
    std::fill(m_afPrevChroma, m_afPrevChroma + kNumOfChromaBins, 0.F);
    m_pCBassIntensity->Reset();
    m_pCChroma->Reset();
    return kNoError;
}

// A zero length is accepted but changes nothing, so earlier bounds stay in force.
int CDownbeat::SetAnalysisBounds(int iStartPos, int iLength)
{
    if (!m_bOnsetsSet)
        return kNotReady;
    if (iStartPos < 0 || iLength < 0)
        return kInvalidParam;
    if (iLength == 0)
        return kNoError;

    Reset();
    // the segment ends at the largest sample position at the latest
    iLength = static_cast<int>(std::min<long long>(iLength, 0x7fffffffLL - iStartPos));
    m_iSegStartPos = iStartPos;
    m_iSegLength = iLength;
    m_iCurrentReadPos = iStartPos;

    const int* piTimes = m_piOnsetTimes;
    const int iNumOfOnsets = m_iTotalNumOfOnsets;
    // The segment's onsets run from the first onset strictly after iStartPos to the last onset
    // before iStartPos + iLength. Example: with onsets 100, 200, 300 and 400, a start of 150 and a
    // length of 200, the start index is 1 (200), the loop stops at 3, and the stop index is 2
    // (300). When no onset falls inside, the stop index equals the start index.
    m_iStartOnsIdx = static_cast<int>(std::upper_bound(piTimes, piTimes + iNumOfOnsets, iStartPos) - piTimes);
    const int iEndPos = iStartPos + iLength;
    int iStop = m_iStartOnsIdx;
    while (iStop < iNumOfOnsets && piTimes[iStop] < iEndPos)
        iStop++;
    m_iStopOnsIdx = iStop > m_iStartOnsIdx ? iStop - 1 : iStop;

    // clang-format off
    kxoAssert(!(m_iStopOnsIdx - m_iStartOnsIdx >= (8192<<2)));
    // clang-format on
    m_iCurrentOnsetIdx = m_iStartOnsIdx;
    // The first boundary is the segment's second onset, or the segment end when the segment holds
    // a single onset.
    m_iNextOnsetTime = m_iCurrentOnsetIdx < m_iStopOnsIdx ? piTimes[m_iCurrentOnsetIdx + 1] : iEndPos;
    m_pCBassIntensity->InitSegment(iLength, iStartPos, m_iStartOnsIdx, m_iStopOnsIdx);
    m_bBoundsSet = true;
    // The tatum grid is set up at once because Analyse and Process depend on it. With fewer than
    // two onsets this returns kNotReady, even though the bounds stay set.
    return EstimateTatumPeriod();
}

// Builds a histogram of the intervals between consecutive segment onsets in 1 ms bins. It ignores
// intervals shorter than 10 ms or longer than 1000 s, takes the most common interval, and may
// replace it with a well-filled integer fraction of it. The result is then halved until it is no
// longer than 1/32 s.
int CDownbeat::EstimateTatumPeriod()
{
    if (!m_bBoundsSet || m_iStopOnsIdx - m_iStartOnsIdx < 1)
        return kNotReady;

    const double dSampleRate = m_iSampleRate;
    const int iMinIoi = static_cast<int>(dSampleRate * 0.01);
    const double dMaxIoi = dSampleRate * 1000.;
    int iLo = 0x7fffffff, iHi = 0, iIoiCount = 0;
    for (int i = m_iStartOnsIdx; i < m_iStopOnsIdx && i + 1 < m_iTotalNumOfOnsets; i++)
    {
        const int iIoi = m_piOnsetTimes[i + 1] - m_piOnsetTimes[i];
        if (iIoi < iMinIoi || iIoi > dMaxIoi)
            continue;
        iLo = std::min(iLo, iIoi);
        iHi = std::max(iHi, iIoi);
        iIoiCount++;
    }

    double dTatum = dSampleRate * kMaxTatumPeriod;
    if (iIoiCount > 0)
    {
        // Example at 44.1 kHz: lo 5512 and hi 22050 span 16538 samples, which is 375.01 ms; adding
        // 0.99 gives 376 bins.
        const int iNumOfBins = static_cast<int>((iHi - iLo) / (dSampleRate * 0.001) + 0.99);
        if (iNumOfBins == 0)
        {
            // Zero bins occur only when every kept interval has the same length, which then serves
            // directly as the tatum.
            dTatum = iHi < 2 ? dSampleRate * kMaxTatumPeriod : iHi;
        }
        else
        {
            const double dRange = iHi - iLo;
            // There are iNumOfBins + 1 counters because the longest interval maps to index
            // iNumOfBins.
            int* piHistogram = new (std::nothrow) int[static_cast<size_t>(iNumOfBins) + 1]();
            if (!piHistogram)
                return kMemError;
            for (int i = m_iStartOnsIdx; i < m_iStopOnsIdx && i + 1 < m_iTotalNumOfOnsets; i++)
            {
                const int iIoi = m_piOnsetTimes[i + 1] - m_piOnsetTimes[i];
                if (iIoi < iMinIoi || iIoi > dMaxIoi)
                    continue;
                piHistogram[static_cast<int>((iIoi - iLo) * static_cast<double>(iNumOfBins) / dRange)]++;
            }
            // On a tie, the shortest interval keeps the peak.
            int iPeakBin = 0;
            for (int b = 1; b <= iNumOfBins; b++)
                if (piHistogram[b] > piHistogram[iPeakBin])
                    iPeakBin = b;
            const int iPeakCount = piHistogram[iPeakBin];
            const double dPeakTatum = iPeakBin * dRange / iNumOfBins + iLo;
            dTatum = dPeakTatum;

            // A well-filled bin at an integer fraction of the peak interval is the finer grid
            // the peak is made of.
            for (int k = 2; k < kMaxTatumDivisor; k++)
            {
                // For each k from 2 to 16, the bin of the peak interval divided by k is checked,
                // and the search stops once that fraction falls below the shortest interval.
                // Within 2 bins of that bin, a bin counts when it holds at least a third of the
                // peak count and at least the count of the centre bin. The last such bin sets the
                // tatum, so larger k override smaller ones.
                const int iBinIdx = static_cast<int>(((dPeakTatum / k - iLo) * iNumOfBins / dRange) + 0.5);
                if (iBinIdx < 0)
                    break;
                kxoAssert(!(iBinIdx > iNumOfBins));
                int iReference = 0;
                for (int j = std::max(iBinIdx - 2, 0); j <= iBinIdx + 2; j++)
                {
                    const int iCount = j <= iNumOfBins ? piHistogram[j] : 0;
                    if (iCount >= iPeakCount / 3 && iCount >= iReference)
                    {
                        iReference = piHistogram[iBinIdx];
                        dTatum = j * dRange / iNumOfBins + iLo;
                    }
                }
            }
            delete[] piHistogram;
        }
    }

    // Example at 44.1 kHz: 22050 samples (0.5 s) halves to 11025, 5512.5, 2756.25 and finally
    // 1378.125, which no longer exceeds 1/32 s.
    while (dTatum > dSampleRate * kMaxTatumPeriod)
        dTatum *= 0.5;
    m_fTatumPeriod = static_cast<float>(dTatum);

    const double dSpan = m_piOnsetTimes[m_iStopOnsIdx] - m_piOnsetTimes[m_iStartOnsIdx];
    // The grid covers the first to the last segment onset plus one tatum. Example: a span of 44100
    // samples at a tatum of 1378.125 gives 32 + 1 = 33.
    m_iSegLengthInTatums = static_cast<int>(std::ceil(dSpan / m_fTatumPeriod)) + 1;
    // Example at a tatum of 1378.125 and 44.1 kHz: 0.75 s gives 24.5, truncated to 24, minus 1 is
    // 23. 4 s gives 128.5, truncated to 128, minus 1 is 127. Periodicity index 0 stands for lag
    // m_iMinPeriod.
    m_iMinPeriod = static_cast<int>(dSampleRate * kMinBarPeriod / m_fTatumPeriod + 0.5) - 1;
    m_iMaxPeriod = static_cast<int>(dSampleRate * kMaxBarPeriod / m_fTatumPeriod + 0.5) - 1;
    // clang-format off
    kxoAssert(!(m_iSegLengthInTatums > (8192<<2)));
    // clang-format on
    return kNoError;
}

// Each call's samples are taken to follow the previous call's, starting at the segment start.
// Input is ignored once the segment is complete or when it holds fewer than two onsets.
int CDownbeat::Analyse(float** ppfInput, int iNumOfSamples)
{
    if (!m_bBoundsSet)
        return kNotReady;
    if (m_iStopOnsIdx - m_iStartOnsIdx < 1 || m_bSegmentComplete)
        return kNoError;
    if (!ppfInput || iNumOfSamples < 0 || iNumOfSamples > kMaxLength)
        return kInvalidParam;
    for (int c = 0; c < m_iNumOfChannels; c++)
        if (!ppfInput[c])
            return kInvalidParam;
    if (iNumOfSamples == 0)
        return kNoError;

    const int iSegEnd = m_iSegStartPos + m_iSegLength; // SetAnalysisBounds keeps this in range
    // Example: with a segment of 1000 samples of which 900 are read, a call with 200 samples uses
    // only 100 and completes the segment.
    if ((m_iCurrentReadPos - m_iSegStartPos) + iNumOfSamples >= m_iSegLength)
    {
        iNumOfSamples = m_iSegLength - (m_iCurrentReadPos - m_iSegStartPos);
        m_bSegmentComplete = true;
    }

    // Sub-blocks end at onsets, so that every chroma vector covers exactly one interval.
    int iOffset = 0;
    int iError = kNoError;
    while (iOffset < iNumOfSamples)
    {
        // The last mark of all has no following interval to measure.
        if (m_iCurrentOnsetIdx >= m_iTotalNumOfOnsets - 1)
        {
            m_bSegmentComplete = true;
            break;
        }
        m_iNextOnsetTime =
            m_iCurrentOnsetIdx < m_iStopOnsIdx ? m_piOnsetTimes[m_iCurrentOnsetIdx + 1] : iSegEnd;
        kxoAssert(!(m_iCurrentReadPos > m_iNextOnsetTime));
        // Each sub-block ends at the next boundary at the latest, so both extractors see whole
        // intervals.
        const int iSubBlockSize = std::min(iNumOfSamples - iOffset, m_iNextOnsetTime - m_iCurrentReadPos);
        for (int c = 0; c < m_iNumOfChannels; c++)
            m_ppfSubBlock[c] = ppfInput[c] + iOffset;

        // The chroma path runs only for weightings below 1 and the bass path only for weightings
        // above 0; both run for values in between.
        if (m_fWeighting < 1.F && (iError = CalcCDF(m_ppfSubBlock, iSubBlockSize)) != kNoError)
            return iError;
        if (m_fWeighting > 0.F &&
            (iError = m_pCBassIntensity->FeedInBuffer(m_ppfSubBlock, iSubBlockSize)) != kNoError)
            return iError;

        const bool bReachedOnset = m_iCurrentReadPos + iSubBlockSize >= m_iNextOnsetTime;
        m_iCurrentReadPos += iSubBlockSize;
        iOffset += iSubBlockSize;
        if (bReachedOnset)
            m_iCurrentOnsetIdx++;
    }

    // The last onsets of the segment get their bass level from the audio fed so far when
    // the segment ends at the last onset of all.
    if (m_bSegmentComplete && m_fWeighting > 0.F)
        m_pCBassIntensity->FinishSegment();
    return kNoError;
}

// Feeds the chroma extractor only the audio at or after the current onset. When the block reaches
// the next boundary, the interval's chroma is finished and its RMS change from the previous
// interval is stored at the onset's index within the segment. Any remainder then starts the next
// stretch.
int CDownbeat::CalcCDF(float** ppfInput, int iNumOfSamples)
{
    const int iCurrentTime = m_piOnsetTimes[m_iCurrentOnsetIdx];
    const int iBlockStart = m_iCurrentReadPos;
    const int iBlockEnd = iBlockStart + iNumOfSamples;
    if (iBlockEnd <= iCurrentTime)
        return kNoError;

    auto analyse = [&](int iFrom, int iTo)
    {
        if (iTo <= iFrom)
            return static_cast<int>(kNoError);
        for (int c = 0; c < m_iNumOfChannels; c++)
            m_ppfChromaBlock[c] = ppfInput[c] + iFrom;
        return m_pCChroma->Analyze(m_ppfChromaBlock, iTo - iFrom);
    };

    const int iFrom = std::max(0, iCurrentTime - iBlockStart);
    // The interval is not finished yet, so the chroma keeps accumulating across calls.
    if (iBlockEnd < m_iNextOnsetTime)
        return analyse(iFrom, iNumOfSamples);

    const int iUpTo = m_iNextOnsetTime - iBlockStart;
    int iError = analyse(iFrom, iUpTo);
    if (iError != kNoError)
        return iError;
    // An interval in which no complete frame was formed yields 12 zeros, and its samples carry
    // over to the next interval.
    m_pCChroma->GetResults(m_afCurrentChroma);

    const int iIdx = m_iCurrentOnsetIdx - m_iStartOnsIdx;
    kxoAssert(!(m_iCurrentOnsetIdx - m_iStartOnsIdx < 0));
    // clang-format off
    kxoAssert(!(m_iCurrentOnsetIdx - m_iStartOnsIdx >= (8192<<2)));
    // clang-format on
    m_pfChromaDiffFunc[iIdx] = m_iCurrentOnsetIdx > m_iStartOnsIdx
                                   ? ChromaDifference(m_afPrevChroma, m_afCurrentChroma, kChromaDiffRms)
                                   : 0.F;
    std::copy(m_afCurrentChroma, m_afCurrentChroma + kNumOfChromaBins, m_afPrevChroma);
    return analyse(iUpTo, iNumOfSamples);
}

// RMS of the bin-wise difference. Example: vectors that differ by 1 in 3 bins give sqrt(3 / 12) =
// 0.5. Any other metric gives 0.
float CDownbeat::ChromaDifference(const float* pfChromaA, const float* pfChromaB,
                                  dbChromaDiffMetrics_t eMetric)
{
    if (eMetric != kChromaDiffRms)
        return 0.F;
    float fSum = 0;
    for (int c = 0; c < kNumOfChromaBins; c++)
        fSum += (pfChromaB[c] - pfChromaA[c]) * (pfChromaB[c] - pfChromaA[c]);
    return std::sqrt(fSum / kNumOfChromaBins);
}

// Turns a function with one value per onset of the segment into one value per tatum. Tent
// form (mode 0): each onset becomes a tent of its value, falling to 0 halfway to its
// neighbours. Linear form: straight lines between consecutive onset values. The last onset
// of the segment counts 0 (its interval is not complete). The result is normalised to a
// maximum of 1 and replaces the first T values of pfFunction.
void CDownbeat::MapToTatumTime(float* pfFunction, int iMode)
{
    // clang-format off
    kxoAssert(!(m_iSegLengthInTatums > (8192<<2)));
    kxoAssert(!(m_iSegLengthInTatums < 0));
    // clang-format on
    const int T = m_iSegLengthInTatums;
    // m_pfCombinedFunc serves as scratch here, so mapping must finish before CombinePeriodicities
    // fills that buffer.
    float* pfOut = m_pfCombinedFunc;
    const int iFirstTime = m_piOnsetTimes[m_iStartOnsIdx];

    int k = 0;
    int iPrevTatum = 0;
    float fPrevValue = 0;
    for (int i = m_iStartOnsIdx; i <= m_iStopOnsIdx; i++)
    {
        // Each onset goes to its rounded tatum, capped at T - 1.
        const int iTatum = std::min(
            static_cast<int>(static_cast<double>(m_piOnsetTimes[i] - iFirstTime) / m_fTatumPeriod + 0.5),
            T - 1);
        const float fValue = i == m_iStopOnsIdx ? 0.F : pfFunction[i - m_iStartOnsIdx];

        if (i > m_iStartOnsIdx && iTatum == iPrevTatum)
        {
            // two onsets on one tatum: the stronger one stands
            pfOut[iTatum] = std::max(pfOut[iTatum], fValue);
            fPrevValue = std::max(fPrevValue, fValue);
            continue;
        }
        if (iMode != 0)
        {
            for (; k <= iTatum; k++)
                pfOut[k] = i == m_iStartOnsIdx
                               ? fValue
                               : fPrevValue + static_cast<float>(k - iPrevTatum) * (fValue - fPrevValue) /
                                                  static_cast<float>(iTatum - iPrevTatum);
        }
        else
        {
            // Tent example: value 1 at tatum 0 and value 0.5 at tatum 4. The fall writes 0.5 at
            // tatum 1 and 0 at tatum 2. The rise starts at 3 and writes 0 there and 0.5 at tatum
            // 4, so the result is 1, 0.5, 0, 0, 0.5. In linear form the same onsets give 1, 0.875,
            // 0.75, 0.625, 0.5.
            if (i > m_iStartOnsIdx)
            {
                const int iHalf = (iTatum - iPrevTatum) / 2;
                for (; k <= iPrevTatum + iHalf; k++)
                    pfOut[k] = (k - iPrevTatum) == 0 || fPrevValue == 0
                                   ? fPrevValue
                                   : fPrevValue - static_cast<float>(k - iPrevTatum) * fPrevValue /
                                                      static_cast<float>(iHalf);
            }
            const int iRiseStart = k;
            for (; k <= iTatum; k++)
                pfOut[k] = k == iTatum ? fValue
                                       : static_cast<float>(k - iRiseStart) * fValue /
                                             static_cast<float>(iTatum - iRiseStart);
        }
        iPrevTatum = iTatum;
        fPrevValue = fValue;
    }
    // Tatums after the last mapped onset are zero.
    for (; k < T; k++)
        pfOut[k] = 0;

    float fMax = 0;
    for (int t = 0; t < T; t++)
        fMax = std::max(fMax, pfOut[t]);
    if (fMax > 0)
        for (int t = 0; t < T; t++)
            pfOut[t] /= fMax;
    std::copy(pfOut, pfOut + T, pfFunction);
}

// For each lag p from m_iMinPeriod to m_iMaxPeriod, computes the mean of 1 - |f(t) - f(t + p)|
// over the T - p pairs, stored at p - m_iMinPeriod. Example: for f = 1, 0, 1, 0, lag 2 gives 1 and
// lag 1 gives 0. A lag of at least T gives 0.
int CDownbeat::MatrixPeriodicityFunc(const float* pfFunction, float* pfPeriodicity) const
{
    if (!pfFunction || !pfPeriodicity)
        return kInvalidParam;
    const int T = m_iSegLengthInTatums;
    for (int p = m_iMinPeriod; p <= m_iMaxPeriod; p++)
    {
        const int iNumOfPairs = T - p;
        float fSum = 0;
        for (int t = 0; t < iNumOfPairs; t++)
            fSum += 1.F - std::fabs(pfFunction[t] - pfFunction[t + p]);
        pfPeriodicity[p - m_iMinPeriod] = iNumOfPairs > 0 ? fSum / static_cast<float>(iNumOfPairs) : 0.F;
    }
    return kNoError;
}

// Turns values into standard scores and clips negatives to 0. With a standard deviation of 0, only
// the mean is removed, so a constant function becomes all zeros.
void CDownbeat::CleanPeriodicityFunc(float* pfFunction, int iLength)
{
    if (!pfFunction || iLength < 1)
        return;
    float fMean = 0, fStd = 0;
    kxofRealCalcMean(pfFunction, &fMean, iLength);
    kxofRealCalcStd(pfFunction, &fStd, iLength);
    for (int i = 0; i < iLength; i++)
    {
        float fValue = pfFunction[i] - fMean;
        if (fStd > 0)
            fValue /= fStd;
        pfFunction[i] = std::max(fValue, 0.F);
    }
}

// For each comb phase, sums the kernel responses at every comb tooth. It skips teeth within 2
// tatums of either end and zero teeth before the first nonzero tooth. The sum is scaled by (count
// + 1) times the kernel energy (2.25). The best phase's strongest tooth within the inner 80% of
// the segment is returned. The result is -1 when no phase scores above 0 or when that phase has no
// tooth there. fMeterConf is written in either case.
int CDownbeat::BestMeterMatch(const float* pfFunction, int iCombSpacing)
{
    if (!pfFunction || iCombSpacing < 1)
        return -1;

    // raised-cosine kernel of 5 tatums: 0.25, 0.75, 1, 0.75, 0.25
    float afKernel[kMeterKernelLength];
    float fKernelEnergy = 0;
    for (int i = 0; i < kMeterKernelLength; i++)
    {
        afKernel[i] = static_cast<float>((1. - std::cos(2. * kPi * (i + 1) / (kMeterKernelLength + 1))) / 2.);
        fKernelEnergy += afKernel[i] * afKernel[i];
    }

    const int T = m_iSegLengthInTatums;
    const int iInnerStart = static_cast<int>(T * 0.1);
    const int iInnerEnd = static_cast<int>(T * 0.9);
    float fBestScore = 0;
    int iBestPos = -1;
    for (int iPhase = 0; iPhase < iCombSpacing; iPhase++)
    {
        float fScore = 0, fLocalBest = 0;
        int iCount = 0, iPos = -1;
        for (int t = iPhase; t < T; t += iCombSpacing)
        {
            if (!(t > 2 && t < T - 2 && (pfFunction[t] != 0 || iCount > 0)))
                continue;
            float fResponse = 0;
            for (int i = 0; i < kMeterKernelLength; i++)
                fResponse += pfFunction[t - 2 + i] * afKernel[i];
            fScore += fResponse;
            if (fResponse > fLocalBest && iInnerStart < t && t < iInnerEnd)
            {
                fLocalBest = fResponse;
                iPos = t;
            }
            iCount++;
        }
        fScore = iCount < 1 ? 0.F : fScore / (static_cast<float>(iCount + 1) * fKernelEnergy);
        if (fScore > fBestScore)
        {
            fBestScore = fScore;
            iBestPos = iPos;
        }
    }
    m_sResult.fMeterConf = std::min(fBestScore, 1.F);
    return iBestPos;
}

int CDownbeat::Process()
{
    // Errors are cached as well, so a failed segment returns the same code until the next Reset.
    if (!m_bSegmentComplete || !m_bBoundsSet || m_iStopOnsIdx - m_iStartOnsIdx < 1)
        return kNotReady;
    // The functions are mapped onto the tatum grid in place: a segment is processed once.
    if (m_iProcessResult >= 0)
        return m_iProcessResult;
    m_iProcessResult = ProcessSegment();
    return m_iProcessResult;
}

int CDownbeat::ProcessSegment()
{
    // The number of candidate bar lags. At least 3 are needed for a local peak to exist.
    const int iPeriodFuncLen = m_iMaxPeriod + 1 - m_iMinPeriod;
    // clang-format off
    kxoAssert(!(iPeriodFuncLen >= (8192<<2)));
    // clang-format on
    if (iPeriodFuncLen < 3)
        return kNoDownbeatPhase;

    // The order matters: CombinePeriodicities fills m_pfCombinedFunc, and the enhancement, peak,
    // related-period and beat steps read it. CombineDownbeatFunction then overwrites it, so it
    // must come last.
    ComputePeriodicities(iPeriodFuncLen);
    const stPeriodPeak sStrongest = CombinePeriodicities(iPeriodFuncLen);
    const float fMinEnhanced = EnhanceByRelatedPeriods(iPeriodFuncLen);
    stPeriodPeak sBar = FindBarPeriodPeak(iPeriodFuncLen);
    const int iRelated = RelatedPeriodIndex(sBar.iIndex, iPeriodFuncLen);
    const int iBeatsPerBar = EstimateBeatsPerBar(sBar.iIndex, iRelated, fMinEnhanced, iPeriodFuncLen);
    // Without a local peak the strongest value stands in, at half its strength.
    if (sBar.fStrength <= 0)
        sBar = {sStrongest.iIndex, 0.5F * sStrongest.fStrength};
    const int iBarTatums = m_iMinPeriod + sBar.iIndex;
    // Example: index 10 with a minimum of 23 gives 33 tatums, and 33 × 1378.125 + 0.5 truncates to
    // 45478 samples.
    const int iPeriod = static_cast<int>(iBarTatums * m_fTatumPeriod + 0.5F);

    CombineDownbeatFunction(sBar.iIndex, iPeriodFuncLen);
    // The comb spacing is two bars.
    const int iPos = BestMeterMatch(m_pfCombinedFunc, 2 * iBarTatums);
    if (iPos < 0)
        return kNoDownbeatPhase;

    m_sResult.iPeriod = iPeriod;
    m_sResult.fPeriodConf = sBar.fStrength;
    // The tatum position is counted from the first segment onset.
    m_sResult.iDownbeatPos = m_piOnsetTimes[m_iStartOnsIdx] + static_cast<int>(iPos * m_fTatumPeriod + 0.5F);
    m_sResult.iBeatsPerBar = iBeatsPerBar;
    m_bResultsReady = true;
    return kNoError;
}

void CDownbeat::ComputePeriodicities(int iPeriodFuncLen)
{
    // A weighting of 1 uses the bass alone (0 the chroma change alone): the unused function is
    // neither mapped nor analysed.
    if (m_fWeighting >= 1.F)
        kxofSetZero(m_pfChromaPeriodicity, iPeriodFuncLen);
    else
    {
        MapToTatumTime(m_pfChromaDiffFunc);
        MatrixPeriodicityFunc(m_pfChromaDiffFunc, m_pfChromaPeriodicity);
    }
    if (m_fWeighting <= 0.F)
        kxofSetZero(m_pfBassPeriodicity, iPeriodFuncLen);
    else
    {
        MapToTatumTime(m_pfBassFunc);
        MatrixPeriodicityFunc(m_pfBassFunc, m_pfBassPeriodicity);
    }
}

// The strongest value starts at -1, so some index always wins, including index 0 when every value
// is 0.
CDownbeat::stPeriodPeak CDownbeat::CombinePeriodicities(int iPeriodFuncLen)
{
    const float fWeight = m_fWeighting;
    float* pfCombined = m_pfCombinedFunc;
    stPeriodPeak sStrongest{0, -1};
    for (int i = 0; i < iPeriodFuncLen; i++)
    {
        pfCombined[i] = fWeight * m_pfBassPeriodicity[i] + (1.F - fWeight) * m_pfChromaPeriodicity[i];
        if (pfCombined[i] > sStrongest.fStrength)
            sStrongest = {i, pfCombined[i]};
    }
    return sStrongest;
}

float CDownbeat::EnhanceByRelatedPeriods(int iPeriodFuncLen)
{
    // A bar period shows at its half and double as well: each candidate is enhanced by the
    // stronger of the two.
    const int iMinP = m_iMinPeriod;
    const int iLast = iPeriodFuncLen - 1;
    const float* pfCombined = m_pfCombinedFunc;
    float* pfEnhanced = m_pfEnhancedPeriodicity;
    float fMinEnhanced = 1e31F;
    for (int i = 0; i < iPeriodFuncLen; i++)
    {
        const int iPeriod = iMinP + i;
        // Example with a minimum lag of 23: for i = 0 the lag is 23, half gives round(-11.5) =
        // -12, which is out of range, and double gives 46 - 23 = 23. The value is therefore c[0] +
        // 0.5 × c[23] when index 23 exists. The returned minimum is used later by
        // EstimateBeatsPerBar.
        const int iHalf = static_cast<int>(std::round(iPeriod / 2. - iMinP));
        const int iDouble = static_cast<int>(2. * iPeriod + 0.5) - iMinP;
        float fRelated = 0;
        if (iHalf < 0)
            fRelated = iDouble <= iLast ? pfCombined[iDouble] : 0.F;
        else if (iDouble > iLast)
            fRelated = pfCombined[iHalf];
        else
            fRelated = std::max(pfCombined[iHalf], pfCombined[iDouble]);
        pfEnhanced[i] = pfCombined[i] + 0.5F * fRelated;
        fMinEnhanced = std::min(fMinEnhanced, pfEnhanced[i]);
    }
    return fMinEnhanced;
}

// Takes the largest interior value that is at least its two neighbours and above 0; on ties the
// first one stays. A strength of 0 means no peak was found.
CDownbeat::stPeriodPeak CDownbeat::FindBarPeriodPeak(int iPeriodFuncLen) const
{
    const float* pfEnhanced = m_pfEnhancedPeriodicity;
    stPeriodPeak sPeak{0, 0};
    for (int i = 1; i < iPeriodFuncLen - 1; i++)
        if (pfEnhanced[i] >= pfEnhanced[i - 1] && pfEnhanced[i] >= pfEnhanced[i + 1] &&
            pfEnhanced[i] > sPeak.fStrength)
            sPeak = {i, pfEnhanced[i]};
    return sPeak;
}

int CDownbeat::RelatedPeriodIndex(int iBarIndex, int iPeriodFuncLen) const
{
    // The double of the bar period, or its half where that is stronger or the double is out of
    // range.
    const int iMinP = m_iMinPeriod;
    const int iLast = iPeriodFuncLen - 1;
    // Example: bar index 10 with a minimum of 23 gives double = 43.5, truncated to 43, and half =
    // -6. Because half is not above 0, 43 is chosen when it is in range.
    const int iDouble = static_cast<int>(2. * (iMinP + iBarIndex) - iMinP + 0.5);
    const int iHalf = static_cast<int>((iMinP + iBarIndex) / 2. - iMinP + 0.5);
    int iRelated = iHalf;
    if (iDouble <= iLast)
    {
        iRelated = iDouble;
        if (iHalf > 0 && m_pfEnhancedPeriodicity[iDouble] < m_pfEnhancedPeriodicity[iHalf])
            iRelated = iHalf;
    }
    return std::clamp(iRelated, 0, iLast);
}

// For 2 to 8 beats, splits the span between the two indices into equal steps and tests each inner
// point for a peak against points half a step away. Each peak adds its enhanced value minus the
// minimum plus 1, which is always at least 1. The sum is divided by the beat count, ties keep
// fewer beats, and the result is 1 when nothing scores. Example: span 10 to 43 with 3 beats gives
// a step of 11, a width of 6 and a half-width of 3, tested at 21 and 32.
int CDownbeat::EstimateBeatsPerBar(int iBarIndex, int iRelatedIndex, float fMinEnhanced,
                                   int iPeriodFuncLen) const
{
    // Beats per bar: the subdivision of the span between the period and its related period
    // whose points fall on peaks of the periodicity.
    const int iLast = iPeriodFuncLen - 1;
    const float* pfCombined = m_pfCombinedFunc;
    const float* pfEnhanced = m_pfEnhancedPeriodicity;
    int iBeatsPerBar = 1;
    float fBestMeterScore = 0;
    const int iLo = std::min(iRelatedIndex, iBarIndex);
    const int iHi = std::max(iRelatedIndex, iBarIndex);
    for (int iBeats = kMinBeatsPerBar; iBeats <= kMaxBeatsPerBar; iBeats++)
    {
        const float fStep = static_cast<float>(iHi - iLo) / static_cast<float>(iBeats);
        const int iWidth = fStep / 2.F + 0.5F < 2.F ? 2 : static_cast<int>(fStep / 2.F + 0.5F);
        const int iHalfWidth = iWidth / 2;
        float fScore = 0;
        for (int j = 1; j < iBeats; j++)
        {
            const int q = static_cast<int>(static_cast<float>(iLo) + static_cast<float>(j) * fStep + 0.5F);
            if (q - iHalfWidth < 0 || q + iHalfWidth > iLast)
                continue;
            const bool bEnhancedPeak =
                pfEnhanced[q] > pfEnhanced[q - iHalfWidth] && pfEnhanced[q] > pfEnhanced[q + iHalfWidth];
            const bool bCombinedPeak =
                pfCombined[q] > pfCombined[q - iHalfWidth] && pfCombined[q] > pfCombined[q + iHalfWidth];
            if (bEnhancedPeak || bCombinedPeak)
                fScore += pfEnhanced[q] - fMinEnhanced + 1.F;
        }
        fScore /= static_cast<float>(iBeats);
        if (fScore > fBestMeterScore)
        {
            fBestMeterScore = fScore;
            iBeatsPerBar = iBeats;
        }
    }
    return iBeatsPerBar;
}

void CDownbeat::CombineDownbeatFunction(int iBarIndex, int iPeriodFuncLen)
{
    // The two functions are weighted as their periodicities were, unless neither shows the bar
    // period after cleaning; then equally.
    CleanPeriodicityFunc(m_pfChromaPeriodicity, iPeriodFuncLen);
    CleanPeriodicityFunc(m_pfBassPeriodicity, iPeriodFuncLen);
    float fChromaWeight = 0.5F, fBassWeight = 0.5F;
    // Cleaning has already run, so index iBarIndex is read as a standard score clipped at 0.
    if (m_pfChromaPeriodicity[iBarIndex] + m_pfBassPeriodicity[iBarIndex] > 0)
    {
        fChromaWeight = 1.F - m_fWeighting;
        fBassWeight = m_fWeighting;
    }
    // clang-format off
    kxoAssert(!(m_iSegLengthInTatums > (8192<<2)));
    // clang-format on
    // The combined periodicity is no longer needed: its buffer takes the downbeat function.
    float* pfDownbeat = m_pfCombinedFunc;
    for (int t = 0; t < m_iSegLengthInTatums; t++)
        pfDownbeat[t] = fChromaWeight * m_pfChromaDiffFunc[t] + fBassWeight * m_pfBassFunc[t];
}

// Results exist only after a successful Process.
int CDownbeat::GetResults(stDownbeatResult* psResult) const
{
    if (!m_bResultsReady)
        return kNotReady;
    if (!psResult)
        return kInvalidParam;
    *psResult = m_sResult;
    return kNoError;
}
