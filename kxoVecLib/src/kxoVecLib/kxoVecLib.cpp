// Function table, dispatcher, version and processor-type queries of the library.

#include "kxoVecLib/kxoVecLib.h"

#include <atomic>
#include <mutex>

#include "kxoVecLib/kxoCpuFeatures.h"
#include "kxoVecLib/kxoVecLibVariants.h"

// Every table entry starts null and is usable only after kxoVecLibDispatcher has run.
// CkxoFrameMeans::Reset also compares kxofRealCalcMean with the accelerated variant, so it needs
// the dispatcher first.
extern "C"
{
    float* (*kxofMalloc)(int) = nullptr;
    void (*kxofFree)(float*&) = nullptr;
    void (*kxofSetZero)(float*, int) = nullptr;
    void (*kxofRealCalcStd)(float*, float*, int) = nullptr;
    void (*kxofRealCalcMean)(float*, float*, int) = nullptr;
    void (*kxofRealFindMax)(float*, float*, int*, int) = nullptr;
    void (*kxofRealMaxVec)(float*, float*, int) = nullptr;
    void (*kxofRealAdd_I)(float*, float*, int) = nullptr;
    void (*kxofRealAddC_I)(float*, float, int) = nullptr;
    void (*kxofRealSub_I)(float*, float*, int) = nullptr;
    void (*kxofRealMul_I)(float*, float*, int) = nullptr;
    void (*kxofRealMulC_I)(float*, float, int) = nullptr;
    void (*kxofRealDiv_I)(float*, float*, int) = nullptr;
    void (*kxofRealMac_I)(float*, float*, float*, int) = nullptr;
    void (*kxofRealAbs_I)(float*, int) = nullptr;
    void (*kxofRealExp_I)(float*, int) = nullptr;
    void (*kxofRealSqrt_I)(float*, int) = nullptr;
    void (*kxofRealLn_I)(float*, float, float, int) = nullptr;
    void (*kxofRealLThresh_I)(float*, float, float, int) = nullptr;
    void (*kxofRealHThresh_I)(float*, float, float, int) = nullptr;
    void (*kxofRealDotProduct)(float*, float*, float*, int) = nullptr;
    void (*kxofCompMergeReIm)(float*, float*, float*, int) = nullptr;
    void (*kxofCompSplitReIm)(float*, float*, float*, int) = nullptr;
    void (*kxofCompAdd_I)(float*, float*, int) = nullptr;
    void (*kxofCompMul_I)(float*, float*, int) = nullptr;
    void (*kxofCompDiv_I)(float*, float*, int) = nullptr;
    void (*kxofCompPhase)(float*, float*, int) = nullptr;
    void (*kxofCompMac_I)(float*, float*, float*, int) = nullptr;
    void (*kxofCompAbs)(float*, float*, int) = nullptr;
    void (*kxofCompConj_I)(float*, int) = nullptr;
    void (*kxofPrincArg)(float*, float*, int) = nullptr;
    int (*kxofFFTCreateInstance)(CkxofFFT_If*&, int, int, CkxofFFT_If::_Fft_Windows_) = nullptr;
    int (*kxofFFTDestroyInstance)(CkxofFFT_If*&) = nullptr;
    int (*kxofCCFCreateInstance)(CkxofCcf_If*&, int, int) = nullptr;
    int (*kxofCCFDestroyInstance)(CkxofCcf_If*&) = nullptr;
    // KXO_INSTALL_VARIANT does not write this entry; fillTable chooses it from the
    // processor-feature query.
    void (*vsqrt_I_MAC)(float*, int) = nullptr;
}

