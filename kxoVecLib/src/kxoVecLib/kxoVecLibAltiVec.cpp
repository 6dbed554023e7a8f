// Accelerated variant of the vector operations: 4-wide SSE where it pays, with a scalar tail
// for lengths that are not a multiple of 4. Element-wise results equal the portable ones
// exactly (SSE add, multiply, divide and square root are correctly rounded); reductions
// (mean, deviation, dot product) sum in four lanes and so differ by float rounding only.

#include <cmath>
#include <cstring>

#include "kxoVecLib/kxoAvxKernels.h"
#include "kxoVecLib/kxoCpuFeatures.h"
#include "kxoVecLib/kxoSpectrumBins.h"
#include "kxoVecLib/kxoSseSums.h"
#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLib/kxoVecLibConstants.h"
#include "kxoVecLib/kxoVecLibVariants.h"
#include "kxoVecLib/kxofFFTAltiVec.h"
#include "kxoVecLib/kxofFFTFactory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
// KXO_HAVE_SSE picks at compile time between the 4-wide loops and the plain ones. Each 4-wide loop
// below leaves its index where the blocks stopped, and a scalar loop or helper carries on from
// that index, so the same functions give full results without SSE2.
#define KXO_HAVE_SSE 1
#else
#define KXO_HAVE_SSE 0
#endif

namespace
{
#if KXO_HAVE_SSE
// Every reduction in this file reduces its four lane sums through this one function, so all of
// them combine the lanes in the same way.
inline float horizontalSum(__m128 v4Sum)
{
    return kxoHorizontalSum(v4Sum);
}

// Sum of pfSrc[i] over the multiple-of-4 part of the length; returns the number of items done.
inline int sumBlocks(const float* pfSrc, int iLength, float* pfSum)
{
    // Lane j collects the elements whose index is j modulo 4. Example: iLength 10 sums elements
    // 0..7 in lanes and returns 8, and the caller then adds elements 8 and 9 one by one.
    __m128 v4Sum = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= iLength; i += 4)
        v4Sum = _mm_add_ps(v4Sum, _mm_loadu_ps(&pfSrc[i]));
    *pfSum = horizontalSum(v4Sum);
    // The count is the largest multiple of 4 not above iLength. It is 0 when iLength < 4, and
    // *pfSum is then 0.
    return i;
}

// floor() for 4 floats with SSE2 only; values of magnitude 2^23 and above are already whole.
inline __m128 floor4(__m128 v4X)
{
    // From magnitude 2^23 on, a float has no fraction bits left. Beyond the int range,
    // _mm_cvttps_epi32 cannot convert at all, so these lanes skip the truncation and are returned
    // unchanged.
    const __m128 v4Big = _mm_set1_ps(8388608.F);
    const __m128 v4AbsMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 v4IsBig = _mm_cmpge_ps(_mm_and_ps(v4X, v4AbsMask), v4Big);
    // Truncation goes toward zero, so -1.5 becomes -1. The next line sees -1 > -1.5 and subtracts
    // 1, giving -2, while 1.5 becomes 1 and stays.
    __m128 v4Trunc = _mm_cvtepi32_ps(_mm_cvttps_epi32(v4X));
    // truncation rounds negative non-integers up: step down by one there
    v4Trunc = _mm_sub_ps(v4Trunc, _mm_and_ps(_mm_cmpgt_ps(v4Trunc, v4X), _mm_set1_ps(1.F)));
    // Per lane, this returns the input where it was big and the corrected truncation otherwise.
    return _mm_or_ps(_mm_and_ps(v4IsBig, v4X), _mm_andnot_ps(v4IsBig, v4Trunc));
}

// A bitwise blend: lanes whose mask is all ones take v4IfTrue, and all-zero lanes take v4IfFalse.
// The _mm_cmp*_ps masks used here hold exactly those two patterns.
inline __m128 select4(__m128 v4Mask, __m128 v4IfTrue, __m128 v4IfFalse)
{
    return _mm_or_ps(_mm_and_ps(v4Mask, v4IfTrue), _mm_andnot_ps(v4Mask, v4IfFalse));
}
#endif

// Values strictly below (bBelow) or above the threshold become fValue.
template <bool bBelow>
void replaceBeyondThreshold(float* pfSrcDest, float fThreshold, float fValue, int iLength)
{
    // Both loops share i, so the scalar loop starts where the 4-wide one stopped. Without SSE it
    // covers the whole array.
    int i = 0;
#if KXO_HAVE_SSE
    const __m128 v4Thresh = _mm_set1_ps(fThreshold), v4Value = _mm_set1_ps(fValue);
    for (; i + 4 <= iLength; i += 4)
    {
        const __m128 v4X = _mm_loadu_ps(&pfSrcDest[i]);
        // A NaN compares false both ways, so it is never replaced, and values equal to the
        // threshold are kept as well.
        const __m128 v4Beyond = bBelow ? _mm_cmplt_ps(v4X, v4Thresh) : _mm_cmpgt_ps(v4X, v4Thresh);
        _mm_storeu_ps(&pfSrcDest[i], select4(v4Beyond, v4Value, v4X));
    }
#endif
    for (; i < iLength; i++)
    {
        // The comparison is the same strict one as in the vector loop, so the result does not
        // depend on where the tail begins.
        const bool bBeyond = bBelow ? (pfSrcDest[i] < fThreshold) : (pfSrcDest[i] > fThreshold);
        pfSrcDest[i] = bBeyond ? fValue : pfSrcDest[i];
    }
}
} // namespace

