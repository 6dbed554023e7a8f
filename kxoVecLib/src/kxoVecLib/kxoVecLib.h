#pragma once

// kxoVecLib: float vector operations, real FFTs with windows, cross-correlation, a ring buffer
// and an allocator with replaceable hooks.
//
// Every vector operation exists twice: a portable variant (suffix _Gen, plain loops) and an
// accelerated one (suffix _AltiVec; on this platform SSE and FFTW). kxoVecLibDispatcher fills
// the process-wide function table below once, choosing the variant per entry; all other code
// calls the operations only through the table, never a variant directly. Call the dispatcher
// first thing in the constructor of every class that uses the table; it is cheap after the
// first call.
//
// Conventions of the operations: names ending in _I work in place on their first argument; a
// C before _I means a scalar operand; Mac is multiply-accumulate; Comp operations work on
// spectra in the spectrum layout described in kxofFFT.h. Lengths count floats unless said
// otherwise. Argument checks are assertions (kxoAssert.h) that stop the process: the
// accelerated operations marked "multiple of 4" require lengths divisible by 4.
//
// Thread safety: the table is written once by the first dispatcher call (safe against
// concurrent first calls) and read without locks afterwards. All operations are reentrant and
// real-time safe (no allocation, no locks) except kxofMalloc/kxofFree and the factories.

#include "kxoVecLib/kxoAllocator.h"
#include "kxoVecLib/kxoAssert.h"
#include "kxoVecLib/kxofCcf.h"
#include "kxoVecLib/kxofFFT.h"

// Error codes returned by the factories of the library.
enum kxoVecLibError_t
{
    kxoVecLibNoError = 0,
    kxoVecLibMemError = 1000001,       // an object or buffer could not be allocated
    kxoVecLibInvalidArgError = 5000003 // invalid argument (length, null pointer, foreign object)
};

// Selector of kxoVecLibGetVersion.
enum kxoVecLibVersion_t
{
    kxoVecLibVersionMajor = 0,
    kxoVecLibVersionMinor = 1,
    kxoVecLibVersionPatch = 2,
    kxoVecLibVersionBuild = 3,

    kxoVecLibNumOfVersionInts
};

// Fills the function table (once per process).
void kxoVecLibDispatcher();

// Version component named by the selector: 3.0.6.139 (any other selector gives the major 3).
int kxoVecLibGetVersion(kxoVecLibVersion_t eVersionIdx);

// Build date of the library ("Feb 26 2013").
const char* kxoVecLibGetBuildDate();

// Processor type code: -1 before the dispatcher has run, 0 with only the portable variant,
// 7 with the accelerated variant, 8 when the processor-feature query also reports a vector
// unit, 9 when the query is not available.
int kxoVecLibGetCPUType();

// The smallest power of two at or above iNum (1 for 1, 1024 for 1000 and for 1024).
int kxoUtilInt2PowTwo(int iNum);

// Means of iNumOfFrames frames of iLength floats each, frame f starting at pfSrc + f * iHop, into
// pfMeans[f]: every mean equals what kxofRealCalcMean gives for that frame, bit for bit. A mean
// is one chain of dependent additions; the chains of several frames are run side by side here,
// which is what makes overlapping frames (a frame per hop) cheaper than one call per frame.
void kxoRealCalcMeansOfFrames(const float* pfSrc, int iHop, int iNumOfFrames, int iLength, float* pfMeans);

// Means of pfSrc over the ranges of piLength[r] (at least 1) floats from piStart[r] into
// pfMeans[r], each equal bit for bit to kxofRealCalcMean over that range. The first range's chain
// of additions runs beside those of the others, taken one after another: with a long range first
// (a whole spectrum, say) and its parts after it, the time is about that of the long range alone.
void kxoRealCalcMeansOfRanges(const float* pfSrc, const int* piStart, const int* piLength, int iNumOfRanges,
                              float* pfMeans);

