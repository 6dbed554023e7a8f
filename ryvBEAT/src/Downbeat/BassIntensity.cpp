#include "Downbeat/BassIntensity.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Downbeat/Downbeat.h"
#include "Downbeat/Downmix.h"
#include "kxoVecLib/RingBuffer.h"
#include "kxoVecLib/kxoVecLib.h"
#include "qParamEQ/ParametricEq.h"

namespace
{
// Q of a second-order Butterworth section.
constexpr float kButterworthQ = 0.70710677F;
// Below this sum of squares the window counts as silent (running-sum rounding residue).
constexpr double kSilenceSum = 1e-35;
} // namespace

int CBassIntensity::CreateInstance(CBassIntensity*& pCBassIntensity, int iSampleRate, int iNumOfChannels,
                                   float fCutOffFreq, float fWindowLengthInS)
{
    pCBassIntensity = nullptr;
    const double dWindowLength = static_cast<double>(iSampleRate) * fWindowLengthInS + 0.5;
    if (iSampleRate < 1 || iNumOfChannels < 1 || !(fCutOffFreq >= 10.F && fCutOffFreq <= 20000.F) ||
        !(dWindowLength >= 1. && dWindowLength < kWorkBufferLength))
        return CDownbeat::kInvalidParam;

    CBassIntensity* pCNew =
        new (std::nothrow) CBassIntensity(iSampleRate, iNumOfChannels, static_cast<int>(dWindowLength));
    if (!pCNew)
        return CDownbeat::kMemError;
    if (pCNew->Init(fCutOffFreq) != 0)
    {
        delete pCNew;
        return CDownbeat::kMemError;
    }
    pCBassIntensity = pCNew;
    return CDownbeat::kNoError;
}

int CBassIntensity::DestroyInstance(CBassIntensity*& pCBassIntensity)
{
    if (!pCBassIntensity)
        return CDownbeat::kInvalidParam;
    delete pCBassIntensity;
    pCBassIntensity = nullptr;
    return CDownbeat::kNoError;
}

CBassIntensity::CBassIntensity(int iSampleRate, int iNumOfChannels, int iWindowLength)
    : m_iSampleRate(iSampleRate), m_iNumOfChannels(iNumOfChannels), m_iWindowLength(iWindowLength)
{
    kxoVecLibDispatcher();
}

CBassIntensity::~CBassIntensity()
{
    kxofFree(m_pfWorkBuffer);
    if (m_pCEq)
    {
        CParametricEqIf* pCEq = m_pCEq;
        CParametricEqIf::DestroyInstance(pCEq);
    }
    if (m_pCRingBuffer)
        CRingBuffer<float>::DestroyInstance(m_pCRingBuffer);
}

int CBassIntensity::Init(float fCutOffFreq)
{
    m_pfWorkBuffer = kxofMalloc(kWorkBufferLength);
    if (!m_pfWorkBuffer)
        return CDownbeat::kMemError;
    CParametricEqIf* pCEq = nullptr;
    if (CParametricEqIf::CreateInstance(pCEq, static_cast<float>(m_iSampleRate), 1) != 0)
        return CDownbeat::kMemError;
    // The factory's filter is this one; its per-sample form lets the window slide as it filters.
    m_pCEq = static_cast<qParamEQ::CParametricEq*>(pCEq);
    if (m_pCEq->SetType(CParametricEqIf::kLowPass) != 0 ||
        m_pCEq->SetParam(CParametricEqIf::kParamFrequency, fCutOffFreq) != 0 ||
        m_pCEq->SetParam(CParametricEqIf::kParamQ, kButterworthQ) != 0)
        return CDownbeat::kInvalidParam;
    // The window plus the sample entering it must fit, so that nothing still needed is
    // overwritten.
    if (CRingBuffer<float>::CreateInstance(m_pCRingBuffer, static_cast<unsigned int>(m_iWindowLength + 2)) !=
        0)
        return CDownbeat::kMemError;
    return Reset();
}

int CBassIntensity::SetPointers(int* piOnsetTimes, float* pfOutput)
{
    if (!piOnsetTimes || !pfOutput)
        return CDownbeat::kInvalidParam;
    m_piOnsetsPtr = piOnsetTimes;
    m_pfOutput = pfOutput;
    return CDownbeat::kNoError;
}

int CBassIntensity::InitSegment(int iSegLength, int iSegStartPos, int iFirstOnsetIdx, int iLastOnsetIdx)
{
    if (iSegLength < 0 || iSegStartPos < 0 || iFirstOnsetIdx < 0)
        return CDownbeat::kInvalidParam;
    Reset();
    m_iSegLength = iSegLength;
    m_iSegStartPos = iSegStartPos;
    m_iFirstOnsIdxInSeg = iFirstOnsetIdx;
    m_iLastOnsIdxInSeg = iLastOnsetIdx;
    m_iNextIdxToFill = iFirstOnsetIdx;
    return CDownbeat::kNoError;
}

