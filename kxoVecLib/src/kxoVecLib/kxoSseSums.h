#pragma once

// The four-lane sum the accelerated reductions share: whatever sums in lanes and ends here
// rounds exactly as they do.

#if defined(__SSE2__)
#include <emmintrin.h>
#define KXO_HAVE_SSE_SUMS 1

inline float kxoHorizontalSum(__m128 v4Sum)
{
    alignas(16) float afLanes[4];
    _mm_store_ps(afLanes, v4Sum);
    return (afLanes[0] + afLanes[1]) + (afLanes[2] + afLanes[3]);
}
#else
#define KXO_HAVE_SSE_SUMS 0
#endif
