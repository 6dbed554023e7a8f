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

// True when the processor and the operating system support 8-wide AVX float arithmetic. The
// library's AVX loops are element-wise (or keep the 4-lane order of their SSE forms), so they
// give bit-identical results; they are chosen at run time because the build targets plain x86-64.
bool kxoCpuHasAvx();