// Asserts a positive count and asks for 16-byte alignment. The loops in this file load and store
// unaligned, so they work on buffers of any alignment.
float* kxofMalloc_AltiVec(int iNumOfFloats)
{
    kxoAssert(!(iNumOfFloats <= 0));
    return kxoAllocator::malloc<float>(iNumOfFloats, kxoAlloc::kAlign16);
}

void kxofFree_AltiVec(float*& pfBuffer)
{
    // Frees through the portable function, which ignores null and resets the caller's pointer to
    // null.
    kxofFree_Gen(pfBuffer);
}

void kxofSetZero_AltiVec(float* pfBuffer, int iLength)
{
    kxoAssert(!(pfBuffer == 0));
    kxoAssert(!((iLength < 0)));
    // Zero length writes nothing. All-zero bytes are the float +0.0 in IEEE 754, so the buffer
    // ends up as the portable loop leaves it.
    if (iLength > 0)
        std::memset(pfBuffer, 0, sizeof(float) * iLength);
}

void kxofRealCalcMean_AltiVec(float* pfSrc, float* pfResult, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfResult == 0));
    kxoAssert(!((iLengthAsPowOf4 <= 0)));
    float fSum = 0.F;
    int i = 0;
#if KXO_HAVE_SSE
    i = sumBlocks(pfSrc, iLengthAsPowOf4, &fSum);
#endif
    // The tail is added to the already combined lane sum in index order, and the total is divided
    // by the length.
    for (; i < iLengthAsPowOf4; i++)
        fSum += pfSrc[i];
    *pfResult = fSum / iLengthAsPowOf4;
}

namespace
{
#if KXO_HAVE_SSE
// kxofRealCalcMean_AltiVec for iNumOfFrames (at most 8) frames at once: the same four-lane sums,
// the same pairing of the lanes, the same scalar tail, each frame in its own accumulator.
template <int iNumOfFrames>
void calcMeansSideBySide(const float* pfSrc, int iHop, int iLength, float* pfMeans)
{
    // One accumulator per frame keeps the adds of different frames independent of each other.
    __m128 av4Sum[iNumOfFrames];
    for (int f = 0; f < iNumOfFrames; f++)
        av4Sum[f] = _mm_setzero_ps();
    int i = 0;
    // Each step loads the same four offsets of every frame. Frame f starts iHop floats after frame
    // f-1, so frames overlap when iHop < iLength.
    for (; i + 4 <= iLength; i += 4)
    {
        for (int f = 0; f < iNumOfFrames; f++)
            av4Sum[f] = _mm_add_ps(av4Sum[f], _mm_loadu_ps(&pfSrc[f * iHop + i]));
    }
    for (int f = 0; f < iNumOfFrames; f++)
    {
        // Per frame, the lanes are combined, the tail is added in index order and the sum is
        // divided. These are the operations of kxofRealCalcMean_AltiVec in its order, so each mean
        // equals that call on the frame.
        float fSum = horizontalSum(av4Sum[f]);
        for (int j = i; j < iLength; j++)
            fSum += pfSrc[f * iHop + j];
        pfMeans[f] = fSum / iLength;
    }
}
#endif
} // namespace

// Writes the mean of the iLength floats from pfSrc + f * iHop into pfMeans[f] for each frame f. A
// frame count of zero or below writes nothing.
void kxoRealCalcMeansOfFrames(const float* pfSrc, int iHop, int iNumOfFrames, int iLength, float* pfMeans)
{
    kxoAssert(!(pfSrc == 0 || pfMeans == 0));
    kxoAssert(!((iLength <= 0)));
    int f = 0;
#if KXO_HAVE_SSE
    // Only where the table holds this variant's mean, whose arithmetic is reproduced above.
    if (kxofRealCalcMean == kxofRealCalcMean_AltiVec)
    {
        // Eight sums side by side keep both adders busy; four leave them waiting on each sum.
        for (; f + 8 <= iNumOfFrames; f += 8)
            calcMeansSideBySide<8>(pfSrc + f * iHop, iHop, iLength, pfMeans + f);
        // Example: 15 frames go as one group of 8, one of 4 and one of 2, and the last frame goes
        // through the table call below.
        for (; f + 4 <= iNumOfFrames; f += 4)
            calcMeansSideBySide<4>(pfSrc + f * iHop, iHop, iLength, pfMeans + f);
        for (; f + 2 <= iNumOfFrames; f += 2)
            calcMeansSideBySide<2>(pfSrc + f * iHop, iHop, iLength, pfMeans + f);
    }
#endif
    // This handles the frames the groups left over, and every frame when the table holds another
    // variant's mean.
    for (; f < iNumOfFrames; f++)
        kxofRealCalcMean(const_cast<float*>(pfSrc + f * iHop), &pfMeans[f], iLength);
}