int CBassIntensity::Reset()
{
    m_iCurrentReadPos = 0;
    m_dSumOfSquares = 0;
    m_bPrimed = false;
    m_bFinished = false;
    m_iOnsetPosOffset = 0;
    m_iNextIdxToFill = m_iFirstOnsIdxInSeg;
    m_iNumOfSamplesFed = 0;
    kxofSetZero(m_pfWorkBuffer, kWorkBufferLength);
    m_pCRingBuffer->Reset();
    m_pCEq->Reset();
    return CDownbeat::kNoError;
}

int CBassIntensity::FeedInBuffer(float** ppfInput, int iNumOfSamples)
{
    if (!ppfInput || iNumOfSamples < 0)
        return CDownbeat::kInvalidParam;
    for (int c = 0; c < m_iNumOfChannels; c++)
        if (!ppfInput[c])
            return CDownbeat::kInvalidParam;
    if (!m_piOnsetsPtr || !m_pfOutput)
        return CDownbeat::kNotReady;
    if (m_bFinished)
        return CDownbeat::kNoError;

    iNumOfSamples = std::min(iNumOfSamples, m_iSegLength - m_iNumOfSamplesFed);
    const int iMaxChunk = static_cast<int>(m_pCRingBuffer->GetSize()) - m_iWindowLength - 2;
    int iDone = 0;
    while (iDone < iNumOfSamples)
    {
        const int iChunk = std::min(iNumOfSamples - iDone, iMaxChunk);
        // A single channel is its own mixdown: the equaliser reads it where it is.
        const float* pfSource = ppfInput[0] + iDone;
        if (m_iNumOfChannels > 1)
        {
            dbDownmix(m_pfWorkBuffer, ppfInput, m_iNumOfChannels, iDone, iChunk);
            pfSource = m_pfWorkBuffer;
        }
        if (SlidesWithEachSample())
            FilterAndSlide(pfSource, iChunk);
        else
        {
            float* pfFiltered = m_pfWorkBuffer;
            m_pCEq->ProcessChannel(pfSource, iChunk, 0,
                                   [pfFiltered](int i, float fY) { pfFiltered[i] = fY; });
            m_pCRingBuffer->PutPostInc(m_pfWorkBuffer, iChunk);
            m_iNumOfSamplesFed += iChunk;
        }
        Advance(false);
        iDone += iChunk;
    }

    if (m_iNumOfSamplesFed >= m_iSegLength)
        return FinishSegment();
    return CDownbeat::kNoError;
}

// In the steady state the window centre trails the newest sample by the part of the window ahead
// of it, so every filtered sample can move the window one step as soon as it is made.
bool CBassIntensity::SlidesWithEachSample() const
{
    const int iHalf = m_iWindowLength / 2;
    const int iAhead = m_iWindowLength - iHalf;
    return m_bPrimed && m_iNextIdxToFill <= m_iLastOnsIdxInSeg &&
           m_iCurrentReadPos == m_iNumOfSamplesFed - iAhead && m_iCurrentReadPos >= iHalf;
}

// Filters the chunk and slides the window inside the filter's loop: the same steps, in the same
// order and with the same sums, as filtering the chunk and then calling Advance.
void CBassIntensity::FilterAndSlide(const float* pfSource, int iNumOfSamples)
{
    // The chunk's filtered samples go to the work buffer (pfSource may be that buffer: each
    // sample is read before its output is written) and into the ring after the loop, so the
    // loop itself keeps no ring position. A chunk is shorter than the window, so the sample
    // leaving the window for chunk sample i is still in the ring, i - W behind its write position.
    kxoAssert(!(iNumOfSamples >= m_iWindowLength));
    const CRingBuffer<float>& rRing = *m_pCRingBuffer;
    float* pfFiltered = m_pfWorkBuffer;
    const int iWindowLength = m_iWindowLength;
    double dSum = m_dSumOfSquares;
    int iCentre = m_iCurrentReadPos;
    bool bSliding = true;
    int iNextDue = m_piOnsetsPtr[m_iNextIdxToFill] - m_iSegStartPos;
    m_pCEq->ProcessChannel(pfSource, iNumOfSamples, 0,
                           [&](int i, float fY)
                           {
                               pfFiltered[i] = fY;
                               if (!bSliding)
                                   return;
                               const double dLeaving = rRing.GetOffW(i - iWindowLength);
                               const double dEntering = fY;
                               dSum += dEntering * dEntering - dLeaving * dLeaving;
                               iCentre++;
                               if (iNextDue > iCentre)
                                   return;
                               m_dSumOfSquares = dSum;
                               m_iCurrentReadPos = iCentre;
                               WriteDueOnsets();
                               bSliding = m_iNextIdxToFill <= m_iLastOnsIdxInSeg;
                               if (bSliding)
                                   iNextDue = m_piOnsetsPtr[m_iNextIdxToFill] - m_iSegStartPos;
                           });
    m_pCRingBuffer->PutPostInc(pfFiltered, iNumOfSamples);
    m_iNumOfSamplesFed += iNumOfSamples;
    m_dSumOfSquares = dSum;
    m_iCurrentReadPos = iCentre;
}

