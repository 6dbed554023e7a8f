/*
 * Computes the means of overlapping frames in one of two ways: each complete frame goes to
 * kxoRealCalcMeansOfFrames, or, when the accelerated mean is installed and hops fill whole lanes,
 * every open frame keeps four-lane running sums in a ring of 16 slots. TakeCompleteFrames adds
 * each new hop to every frame that contains it and emits a mean when a frame's last hop ends.
 * m_iSummed and m_iFirstSlot record how far it got, so the next call resumes there.
 */
#include "kxoVecLib/kxoFrameMeans.h"

#include <algorithm>

#include "kxoVecLib/kxoSseSums.h"
#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLib/kxoVecLibVariants.h"

namespace
{
#if KXO_HAVE_SSE_SUMS
// Adds the iLength (a multiple of 4) samples of pfSrc to the four-lane sums of K frames.
template <int K>
void addToSums(const float* pfSrc, int iLength, float* const* ppfSums)
{
    // The sums stay in registers for the whole loop, as K independent addition chains. Lane j
    // collects the samples at offsets j, j+4, and so on; pfSrc always starts at a multiple of 4
    // within the frame.
    __m128 av4Sum[K];
    for (int k = 0; k < K; k++)
        av4Sum[k] = _mm_load_ps(ppfSums[k]);
    for (int i = 0; i < iLength; i += 4)
    {
        const __m128 v4X = _mm_loadu_ps(&pfSrc[i]);
        for (int k = 0; k < K; k++)
            av4Sum[k] = _mm_add_ps(av4Sum[k], v4X);
    }
    for (int k = 0; k < K; k++)
        _mm_store_ps(ppfSums[k], av4Sum[k]);
}

void addToSums(const float* pfSrc, int iLength, float* const* ppfSums, int iNumOfSums)
{
    // Sums are handled eight at a time, then the 0 to 7 left over; with at most 16 open frames,
    // this loop runs at most twice.
    for (; iNumOfSums >= 8; iNumOfSums -= 8, ppfSums += 8)
        addToSums<8>(pfSrc, iLength, ppfSums);
    switch (iNumOfSums)
    {
    case 7:
        addToSums<7>(pfSrc, iLength, ppfSums);
        break;
    case 6:
        addToSums<6>(pfSrc, iLength, ppfSums);
        break;
    case 5:
        addToSums<5>(pfSrc, iLength, ppfSums);
        break;
    case 4:
        addToSums<4>(pfSrc, iLength, ppfSums);
        break;
    case 3:
        addToSums<3>(pfSrc, iLength, ppfSums);
        break;
    case 2:
        addToSums<2>(pfSrc, iLength, ppfSums);
        break;
    case 1:
        addToSums<1>(pfSrc, iLength, ppfSums);
        break;
    default:
        break;
    }
}
#endif
} // namespace

// A hop of 0 or less, or one that does not divide the frame length, gives 0 open frames, so Reset
// turns the running sums off.
CkxoFrameMeans::CkxoFrameMeans(int iFrameLength, int iHop)
    : m_iFrameLength(iFrameLength), m_iHop(iHop),
      m_iOpenFrames(iHop > 0 && iFrameLength % iHop == 0 ? iFrameLength / iHop : 0)
{
    Reset();
}

void CkxoFrameMeans::Reset()
{
    // The slots need no clearing, because each one is zeroed when its frame's first hop arrives.
    m_iSummed = 0;
    m_iFirstSlot = 0;
#if KXO_HAVE_SSE_SUMS
    // The running sums reproduce the accelerated mean's lanes; they need whole lanes in every
    // hop and frame.
    m_bRunning = kxofRealCalcMean == kxofRealCalcMean_AltiVec && m_iFrameLength > 0 && m_iHop % 4 == 0 &&
                 m_iOpenFrames >= 1 && m_iOpenFrames <= kMaxOpenFrames;
#else
    m_bRunning = false;
#endif
}

int CkxoFrameMeans::TakeFramesWhole(const float* pfFirst, int iNumOfSamples, float* pfMeans) const
{
    // For a frame of 8, a hop of 4 and 20 samples, (20 - 8) / 4 + 1 = 4 frames, starting at 0, 4,
    // 8 and 12.
    if (m_iFrameLength < 1 || m_iHop < 1 || iNumOfSamples < m_iFrameLength)
        return 0;
    const int iNumOfFrames = (iNumOfSamples - m_iFrameLength) / m_iHop + 1;
    kxoRealCalcMeansOfFrames(pfFirst, m_iHop, iNumOfFrames, m_iFrameLength, pfMeans);
    return iNumOfFrames;
}

int CkxoFrameMeans::TakeCompleteFrames(const float* pfFirst, int iNumOfSamples, float* pfMeans)
{
    if (!m_bRunning)
        return TakeFramesWhole(pfFirst, iNumOfSamples, pfMeans);
#if KXO_HAVE_SSE_SUMS
    // The 0 to 3 samples past iEnd are added by a later call, since m_iSummed stops at iEnd.
    const int iEnd = iNumOfSamples & ~3;
    int iPos = m_iSummed;
    int iNumOfTaken = 0;
    float* apfSums[kMaxOpenFrames];
    while (iPos < iEnd)
    {
        // Hop h holds samples of the frames h - open + 1 to h (those not taken yet: 0 and up).
        const int iHopIdx = iPos / m_iHop;
        const int iHopEnd = std::min((iHopIdx + 1) * m_iHop, iEnd);
        // A hop entered at its start opens the frame that starts there; a hop resumed part-way
        // keeps its partial sums.
        if (iPos == iHopIdx * m_iHop)
            std::fill_n(m_aafSums[(m_iFirstSlot + iHopIdx) % kMaxOpenFrames], 4, 0.F);
        const int iFirstFrame = std::max(0, iHopIdx - m_iOpenFrames + 1);
        for (int f = iFirstFrame; f <= iHopIdx; f++)
            apfSums[f - iFirstFrame] = m_aafSums[(m_iFirstSlot + f) % kMaxOpenFrames];
        addToSums(pfFirst + iPos, iHopEnd - iPos, apfSums, iHopIdx - iFirstFrame + 1);
        iPos = iHopEnd;
        // The end of hop h completes frame h - open + 1.
        if (iPos == (iHopIdx + 1) * m_iHop && iHopIdx - m_iOpenFrames + 1 >= 0)
        {
            // Frames complete in order, so the frame completed here is always iFirstFrame.
            __m128 v4Sum = _mm_load_ps(m_aafSums[(m_iFirstSlot + iFirstFrame) % kMaxOpenFrames]);
            pfMeans[iFirstFrame] = kxoHorizontalSum(v4Sum) / m_iFrameLength;
            iNumOfTaken = iFirstFrame + 1;
        }
    }
    // Frame 8, hop 4, 12 new samples, m_iSummed 0: hops 1 and 2 complete frames 0 and 1, so
    // m_iSummed = 12 - 2*4 = 4, the already-added hop 2.
    m_iSummed = iPos - iNumOfTaken * m_iHop;
    m_iFirstSlot = (m_iFirstSlot + iNumOfTaken) % kMaxOpenFrames;
    return iNumOfTaken;
#else
    return 0;
#endif
}