// Means of iNumOfRanges ranges, where range r is piLength[r] floats from pfSrc + piStart[r].
// Ranges may lie anywhere and may overlap.
void kxoRealCalcMeansOfRanges(const float* pfSrc, const int* piStart, const int* piLength, int iNumOfRanges,
                              float* pfMeans)
{
    kxoAssert(!(pfSrc == 0 || piStart == 0 || piLength == 0 || pfMeans == 0));
    if (iNumOfRanges < 1)
        return;
#if KXO_HAVE_SSE
    // Only where the table holds this variant's mean, whose arithmetic is reproduced here.
    if (kxofRealCalcMean == kxofRealCalcMean_AltiVec)
    {
        // Finishes one range as kxofRealCalcMean_AltiVec does: combine the lanes, add the tail
        // from index i, divide by the length.
        const auto finish = [](const float* pfRange, int iLength, int i, __m128 v4Sum)
        {
            float fSum = horizontalSum(v4Sum);
            for (; i < iLength; i++)
                fSum += pfRange[i];
            return fSum / iLength;
        };
        // Range 0 is not summed on its own. Its 4-float blocks ride along with the block loops of
        // the other ranges, one block per step, so each step holds two independent adds.
        const float* pfFirst = pfSrc + piStart[0];
        const int iFirstLength = piLength[0];
        kxoAssert(!((iFirstLength <= 0)));
        __m128 v4First = _mm_setzero_ps();
        int iFirst = 0;
        // Example with lengths 10, 4, 8: range 1's single step carries range 0's block 0..3. Range
        // 2's first step carries block 4..7, and its second finds no whole block left. finish then
        // adds range 0's elements 8 and 9.
        for (int r = 1; r < iNumOfRanges; r++)
        {
            const float* pfRange = pfSrc + piStart[r];
            const int iLength = piLength[r];
            kxoAssert(!((iLength <= 0)));
            __m128 v4Sum = _mm_setzero_ps();
            int i = 0;
            for (; i + 4 <= iLength; i += 4)
            {
                // The guard stops range 0 at its last whole block. Its accumulator still gets its
                // blocks in index order, so its mean matches the one-range result.
                if (iFirst + 4 <= iFirstLength)
                {
                    v4First = _mm_add_ps(v4First, _mm_loadu_ps(&pfFirst[iFirst]));
                    iFirst += 4;
                }
                v4Sum = _mm_add_ps(v4Sum, _mm_loadu_ps(&pfRange[i]));
            }
            pfMeans[r] = finish(pfRange, iLength, i, v4Sum);
        }
        // Adds the blocks of range 0 that the other ranges did not carry. With a single range,
        // this loop does all of them.
        for (; iFirst + 4 <= iFirstLength; iFirst += 4)
            v4First = _mm_add_ps(v4First, _mm_loadu_ps(&pfFirst[iFirst]));
        pfMeans[0] = finish(pfFirst, iFirstLength, iFirst, v4First);
        return;
    }
#endif
    // Without SSE, or with another variant in the table, each range gets one table call.
    for (int r = 0; r < iNumOfRanges; r++)
        kxofRealCalcMean(const_cast<float*>(pfSrc + piStart[r]), &pfMeans[r], piLength[r]);
}

// Sample standard deviation: the square root of the summed squared deviations from the mean,
// divided by n - 1. The mean comes from this variant's own function, not from the table.
void kxofRealCalcStd_AltiVec(float* pfSrc, float* pfResult, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfResult == 0));
    kxoAssert(!((iLengthAsPowOf4 <= 0)));
    float fMean = 0.F;
    kxofRealCalcMean_AltiVec(pfSrc, &fMean, iLengthAsPowOf4);
    float fSum = 0.F;
    int i = 0;
#if KXO_HAVE_SSE
    // The mean is broadcast once. Each lane then sums (x - mean)^2 over its share of the blocks.
    const __m128 v4Mean = _mm_set1_ps(fMean);
    __m128 v4Sum = _mm_setzero_ps();
    for (; i + 4 <= iLengthAsPowOf4; i += 4)
    {
        const __m128 v4Dev = _mm_sub_ps(_mm_loadu_ps(&pfSrc[i]), v4Mean);
        v4Sum = _mm_add_ps(v4Sum, _mm_mul_ps(v4Dev, v4Dev));
    }
    fSum = horizontalSum(v4Sum);