int CBassIntensity::FinishSegment()
{
    if (!m_bFinished && m_iNumOfSamplesFed > 0 && m_pfOutput)
        Advance(true);
    m_bFinished = true;
    return CDownbeat::kNoError;
}

float CBassIntensity::SampleAt(int i, int iEnd) const
{
    while (i < 0 || i >= iEnd)
        i = (i < 0) ? -i - 1 : 2 * iEnd - 1 - i;
    return m_pCRingBuffer->GetOffW(i - m_iNumOfSamplesFed);
}

double CBassIntensity::GetLevel() const
{
    if (m_dSumOfSquares <= kSilenceSum)
        return 0.;
    return std::sqrt(std::fabs(m_dSumOfSquares / m_iWindowLength));
}

void CBassIntensity::WriteDueOnsets()
{
    if (m_piOnsetsPtr[m_iNextIdxToFill] - m_iSegStartPos > m_iCurrentReadPos)
        return;
    const float fLevel = static_cast<float>(GetLevel());
    while (m_iNextIdxToFill <= m_iLastOnsIdxInSeg &&
           m_piOnsetsPtr[m_iNextIdxToFill] - m_iSegStartPos <= m_iCurrentReadPos)
    {
        // clang-format off
        kxoAssert(!(m_iNextIdxToFill - m_iFirstOnsIdxInSeg >= (8192<<2)));
        // clang-format on
        m_pfOutput[m_iNextIdxToFill - m_iFirstOnsIdxInSeg] = fLevel;
        m_iNextIdxToFill++;
    }
}

// The window of centre c covers [c - W/2, c - W/2 + W). Before the segment start and after its
// end the signal is mirrored (sample -1 is sample 0, sample end is sample end - 1).
void CBassIntensity::Advance(bool bAtEnd)
{
    const int iHalf = m_iWindowLength / 2;
    const int iAhead = m_iWindowLength - iHalf;
    const int iEnd = bAtEnd ? m_iNumOfSamplesFed : m_iSegLength;

    if (!m_bPrimed)
    {
        if (!bAtEnd && m_iNumOfSamplesFed < iAhead)
            return;
        double dSum = 0;
        for (int i = -iHalf; i < iAhead; i++)
        {
            const double dValue = SampleAt(i, iEnd);
            dSum += dValue * dValue;
        }
        m_dSumOfSquares = dSum;
        m_iOnsetPosOffset = iAhead;
        m_iCurrentReadPos = 0;
        m_bPrimed = true;
        if (m_iNextIdxToFill <= m_iLastOnsIdxInSeg)
            WriteDueOnsets();
    }

    // Slide step by step up to the next onset (or as far as the samples allow); the level is
    // only needed at the onsets.
    double dSum = m_dSumOfSquares;
    int iCentre = m_iCurrentReadPos;
    const int iLastCentre = bAtEnd ? iEnd - 1 : std::min(iEnd - 1, m_iNumOfSamplesFed - iAhead);
    while (iCentre < iLastCentre && m_iNextIdxToFill <= m_iLastOnsIdxInSeg)
    {
        const int iNextDue = std::max(m_piOnsetsPtr[m_iNextIdxToFill] - m_iSegStartPos, iCentre + 1);
        const int iTarget = std::min(iNextDue, iLastCentre);
        while (iCentre < iTarget)
        {
            if (iCentre - iHalf >= 0 && iCentre + iAhead < iEnd)
            {
                // neither end of the window is mirrored: read the ring directly
                const int iPlainEnd = std::min(iTarget, iEnd - iAhead);
                const int iOffset = -m_iNumOfSamplesFed;
                for (; iCentre < iPlainEnd; iCentre++)
                {
                    const double dLeaving = m_pCRingBuffer->GetOffW(iCentre - iHalf + iOffset);
                    const double dEntering = m_pCRingBuffer->GetOffW(iCentre + iAhead + iOffset);
                    dSum += dEntering * dEntering - dLeaving * dLeaving;
                }
                continue;
            }
            const double dLeaving = SampleAt(iCentre - iHalf, iEnd);
            const double dEntering = SampleAt(iCentre + iAhead, iEnd);
            dSum += dEntering * dEntering - dLeaving * dLeaving;
            iCentre++;
        }
        m_dSumOfSquares = dSum;
        m_iCurrentReadPos = iCentre;
        WriteDueOnsets();
    }
    m_dSumOfSquares = dSum;
    m_iCurrentReadPos = iCentre;
}
