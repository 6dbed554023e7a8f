#pragma once

// Samples that are not numbers of finite size (infinities, not-a-numbers) count as silence in
// every mixdown of the engines; the four-lane form decides exactly as the scalar one.

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>

inline __m128 ryvFiniteOrZero(__m128 v4Samples)
{
    // An exponent of all ones (infinity or not a number) makes the magnitude bits reach 0x7f800000.
    const __m128i v4Magnitude = _mm_and_si128(_mm_castps_si128(v4Samples), _mm_set1_epi32(0x7fffffff));
    const __m128i v4IsFinite = _mm_cmplt_epi32(v4Magnitude, _mm_set1_epi32(0x7f800000));
    return _mm_and_ps(v4Samples, _mm_castsi128_ps(v4IsFinite));
}
#endif

inline float ryvFiniteOrZero(float fSample)
{
    return std::isfinite(fSample) ? fSample : 0.F;
}