#endif
    // The tail continues from the combined lane sum with the same subtract, square and add.
    for (; i < iLengthAsPowOf4; i++)
        fSum += (pfSrc[i] - fMean) * (pfSrc[i] - fMean);
    // A single value divides 0 by 0 and yields NaN: there is no sample deviation of one value.
    *pfResult = std::sqrt(fSum / (iLengthAsPowOf4 - 1));
}

void kxofRealFindMax_AltiVec(float* pfSrc, float* pfMax, int* piIdx, int iLengthAsPowOf4)
{
    // The last index of equal maxima wins and NaNs never do, which a lane-wise maximum cannot
    // tell without a second pass: the scalar search is the fast one here.
    kxofRealFindMax_Gen(pfSrc, pfMax, piIdx, iLengthAsPowOf4);
}

void kxofRealMaxVec_AltiVec(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0 || pfSrc == 0));
    kxoAssert(!((iLengthAsPowOf4 < 0)));
    int i = 0;
#if KXO_HAVE_SSE
    // _mm_max_ps(a, b) = a > b ? a : b keeps pfSrcDest whenever a NaN is involved, as the loop does.
    for (; i + 4 <= iLengthAsPowOf4; i += 4)
        _mm_storeu_ps(&pfSrcDest[i], _mm_max_ps(_mm_loadu_ps(&pfSrc[i]), _mm_loadu_ps(&pfSrcDest[i])));
#endif
    // pfSrc replaces pfSrcDest only where it is strictly greater, the same rule as the vector
    // loop.
    for (; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] = (pfSrcDest[i] < pfSrc[i]) ? pfSrc[i] : pfSrcDest[i];
}

#if KXO_HAVE_SSE
// Both macros declare i in the enclosing scope, so each can appear at most once per function.
// SSEOP gets the destination first, which keeps the order pfSrcDest - pfSrc and pfSrcDest / pfSrc.
// SCALAROP is a compound assignment such as +=.
#define KXO_BINARY_LOOP(DEST, SRC, LEN, SSEOP, SCALAROP)                                                     \
    int i = 0;                                                                                               \
    for (; i + 4 <= (LEN); i += 4)                                                                           \
        _mm_storeu_ps(&(DEST)[i], SSEOP(_mm_loadu_ps(&(DEST)[i]), _mm_loadu_ps(&(SRC)[i])));                 \
    for (; i < (LEN); i++)                                                                                   \
        (DEST)[i] SCALAROP(SRC)[i];
// VALUE is expanded twice, in the broadcast and in the tail, so it must have no side effects.
// Every caller here passes a parameter.
#define KXO_SCALAR_LOOP(DEST, VALUE, LEN, SSEOP, SCALAROP)                                                   \
    const __m128 v4Value = _mm_set1_ps(VALUE);                                                               \
    int i = 0;                                                                                               \
    for (; i + 4 <= (LEN); i += 4)                                                                           \
        _mm_storeu_ps(&(DEST)[i], SSEOP(_mm_loadu_ps(&(DEST)[i]), v4Value));                                 \
    for (; i < (LEN); i++)                                                                                   \
        (DEST)[i] SCALAROP(VALUE);
#else
// Without SSE the same names expand to the plain loop, and SSEOP goes unused.
#define KXO_BINARY_LOOP(DEST, SRC, LEN, SSEOP, SCALAROP)                                                     \
    for (int i = 0; i < (LEN); i++)                                                                          \
        (DEST)[i] SCALAROP(SRC)[i];
#define KXO_SCALAR_LOOP(DEST, VALUE, LEN, SSEOP, SCALAROP)                                                   \
    for (int i = 0; i < (LEN); i++)                                                                          \
        (DEST)[i] SCALAROP(VALUE);
#endif

void kxofRealAdd_I_AltiVec(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfSrcDest == 0));
    // There is no length check here: a negative length runs neither loop.
    KXO_BINARY_LOOP(pfSrcDest, pfSrc, iLengthAsPowOf4, _mm_add_ps, +=)
}

void kxofRealAddC_I_AltiVec(float* pfSrcDest, float fValue, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    kxoAssert(!(iLengthAsPowOf4 < 0));
    KXO_SCALAR_LOOP(pfSrcDest, fValue, iLengthAsPowOf4, _mm_add_ps, +=)
}

void kxofRealSub_I_AltiVec(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfSrcDest == 0));
    KXO_BINARY_LOOP(pfSrcDest, pfSrc, iLengthAsPowOf4, _mm_sub_ps, -=)
}

