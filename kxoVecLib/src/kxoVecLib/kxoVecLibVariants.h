/*
 * Declares two complete sets of the library's vector, complex and FFT functions, one ending in
 * _Gen and one in _AltiVec, by expanding one macro once per suffix. Because both sets come from
 * the same list, a declaration added to or changed in the macro reaches both variants at once, and
 * their signatures cannot drift apart. The macro is local to this header. Apart from the FFT
 * factory's window type, which comes from the included library header, the declarations need
 * nothing else.
 */
#pragma once

// The two variants behind the function table: portable (_Gen) and accelerated (_AltiVec,
// which on this platform runs on SSE and FFTW). Only the dispatcher and the tests that compare
// the variants use these names; everything else calls through the table (kxoVecLib.h).

#include "kxoVecLib/kxoVecLib.h"

// Each name is pasted with SUFFIX through ##, so SUFFIX _Gen turns kxofMalloc into kxofMalloc_Gen
// and kxofRealAdd_I into kxofRealAdd_I_Gen. Every function in the list therefore exists once per
// expansion with the same parameters. kxofFree and the FFT factory and destroy functions take
// their pointer by reference, so the callee can write to the caller's variable. To add a function
// to both variants, append one line here; the trailing backslash must stay on every line except
// the last.
#define KXO_DECLARE_VECLIB_VARIANT(SUFFIX)                                                                   \
    float* kxofMalloc##SUFFIX(int iNumOfFloats);                                                             \
    void kxofFree##SUFFIX(float*& pfBuffer);                                                                 \
    void kxofSetZero##SUFFIX(float* pfBuffer, int iLength);                                                  \
    void kxofRealCalcStd##SUFFIX(float* pfSrc, float* pfResult, int iLengthAsPowOf4);                        \
    void kxofRealCalcMean##SUFFIX(float* pfSrc, float* pfResult, int iLengthAsPowOf4);                       \
    void kxofRealFindMax##SUFFIX(float* pfSrc, float* pfMax, int* piIdx, int iLengthAsPowOf4);               \
    void kxofRealMaxVec##SUFFIX(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4);                        \
    void kxofRealAdd_I##SUFFIX(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4);                         \
    void kxofRealAddC_I##SUFFIX(float* pfSrcDest, float fValue, int iLengthAsPowOf4);                        \
    void kxofRealSub_I##SUFFIX(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4);                         \
    void kxofRealMul_I##SUFFIX(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4);                         \
    void kxofRealMulC_I##SUFFIX(float* pfSrcDest, float fValue, int iLengthAsPowOf4);                        \
    void kxofRealDiv_I##SUFFIX(float* pfNomSrcDest, float* pfDenomSrc, int iLengthAsPowOf4);                 \
    void kxofRealMac_I##SUFFIX(float* pfSrcDest, float* pfSrc1, float* pfSrc2, int iLengthAsPowOf4);         \
    void kxofRealAbs_I##SUFFIX(float* pfSrcDest, int iLengthAsPowOf4);                                       \
    void kxofRealExp_I##SUFFIX(float* pfSrcDest, int iLengthAsPowOf4);                                       \
    void kxofRealSqrt_I##SUFFIX(float* pfSrcDest, int iLengthAsPowOf4);                                      \
    void kxofRealLn_I##SUFFIX(float* pfSrcDest, float fThreshold, float fReplacement, int iLengthAsPowOf4);  \
    void kxofRealLThresh_I##SUFFIX(float* pfSrcDest, float fThreshold, float fValue, int iLengthAsPowOf4);   \
    void kxofRealHThresh_I##SUFFIX(float* pfSrcDest, float fThreshold, float fValue, int iLengthAsPowOf4);   \
    void kxofRealDotProduct##SUFFIX(float* pfSrc1, float* pfSrc2, float* pfResult, int iLengthAsPowOf4);     \
    void kxofCompMergeReIm##SUFFIX(float* pfDest, float* pfReal, float* pfImag, int iComplexLengthAsPowOf4); \
    void kxofCompSplitReIm##SUFFIX(float* pfReal, float* pfImag, float* pfSrc, int iComplexLengthAsPowOf4);  \
    void kxofCompAdd_I##SUFFIX(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4);                     \
    void kxofCompMul_I##SUFFIX(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4);                     \
    void kxofCompDiv_I##SUFFIX(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4);                     \
    void kxofCompPhase##SUFFIX(float* pfDest, float* pfSrc, int iRealLengthAsPowOf4);                        \
    void kxofCompMac_I##SUFFIX(float* pfSrcDest, float* pfSrc1, float* pfSrc2, int iRealLengthAsPowOf4);     \
    void kxofCompAbs##SUFFIX(float* pfDest, float* pfSrc1, int iRealLengthAsPowOf4);                         \
    void kxofCompConj_I##SUFFIX(float* pfSrcDest, int iComplexLength);                                       \
    void kxofPrincArg##SUFFIX(float* pfDest, float* pfSrc, int iRealLengthAsPowOf4);                         \
    int kxofFFTCreateInstance##SUFFIX(CkxofFFT_If*& pFFT, int iBlockLength, int iZeroPaddingFactor,          \
                                      CkxofFFT_If::_Fft_Windows_ eWindow);                                   \
    int kxofFFTDestroyInstance##SUFFIX(CkxofFFT_If*& pFFT);                                                  \
    void vsqrt_I_MAC##SUFFIX(float* pfSrcDest, int iLength);

// The list is expanded exactly twice, first for the portable variant and then for the accelerated
// one. The macro is then undefined so that it does not reach any file that includes this header.
KXO_DECLARE_VECLIB_VARIANT(_Gen)
KXO_DECLARE_VECLIB_VARIANT(_AltiVec)

#undef KXO_DECLARE_VECLIB_VARIANT