// The function table, in the order in which the dispatcher writes it.
extern "C"
{
    // iNumOfFloats floats through kxoAllocator (alignment 16 accelerated, 8 portable); null on failure.
    extern float* (*kxofMalloc)(int iNumOfFloats);
    // Releases the buffer unless null and nulls the pointer.
    extern void (*kxofFree)(float*& pfBuffer);
    extern void (*kxofSetZero)(float* pfBuffer, int iLength);
    // Sample standard deviation (divisor length - 1); length 1 gives NaN.
    extern void (*kxofRealCalcStd)(float* pfSrc, float* pfResult, int iLengthAsPowOf4);
    extern void (*kxofRealCalcMean)(float* pfSrc, float* pfResult, int iLengthAsPowOf4);
    // Largest value and its index; ties report the last index; length 0 gives -1e37 at index 0.
    extern void (*kxofRealFindMax)(float* pfSrc, float* pfMax, int* piIdx, int iLengthAsPowOf4);
    // pfSrcDest[i] = max(pfSrcDest[i], pfSrc[i])
    extern void (*kxofRealMaxVec)(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4);
    extern void (*kxofRealAdd_I)(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4);
    extern void (*kxofRealAddC_I)(float* pfSrcDest, float fValue, int iLengthAsPowOf4);
    extern void (*kxofRealSub_I)(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4);
    extern void (*kxofRealMul_I)(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4);
    extern void (*kxofRealMulC_I)(float* pfSrcDest, float fValue, int iLengthAsPowOf4);
    // Length a multiple of 4.
    extern void (*kxofRealDiv_I)(float* pfNomSrcDest, float* pfDenomSrc, int iLengthAsPowOf4);
    // pfSrcDest[i] += pfSrc1[i] * pfSrc2[i]; length a multiple of 4.
    extern void (*kxofRealMac_I)(float* pfSrcDest, float* pfSrc1, float* pfSrc2, int iLengthAsPowOf4);
    // Length a multiple of 4.
    extern void (*kxofRealAbs_I)(float* pfSrcDest, int iLengthAsPowOf4);
    extern void (*kxofRealExp_I)(float* pfSrcDest, int iLengthAsPowOf4);
    // Length a multiple of 4.
    extern void (*kxofRealSqrt_I)(float* pfSrcDest, int iLengthAsPowOf4);
    // Values strictly below fThreshold become fReplacement, then the natural logarithm is taken.
    extern void (*kxofRealLn_I)(float* pfSrcDest, float fThreshold, float fReplacement, int iLengthAsPowOf4);
    // Values strictly below fThreshold become fValue.
    extern void (*kxofRealLThresh_I)(float* pfSrcDest, float fThreshold, float fValue, int iLengthAsPowOf4);
    // Values strictly above fThreshold become fValue.
    extern void (*kxofRealHThresh_I)(float* pfSrcDest, float fThreshold, float fValue, int iLengthAsPowOf4);
    extern void (*kxofRealDotProduct)(float* pfSrc1, float* pfSrc2, float* pfResult, int iLengthAsPowOf4);
    // Spectrum of N = iComplexLengthAsPowOf4 floats from pfReal (N/2+1 values, bins 0 .. N/2) and
    // pfImag (N/2-1 values, bins 1 .. N/2-1).
    extern void (*kxofCompMergeReIm)(float* pfDest, float* pfReal, float* pfImag, int iComplexLengthAsPowOf4);
    // The reverse of kxofCompMergeReIm.
    extern void (*kxofCompSplitReIm)(float* pfReal, float* pfImag, float* pfSrc, int iComplexLengthAsPowOf4);
    // Adds two spectra of 2 * iRealLengthAsPowOf4 floats (iRealLengthAsPowOf4 = N/2).
    extern void (*kxofCompAdd_I)(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4);
    // Bin-wise product of two spectra of N floats, iRealLengthAsPowOf4 = N/2.
    extern void (*kxofCompMul_I)(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4);
    // Bin-wise quotient pfSrcDest / pfSrc of two spectra of N floats, iRealLengthAsPowOf4 = N/2.
    extern void (*kxofCompDiv_I)(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4);
    // Phase of bins 0 .. iRealLengthAsPowOf4-1 (= N/2) of a spectrum; bin 0 gives 0 or pi.
    extern void (*kxofCompPhase)(float* pfDest, float* pfSrc, int iRealLengthAsPowOf4);
    // Bin-wise pfSrcDest += pfSrc1 * pfSrc2 on spectra of N floats, iRealLengthAsPowOf4 = N/2.
    extern void (*kxofCompMac_I)(float* pfSrcDest, float* pfSrc1, float* pfSrc2, int iRealLengthAsPowOf4);
    // Magnitude of bins 0 .. iRealLengthAsPowOf4-1 (= N/2) of a spectrum; the source is unchanged.
    extern void (*kxofCompAbs)(float* pfDest, float* pfSrc1, int iRealLengthAsPowOf4);
    // Negates the imaginary parts of a spectrum of iComplexLength (= N) floats.
    extern void (*kxofCompConj_I)(float* pfSrcDest, int iComplexLength);
    // Wraps phases into (-pi, pi]: 2pi floor((x + pi) / -2pi) + x + 2pi in float.
    extern void (*kxofPrincArg)(float* pfDest, float* pfSrc, int iRealLengthAsPowOf4);
    // FFT factory: 5000003 unless iBlockLength is a power of two >= 4 and iZeroPaddingFactor a
    // power of two >= 1; 1000001 when out of memory; else 0 with pFFT set.
    extern int (*kxofFFTCreateInstance)(CkxofFFT_If*& pFFT, int iBlockLength, int iZeroPaddingFactor,
                                        CkxofFFT_If::_Fft_Windows_ eWindow);
    // 5000003 for null or an object of the other implementation; else destroys, nulls, returns 0.
    extern int (*kxofFFTDestroyInstance)(CkxofFFT_If*& pFFT);
    extern int (*kxofCCFCreateInstance)(CkxofCcf_If*& pCcf, int iInputBlockSize, int iNormalize);
    extern int (*kxofCCFDestroyInstance)(CkxofCcf_If*& pCcf);
    // In-place square root (any length).
    extern void (*vsqrt_I_MAC)(float* pfSrcDest, int iLength);
}