void kxofRealMul_I_AltiVec(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfSrcDest == 0));
    KXO_BINARY_LOOP(pfSrcDest, pfSrc, iLengthAsPowOf4, _mm_mul_ps, *=)
}

void kxofRealMulC_I_AltiVec(float* pfSrcDest, float fValue, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    KXO_SCALAR_LOOP(pfSrcDest, fValue, iLengthAsPowOf4, _mm_mul_ps, *=)
}

// Element-wise quotient, with no check on the denominators. A zero denominator gives infinity or
// NaN by IEEE rules in both loops.
void kxofRealDiv_I_AltiVec(float* pfNomSrcDest, float* pfDenomSrc, int iLengthAsPowOf4)
{
    kxoAssert(!(pfDenomSrc == 0 || pfNomSrcDest == 0));
    // The check's text is reported verbatim.
    // clang-format off
    kxoAssert(!((iLengthAsPowOf4 < 0) || (iLengthAsPowOf4%4 != 0)));
    // clang-format on
    KXO_BINARY_LOOP(pfNomSrcDest, pfDenomSrc, iLengthAsPowOf4, _mm_div_ps, /=)
}

// _mm_mul_ps and _mm_add_ps are separate steps, so each product is rounded before it is added.
void kxofRealMac_I_AltiVec(float* pfSrcDest, float* pfSrc1, float* pfSrc2, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc1 == 0 || pfSrc2 == 0 || pfSrcDest == 0));
    // The check's text is reported verbatim.
    // clang-format off
    kxoAssert(!((iLengthAsPowOf4 < 0) || (iLengthAsPowOf4%4 != 0)));
    // clang-format on
    int i = 0;
#if KXO_HAVE_SSE
    for (; i + 4 <= iLengthAsPowOf4; i += 4)
    {
        const __m128 v4Prod = _mm_mul_ps(_mm_loadu_ps(&pfSrc1[i]), _mm_loadu_ps(&pfSrc2[i]));
        _mm_storeu_ps(&pfSrcDest[i], _mm_add_ps(_mm_loadu_ps(&pfSrcDest[i]), v4Prod));
    }
#endif
    for (; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] += pfSrc1[i] * pfSrc2[i];
}

void kxofRealAbs_I_AltiVec(float* pfSrcDest, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    // The check's text is reported verbatim.
    // clang-format off
    kxoAssert(!((iLengthAsPowOf4 < 0) || (iLengthAsPowOf4%4 != 0)));
    // clang-format on
    int i = 0;
#if KXO_HAVE_SSE
    // Clearing bit 31 matches fabs: -0 becomes +0 and a NaN keeps its payload, so both loops
    // agree.
    const __m128 v4AbsMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (; i + 4 <= iLengthAsPowOf4; i += 4)
        _mm_storeu_ps(&pfSrcDest[i], _mm_and_ps(_mm_loadu_ps(&pfSrcDest[i]), v4AbsMask));
#endif
    for (; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] = std::fabs(pfSrcDest[i]);
}

// Forwarded to the portable std::exp loop.
void kxofRealExp_I_AltiVec(float* pfSrcDest, int iLengthAsPowOf4)
{
    kxofRealExp_I_Gen(pfSrcDest, iLengthAsPowOf4);
}

// After the checks, the work is done by vsqrt_I_MAC_AltiVec, which has no checks of its own.
void kxofRealSqrt_I_AltiVec(float* pfSrcDest, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    // The check's text is reported verbatim.
    // clang-format off
    kxoAssert(!((iLengthAsPowOf4 < 0) || (iLengthAsPowOf4%4 != 0)));
    // clang-format on
    vsqrt_I_MAC_AltiVec(pfSrcDest, iLengthAsPowOf4);
}

// Forwarded: values below fThreshold become fReplacement before std::log.
void kxofRealLn_I_AltiVec(float* pfSrcDest, float fThreshold, float fReplacement, int iLengthAsPowOf4)
{
    kxofRealLn_I_Gen(pfSrcDest, fThreshold, fReplacement, iLengthAsPowOf4);
}

// Strictly below, through the shared template instantiated with true.
void kxofRealLThresh_I_AltiVec(float* pfSrcDest, float fThreshold, float fValue, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    kxoAssert(!(iLengthAsPowOf4 < 0));
    replaceBeyondThreshold<true>(pfSrcDest, fThreshold, fValue, iLengthAsPowOf4);
}

// Strictly above, through the shared template instantiated with false.
void kxofRealHThresh_I_AltiVec(float* pfSrcDest, float fThreshold, float fValue, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    kxoAssert(!(iLengthAsPowOf4 < 0));
    replaceBeyondThreshold<false>(pfSrcDest, fThreshold, fValue, iLengthAsPowOf4);
}

