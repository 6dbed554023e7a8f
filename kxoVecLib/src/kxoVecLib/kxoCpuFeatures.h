#pragma once

// Processor-feature query of the platform, used by the dispatcher to choose the square-root
// entry.
enum kxoCpuQueryResult_t
{
    kxoCpuQueryFailed, // no query on this platform
    kxoCpuQueryNoVectorUnit,
    kxoCpuQueryVectorUnit // 4-wide float SIMD (SSE2 on x86, Advanced SIMD on ARM)
};

kxoCpuQueryResult_t kxoQueryCpuFeatures();
