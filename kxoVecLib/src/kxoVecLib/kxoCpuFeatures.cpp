/*
 * Reports at run time whether a vector unit is present: SSE2 on x86 with GCC or Clang, ASIMD on
 * Linux AArch64 through the auxiliary vector, and failure on every other target. AVX support is
 * checked once and then cached.
 */
#include "kxoVecLib/kxoCpuFeatures.h"

#if defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

kxoCpuQueryResult_t kxoQueryCpuFeatures()
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") ? kxoCpuQueryVectorUnit : kxoCpuQueryNoVectorUnit;
#elif defined(__aarch64__) && defined(__linux__)
    return (getauxval(AT_HWCAP) & HWCAP_ASIMD) ? kxoCpuQueryVectorUnit : kxoCpuQueryNoVectorUnit;
#else
    return kxoCpuQueryFailed;
#endif
}

bool kxoCpuHasAvx()
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    // The lambda runs only on the first call through static initialisation, and later calls just
    // read the stored flag.
    static const bool s_bHasAvx = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return s_bHasAvx;
#else
    return false;
#endif
}