// Products are summed in four lanes, by index modulo 4, and the tail is added to the combined sum.
// Length 0 gives 0.
void kxofRealDotProduct_AltiVec(float* pfSrc1, float* pfSrc2, float* pfResult, int iLengthAsPowOf4)
{
    kxoAssert(!((pfSrc1 == 0) || (pfSrc2 == 0) || (pfResult == 0)));
    kxoAssert(!(iLengthAsPowOf4 < 0));
    float fSum = 0.F;
    int i = 0;
#if KXO_HAVE_SSE
    __m128 v4Sum = _mm_setzero_ps();
    for (; i + 4 <= iLengthAsPowOf4; i += 4)
        v4Sum = _mm_add_ps(v4Sum, _mm_mul_ps(_mm_loadu_ps(&pfSrc1[i]), _mm_loadu_ps(&pfSrc2[i])));
    fSum = horizontalSum(v4Sum);
#endif
    for (; i < iLengthAsPowOf4; i++)
        fSum += pfSrc1[i] * pfSrc2[i];
    *pfResult = fSum;
}

void kxofCompMergeReIm_AltiVec(float* pfDest, float* pfReal, float* pfImag, int iComplexLengthAsPowOf4)
{
    // Two block copies: nothing for SIMD to add.
    kxofCompMergeReIm_Gen(pfDest, pfReal, pfImag, iComplexLengthAsPowOf4);
}

// Forwarded, since the split is two block moves as well.
void kxofCompSplitReIm_AltiVec(float* pfReal, float* pfImag, float* pfSrc, int iComplexLengthAsPowOf4)
{
    kxofCompSplitReIm_Gen(pfReal, pfImag, pfSrc, iComplexLengthAsPowOf4);
}

// The spectrum for N/2 = iRealLengthAsPowOf4 fills 2 · N/2 floats. Complex addition is
// element-wise in this layout, so the whole buffer is added as one real array.
void kxofCompAdd_I_AltiVec(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4)
{
    kxofRealAdd_I_AltiVec(pfSrcDest, pfSrc, 2 * iRealLengthAsPowOf4);
}

// Bins 1 .. N/2-1 of the spectrum layout: real parts at k, imaginary parts at N/2 + k, so four
// consecutive bins are two contiguous 4-float groups. Bins 0 and N/2 are real and done apart.

void kxofCompMul_I_AltiVec(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4)
{
    kxoAssert(!((pfSrcDest == 0) || (pfSrc == 0)));
    kxoAssert(!((iRealLengthAsPowOf4 < 0)));
    // iHalf is N/2. Real parts sit at 0..iHalf, and the imaginary part of bin k sits at iHalf + k.
    const int iHalf = iRealLengthAsPowOf4;
    if (iHalf < 1)
        return;
    // Bins 0 and N/2 go first, through the shared helper for the real bins.
    kxoMulRealBins(pfSrcDest, pfSrc, iHalf);
    int k = 1;
#if KXO_HAVE_SSE
    float* pfAr = pfSrcDest;
    float* pfAi = &pfSrcDest[iHalf];
    const float* pfBr = pfSrc;
    const float* pfBi = &pfSrc[iHalf];
    // Example with iHalf 8: one block does bins 1..4, k stops at 5, and the helper finishes bins
    // 5..7.
    for (; k + 4 <= iHalf; k += 4)
    {
        const __m128 v4Ar = _mm_loadu_ps(&pfAr[k]), v4Ai = _mm_loadu_ps(&pfAi[k]);
        const __m128 v4Br = _mm_loadu_ps(&pfBr[k]), v4Bi = _mm_loadu_ps(&pfBi[k]);
        // All four inputs are loaded before either store, so the imaginary result on the next line
        // still uses the real part from before this store.
        _mm_storeu_ps(&pfAr[k], _mm_sub_ps(_mm_mul_ps(v4Ar, v4Br), _mm_mul_ps(v4Ai, v4Bi)));
        _mm_storeu_ps(&pfAi[k], _mm_add_ps(_mm_mul_ps(v4Ar, v4Bi), _mm_mul_ps(v4Ai, v4Br)));
    }
#endif
    // The helper gets the first bin still to do and the end. Without SSE, k is 1 and the helper
    // does every complex bin.
    kxoMulComplexBins(pfSrcDest, pfSrc, iHalf, k, iHalf);
}