namespace
{
// This is the processor type code read by kxoVecLibGetCPUType. It is atomic because it can be read
// while the first dispatch is writing it, and it starts at -1, which marks that no code has been
// stored yet.
std::atomic<int> g_iCPUType{-1};
// This flag makes fillTable run once per process, however many threads call the dispatcher.
std::once_flag g_DispatcherOnce;

// Entries 1 to 35 (the square root of entry 36 is chosen by the processor query).
#define KXO_INSTALL_VARIANT(SUFFIX)                                                                          \
    kxofMalloc = kxofMalloc##SUFFIX;                                                                         \
    kxofFree = kxofFree##SUFFIX;                                                                             \
    kxofSetZero = kxofSetZero##SUFFIX;                                                                       \
    kxofRealCalcStd = kxofRealCalcStd##SUFFIX;                                                               \
    kxofRealCalcMean = kxofRealCalcMean##SUFFIX;                                                             \
    kxofRealFindMax = kxofRealFindMax##SUFFIX;                                                               \
    kxofRealMaxVec = kxofRealMaxVec##SUFFIX;                                                                 \
    kxofRealAdd_I = kxofRealAdd_I##SUFFIX;                                                                   \
    kxofRealSub_I = kxofRealSub_I##SUFFIX;                                                                   \
    kxofRealMul_I = kxofRealMul_I##SUFFIX;                                                                   \
    kxofRealMulC_I = kxofRealMulC_I##SUFFIX;                                                                 \
    kxofRealDiv_I = kxofRealDiv_I##SUFFIX;                                                                   \
    kxofRealMac_I = kxofRealMac_I##SUFFIX;                                                                   \
    kxofRealAbs_I = kxofRealAbs_I##SUFFIX;                                                                   \
    kxofRealExp_I = kxofRealExp_I##SUFFIX;                                                                   \
    kxofRealSqrt_I = kxofRealSqrt_I##SUFFIX;                                                                 \
    kxofRealLn_I = kxofRealLn_I##SUFFIX;                                                                     \
    kxofRealLThresh_I = kxofRealLThresh_I##SUFFIX;                                                           \
    kxofRealHThresh_I = kxofRealHThresh_I##SUFFIX;                                                           \
    kxofRealDotProduct = kxofRealDotProduct##SUFFIX;                                                         \
    kxofCompMergeReIm = kxofCompMergeReIm##SUFFIX;                                                           \
    kxofCompSplitReIm = kxofCompSplitReIm##SUFFIX;                                                           \
    kxofCompAdd_I = kxofCompAdd_I##SUFFIX;                                                                   \
    kxofCompMul_I = kxofCompMul_I##SUFFIX;                                                                   \
    kxofCompDiv_I = kxofCompDiv_I##SUFFIX;                                                                   \
    kxofCompPhase = kxofCompPhase##SUFFIX;                                                                   \
    kxofCompMac_I = kxofCompMac_I##SUFFIX;                                                                   \
    kxofCompAbs = kxofCompAbs##SUFFIX;                                                                       \
    kxofCompConj_I = kxofCompConj_I##SUFFIX;                                                                 \
    kxofPrincArg = kxofPrincArg##SUFFIX;                                                                     \
    kxofFFTCreateInstance = kxofFFTCreateInstance##SUFFIX;                                                   \
    kxofFFTDestroyInstance = kxofFFTDestroyInstance##SUFFIX;

// The table is written in three steps: the portable variant, then the accelerated variant over
// every entry the macro names, then the square root from the query. The type code is stored after
// each step (0, then 7, then 8 or 9, or left at 7). A kxoVecLibGetCPUType call made during the
// first dispatch can therefore see an intermediate code.
void fillTable()
{
    // The portable variant first, so that every entry is valid even where no accelerated
    // function exists; the scalar-add entry and the one cross-correlation factory stay.
    KXO_INSTALL_VARIANT(_Gen)
    kxofRealAddC_I = kxofRealAddC_I_Gen;
    // Cross-correlation has a single implementation, installed here; neither use of the macro
    // touches these two entries.
    kxofCCFCreateInstance = kxofCcfCreateInstance;
    kxofCCFDestroyInstance = kxofCcfDestroyInstance;
    g_iCPUType.store(0);

    // This overwrites every entry the macro names. kxofRealAddC_I and the cross-correlation
    // factories keep what the lines above set.
    KXO_INSTALL_VARIANT(_AltiVec)
    g_iCPUType.store(7);

    // A failed query still installs the accelerated square root and stores 9. Only a query
    // reporting no vector unit falls back to the portable square root, and that case leaves the
    // type code at 7.
    switch (kxoQueryCpuFeatures())
    {
    case kxoCpuQueryFailed:
        vsqrt_I_MAC = vsqrt_I_MAC_AltiVec;
        g_iCPUType.store(9);
        break;
    case kxoCpuQueryVectorUnit:
        vsqrt_I_MAC = vsqrt_I_MAC_AltiVec;
        g_iCPUType.store(8);
        break;
    case kxoCpuQueryNoVectorUnit:
        vsqrt_I_MAC = vsqrt_I_MAC_Gen;
        break;
    }
}
#undef KXO_INSTALL_VARIANT
} // namespace

void kxoVecLibDispatcher()
{
    // call_once: concurrent first calls wait until the table is complete, and every caller
    // sees the written table afterwards.
    std::call_once(g_DispatcherOnce, fillTable);
}

// kxoVecLibVersionMajor reaches the default, as does kxoVecLibNumOfVersionInts or any other value,
// and gets 3.
int kxoVecLibGetVersion(kxoVecLibVersion_t eVersionIdx)
{
    switch (eVersionIdx)
    {
    case kxoVecLibVersionMinor:
        return 0;
    case kxoVecLibVersionPatch:
        return 6;
    case kxoVecLibVersionBuild:
        return 139;
    default:
        return 3;
    }
}

// The result is a string literal with static storage: the pointer stays valid for the whole
// process and must not be freed.
const char* kxoVecLibGetBuildDate()
{
    return "Feb 26 2013";
}

// This read does not run the dispatcher itself, so the code stays -1 until something has called
// kxoVecLibDispatcher.
int kxoVecLibGetCPUType()
{
    return g_iCPUType.load();
}

// Doubling from 1 stops at the first power at or above iNum, so an iNum of 1 or less, zero and
// negatives included, gives 1. For 600 the loop passes 512 and stops at 1024.
int kxoUtilInt2PowTwo(int iNum)
{
    int iResult = 1;
    // The 2^30 cap keeps the shift from overflowing an int. Any iNum above 2^30 therefore gives
    // 2^30, which is below iNum.
    while (iResult < iNum && iResult < (1 << 30))
        iResult <<= 1;
    return iResult;
}
