/*
 * Supplies the AVX kernels when building for x86 with GCC or Clang. Each kernel is compiled for
 * AVX through a per-function target attribute, so the rest of the program needs no AVX flags, but
 * a kernel may only run where kxoCpuHasAvx is true. On other targets the stubs return their
 * starting index, which means nothing was handled and the caller's own loop covers every item.
 */
#include "kxoVecLib/kxoAvxKernels.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KXO_AVX_TARGET __attribute__((target("avx")))
#define KXO_HAVE_AVX_KERNELS 1
#else
#define KXO_HAVE_AVX_KERNELS 0
#endif

#if KXO_HAVE_AVX_KERNELS
KXO_AVX_TARGET int kxoAvxWindowedCopy(float* pfDest, const float* pfSrc, const float* pfWindow, int iLength)
{
    int i = 0;
    // Stops at the last full group of 8: with iLength 21, i ends at 16 and the caller computes
    // items 16 to 20.
    for (; i + 8 <= iLength; i += 8)
        _mm256_storeu_ps(&pfDest[i],
                         _mm256_mul_ps(_mm256_loadu_ps(&pfSrc[i]), _mm256_loadu_ps(&pfWindow[i])));
    return i;
}

KXO_AVX_TARGET int kxoAvxCentredCopy(float* pfDest, const float* pfSrc, float fOffset, const float* pfWindow,
                                     int iLength)
{
    const __m256 v8Offset = _mm256_set1_ps(fOffset);
    int i = 0;
    // The window is tested once, outside the loop, rather than for every group.
    if (pfWindow)
    {
        for (; i + 8 <= iLength; i += 8)
            _mm256_storeu_ps(&pfDest[i], _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(&pfSrc[i]), v8Offset),
                                                       _mm256_loadu_ps(&pfWindow[i])));
    }
    else
    {
        for (; i + 8 <= iLength; i += 8)
            _mm256_storeu_ps(&pfDest[i], _mm256_sub_ps(_mm256_loadu_ps(&pfSrc[i]), v8Offset));
    }
    return i;
}

KXO_AVX_TARGET int kxoAvxInterleavedMagnitudes(float* pfMagnitude, const float* pfInterleaved, int iBegin,
                                               int iEnd)
{
    int k = iBegin;
    // Starts at iBegin, not at a multiple of 8: with iBegin 3 and iEnd 20, groups start at 3 and
    // 11 and the kernel returns 19.
    for (; k + 8 <= iEnd; k += 8)
    {
        const __m256 v8A = _mm256_loadu_ps(&pfInterleaved[2 * k]);     // bins k .. k+3
        const __m256 v8B = _mm256_loadu_ps(&pfInterleaved[2 * k + 8]); // bins k+4 .. k+7
        // Regroup the 128-bit halves so that the pairwise sums come out in bin order.
        const __m256 v8Lo = _mm256_permute2f128_ps(v8A, v8B, 0x20); // bins k, k+1, k+4, k+5
        const __m256 v8Hi = _mm256_permute2f128_ps(v8A, v8B, 0x31); // bins k+2, k+3, k+6, k+7
        // re * re + im * im: the same two products and one sum as the SSE and scalar forms.
        const __m256 v8Power = _mm256_hadd_ps(_mm256_mul_ps(v8Lo, v8Lo), _mm256_mul_ps(v8Hi, v8Hi));
        _mm256_storeu_ps(&pfMagnitude[k], _mm256_sqrt_ps(v8Power));
    }
    return k;
}

KXO_AVX_TARGET int kxoAvxSplitMagnitudes(float* pfMagnitude, const float* pfRe, const float* pfIm, int iBegin,
                                         int iEnd)
{
    int k = iBegin;
    for (; k + 8 <= iEnd; k += 8)
    {
        const __m256 v8Re = _mm256_loadu_ps(&pfRe[k]), v8Im = _mm256_loadu_ps(&pfIm[k]);
        _mm256_storeu_ps(&pfMagnitude[k],
                         _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(v8Re, v8Re), _mm256_mul_ps(v8Im, v8Im))));
    }
    return k;
}
#else
// Returning iBegin (or 0 for the copies) tells the caller that no item was handled.
int kxoAvxSplitMagnitudes(float*, const float*, const float*, int iBegin, int)
{
    return iBegin;
}
int kxoAvxWindowedCopy(float*, const float*, const float*, int)
{
    return 0;
}
int kxoAvxCentredCopy(float*, const float*, float, const float*, int)
{
    return 0;
}
int kxoAvxInterleavedMagnitudes(float*, const float*, int iBegin, int)
{
    return iBegin;
}
#endif