void kxofCompDiv_I_AltiVec(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4)
{
    kxoAssert(!((pfSrcDest == 0) || (pfSrc == 0)));
    kxoAssert(!((iRealLengthAsPowOf4 < 0)));
    const int iHalf = iRealLengthAsPowOf4;
    if (iHalf < 1)
        return;
    // Bins 0 and N/2 go first, through the shared helper for the real bins.
    kxoDivRealBins(pfSrcDest, pfSrc, iHalf);
    int k = 1;
#if KXO_HAVE_SSE
    float* pfAr = pfSrcDest;
    float* pfAi = &pfSrcDest[iHalf];
    const float* pfBr = pfSrc;
    const float* pfBi = &pfSrc[iHalf];
    for (; k + 4 <= iHalf; k += 4)
    {
        const __m128 v4Ar = _mm_loadu_ps(&pfAr[k]), v4Ai = _mm_loadu_ps(&pfAi[k]);
        const __m128 v4Br = _mm_loadu_ps(&pfBr[k]), v4Bi = _mm_loadu_ps(&pfBi[k]);
        // (a + bi) / (c + di) = ((ac + bd) + (bc - ad)i) / (c² + d²). The denominator is formed
        // once per block and shared by both parts. A zero divisor with a finite dividend gives 0/0
        // = NaN.
        const __m128 v4Denom = _mm_add_ps(_mm_mul_ps(v4Br, v4Br), _mm_mul_ps(v4Bi, v4Bi));
        _mm_storeu_ps(&pfAr[k],
                      _mm_div_ps(_mm_add_ps(_mm_mul_ps(v4Ar, v4Br), _mm_mul_ps(v4Ai, v4Bi)), v4Denom));
        _mm_storeu_ps(&pfAi[k],
                      _mm_div_ps(_mm_sub_ps(_mm_mul_ps(v4Ai, v4Br), _mm_mul_ps(v4Ar, v4Bi)), v4Denom));
    }
#endif
    // Finishes the bins from k that the blocks left.
    kxoDivComplexBins(pfSrcDest, pfSrc, iHalf, k, iHalf);
}

void kxofCompPhase_AltiVec(float* pfDest, float* pfSrc, int iRealLengthAsPowOf4)
{
    // The portable arc tangent, so that both variants give identical phases; a vectorised
    // approximation would trade that for speed.
    kxofCompPhase_Gen(pfDest, pfSrc, iRealLengthAsPowOf4);
}

// Adds the complex product of pfSrc1 and pfSrc2 to pfSrcDest bin by bin. The product is formed in
// full before it is added.
void kxofCompMac_I_AltiVec(float* pfSrcDest, float* pfSrc1, float* pfSrc2, int iRealLengthAsPowOf4)
{
    kxoAssert(!((pfSrcDest == 0) || (pfSrc1 == 0) || (pfSrc2 == 0)));
    kxoAssert(!((iRealLengthAsPowOf4 < 0)));
    const int iHalf = iRealLengthAsPowOf4;
    if (iHalf < 1)
        return;
    // Bins 0 and N/2 go through the helper for the real bins. The rest go in blocks from bin 1,
    // and the helper's tail finishes from k.
    kxoMacRealBins(pfSrcDest, pfSrc1, pfSrc2, iHalf);
    int k = 1;
#if KXO_HAVE_SSE
    float* pfDr = pfSrcDest;
    float* pfDi = &pfSrcDest[iHalf];
    const float* pfAr = pfSrc1;
    const float* pfAi = &pfSrc1[iHalf];
    const float* pfBr = pfSrc2;
    const float* pfBi = &pfSrc2[iHalf];
    for (; k + 4 <= iHalf; k += 4)
    {
        const __m128 v4Ar = _mm_loadu_ps(&pfAr[k]), v4Ai = _mm_loadu_ps(&pfAi[k]);
        const __m128 v4Br = _mm_loadu_ps(&pfBr[k]), v4Bi = _mm_loadu_ps(&pfBi[k]);
        const __m128 v4Re = _mm_sub_ps(_mm_mul_ps(v4Ar, v4Br), _mm_mul_ps(v4Ai, v4Bi));
        const __m128 v4Im = _mm_add_ps(_mm_mul_ps(v4Ar, v4Bi), _mm_mul_ps(v4Ai, v4Br));
        _mm_storeu_ps(&pfDr[k], _mm_add_ps(_mm_loadu_ps(&pfDr[k]), v4Re));
        _mm_storeu_ps(&pfDi[k], _mm_add_ps(_mm_loadu_ps(&pfDi[k]), v4Im));
    }
#endif
    kxoMacComplexBins(pfSrcDest, pfSrc1, pfSrc2, iHalf, k, iHalf);
}

// Writes iHalf magnitudes, for bins 0..iHalf-1: |re| for bin 0 and sqrt(re² + im²) for the others.
void kxofCompAbs_AltiVec(float* pfDest, float* pfSrc1, int iRealLengthAsPowOf4)
{
    kxoAssert(!(pfSrc1 == 0 || pfDest == 0));
    kxoAssert(!((iRealLengthAsPowOf4 < 0)));
    const int iHalf = iRealLengthAsPowOf4;
    if (iHalf < 1)
        return;
    const float* pfRe = pfSrc1;
    const float* pfIm = &pfSrc1[iHalf];
    // pfDest may alias the real half of pfSrc1: bin k only reads positions k and iHalf + k (the
    // AVX loop reads each group of 8 before it writes it).
    pfDest[0] = std::fabs(pfRe[0]);
    // Up to three stages run in turn, each from where the last stopped. First the AVX routine from
    // bin 1 when the CPU reports AVX, whose return is taken as the first bin it left. Then the
    // 4-wide SSE loop, then the scalar loop.
    int k = kxoCpuHasAvx() ? kxoAvxSplitMagnitudes(pfDest, pfRe, pfIm, 1, iHalf) : 1;
#if KXO_HAVE_SSE
    for (; k + 4 <= iHalf; k += 4)
    {
        const __m128 v4Re = _mm_loadu_ps(&pfRe[k]), v4Im = _mm_loadu_ps(&pfIm[k]);
        // Both inputs of a block are loaded before its store, so a pfDest over the real half stays
        // correct.
        _mm_storeu_ps(&pfDest[k], _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(v4Re, v4Re), _mm_mul_ps(v4Im, v4Im))));
    }
#endif
    for (; k < iHalf; k++)
        pfDest[k] = std::sqrt(pfRe[k] * pfRe[k] + pfIm[k] * pfIm[k]);
}

void kxofCompConj_I_AltiVec(float* pfSrcDest, int iComplexLength)
{
    kxoAssert(!(pfSrcDest == 0));
    // Only the imaginary parts change sign, and they start at iComplexLength / 2 + 1. Example with
    // N = 16: the block does 9..12 and the scalar loop does 13..15.
    int i = iComplexLength / 2 + 1;
#if KXO_HAVE_SSE
    // XOR with the sign bit is exact negation, -0 and NaN included, and matches unary minus in the
    // tail.
    const __m128 v4SignMask = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
    for (; i + 4 <= iComplexLength; i += 4)
        _mm_storeu_ps(&pfSrcDest[i], _mm_xor_ps(_mm_loadu_ps(&pfSrcDest[i]), v4SignMask));
#endif
    for (; i < iComplexLength; i++)
        pfSrcDest[i] = -pfSrcDest[i];
}

// Wraps each phase into (-π, π] up to rounding. x = 0 gives floor(-0.5) = -1, so -2π + π + π = 0.
// x = -π gives floor(-0) = -0, so 0 + π = π.
void kxofPrincArg_AltiVec(float* pfDest, float* pfSrc, int iRealLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfDest == 0));
    kxoAssert(!((iRealLengthAsPowOf4 < 0)));
    int i = 0;
#if KXO_HAVE_SSE
    const __m128 v4Pi = _mm_set1_ps(kxoPi), v4TwoPi = _mm_set1_ps(kxo2Pi);
    const __m128 v4MinusInvTwoPi = _mm_set1_ps(-kxoInv2Pi);
    for (; i + 4 <= iRealLengthAsPowOf4; i += 4)
    {
        const __m128 v4Shifted = _mm_add_ps(_mm_loadu_ps(&pfSrc[i]), v4Pi);
        // floor4 takes the place of std::floor, and the adds follow the scalar order: 2π · turns +
        // shifted, then + π.
        const __m128 v4Turns = floor4(_mm_mul_ps(v4Shifted, v4MinusInvTwoPi));
        _mm_storeu_ps(&pfDest[i], _mm_add_ps(_mm_add_ps(_mm_mul_ps(v4TwoPi, v4Turns), v4Shifted), v4Pi));
    }
#endif
    for (; i < iRealLengthAsPowOf4; i++)
    {
        const float fShifted = pfSrc[i] + kxoPi;
        pfDest[i] = kxo2Pi * std::floor(fShifted * -kxoInv2Pi) + fShifted + kxoPi;
    }
}

// No checks here: negative inputs become NaN, and a length of zero or below does nothing.
void vsqrt_I_MAC_AltiVec(float* pfSrcDest, int iLength)
{
    int i = 0;
#if KXO_HAVE_SSE
    for (; i + 4 <= iLength; i += 4)
        _mm_storeu_ps(&pfSrcDest[i], _mm_sqrt_ps(_mm_loadu_ps(&pfSrcDest[i])));
#endif
    for (; i < iLength; i++)
        pfSrcDest[i] = std::sqrt(pfSrcDest[i]);
}

// The factory builds the AltiVec FFT class into pFFT, and its return code is passed on as is.
int kxofFFTCreateInstance_AltiVec(CkxofFFT_If*& pFFT, int iBlockLength, int iZeroPaddingFactor,
                                  CkxofFFT_If::_Fft_Windows_ eWindow)
{
    return kxoFFTFactory::create<CkxofFFTAltiVec>(pFFT, iBlockLength, iZeroPaddingFactor, eWindow);
}

// Destroys through the same factory, with the matching class.
int kxofFFTDestroyInstance_AltiVec(CkxofFFT_If*& pFFT)
{
    return kxoFFTFactory::destroy<CkxofFFTAltiVec>(pFFT);
}
