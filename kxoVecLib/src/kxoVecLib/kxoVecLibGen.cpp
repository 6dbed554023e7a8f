// Portable variant of the vector operations: plain loops in index order.

#include <cmath>
#include <cstring>

#include "kxoVecLib/kxoSpectrumBins.h"
#include "kxoVecLib/kxoVecLibConstants.h"
#include "kxoVecLib/kxoVecLibVariants.h"
#include "kxoVecLib/kxofFFTFactory.h"
#include "kxoVecLib/kxofFFTGen.h"

// Asks for 8-byte alignment only. The count must be positive.
float* kxofMalloc_Gen(int iNumOfFloats)
{
    kxoAssert(!(iNumOfFloats <= 0));
    return kxoAllocator::malloc<float>(iNumOfFloats, kxoAlloc::kAlign8);
}

// Null is ignored and the caller's pointer is always reset, so a second call on the same variable
// does nothing.
void kxofFree_Gen(float*& pfBuffer)
{
    if (pfBuffer)
        kxoAllocator::free(pfBuffer);
    pfBuffer = nullptr;
}

void kxofSetZero_Gen(float* pfBuffer, int iLength)
{
    kxoAssert(!(pfBuffer == 0));
    kxoAssert(!((iLength < 0)));
    // Zero length writes nothing.
    for (int i = 0; i < iLength; i++)
        pfBuffer[i] = 0.F;
}

void kxofRealCalcMean_Gen(float* pfSrc, float* pfResult, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfResult == 0));
    kxoAssert(!((iLengthAsPowOf4 <= 0)));
    float fSum = 0.F;
    // A single accumulator in index order. The accelerated variant sums in four lanes, so its mean
    // may differ in the last bits.
    for (int i = 0; i < iLengthAsPowOf4; i++)
        fSum += pfSrc[i];
    *pfResult = fSum / iLengthAsPowOf4;
}

// Divides by n - 1, the sample deviation. The sum of squares builds up in *pfResult itself,
// starting from 0.
void kxofRealCalcStd_Gen(float* pfSrc, float* pfResult, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfResult == 0));
    kxoAssert(!((iLengthAsPowOf4 <= 0)));
    float fMean = 0.F;
    kxofRealCalcMean_Gen(pfSrc, &fMean, iLengthAsPowOf4);
    *pfResult = 0.F;
    for (int i = 0; i < iLengthAsPowOf4; i++)
        *pfResult += (pfSrc[i] - fMean) * (pfSrc[i] - fMean);
    // A single value divides 0 by 0 and yields NaN: there is no sample deviation of one value.
    *pfResult = std::sqrt(*pfResult / (iLengthAsPowOf4 - 1));
}

// With >=, the last of equal maxima wins: {3, 5, 5} gives 5 at index 2. A NaN never compares true
// and is never taken. If no value reaches kxoFindMaxStartValue, including at length 0, the outputs
// stay at that value and index 0.
void kxofRealFindMax_Gen(float* pfSrc, float* pfMax, int* piIdx, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfMax == 0 || piIdx == 0));
    kxoAssert(!(iLengthAsPowOf4 < 0));
    *pfMax = kxoFindMaxStartValue;
    *piIdx = 0;
    for (int i = 0; i < iLengthAsPowOf4; i++)
    {
        if (pfSrc[i] >= *pfMax)
        {
            *pfMax = pfSrc[i];
            *piIdx = i;
        }
    }
}

void kxofRealMaxVec_Gen(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0 || pfSrc == 0));
    kxoAssert(!((iLengthAsPowOf4 < 0)));
    // pfSrc replaces pfSrcDest only where strictly greater. A NaN on either side leaves pfSrcDest
    // as it was.
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] = (pfSrcDest[i] < pfSrc[i]) ? pfSrc[i] : pfSrcDest[i];
}

void kxofRealAdd_I_Gen(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfSrcDest == 0));
    // A negative length runs no iteration.
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] += pfSrc[i];
}

void kxofRealAddC_I_Gen(float* pfSrcDest, float fValue, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    kxoAssert(!(iLengthAsPowOf4 < 0));
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] += fValue;
}

void kxofRealSub_I_Gen(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfSrcDest == 0));
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] -= pfSrc[i];
}

void kxofRealMul_I_Gen(float* pfSrcDest, float* pfSrc, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfSrcDest == 0));
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] *= pfSrc[i];
}

void kxofRealMulC_I_Gen(float* pfSrcDest, float fValue, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] *= fValue;
}

// Element-wise quotient, with no check on the denominators. By IEEE rules, zero gives infinity or
// NaN.
void kxofRealDiv_I_Gen(float* pfNomSrcDest, float* pfDenomSrc, int iLengthAsPowOf4)
{
    kxoAssert(!(pfDenomSrc == 0 || pfNomSrcDest == 0));
    // The check's text is reported verbatim.
    // clang-format off
    kxoAssert(!((iLengthAsPowOf4 < 0) || (iLengthAsPowOf4%4 != 0)));
    // clang-format on
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfNomSrcDest[i] /= pfDenomSrc[i];
}

void kxofRealMac_I_Gen(float* pfSrcDest, float* pfSrc1, float* pfSrc2, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrc1 == 0 || pfSrc2 == 0 || pfSrcDest == 0));
    // The check's text is reported verbatim.
    // clang-format off
    kxoAssert(!((iLengthAsPowOf4 < 0) || (iLengthAsPowOf4%4 != 0)));
    // clang-format on
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] += pfSrc1[i] * pfSrc2[i];
}

void kxofRealAbs_I_Gen(float* pfSrcDest, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    // The check's text is reported verbatim.
    // clang-format off
    kxoAssert(!((iLengthAsPowOf4 < 0) || (iLengthAsPowOf4%4 != 0)));
    // clang-format on
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] = std::fabs(pfSrcDest[i]);
}

// No assertions here, and inputs too large for a float result give infinity.
void kxofRealExp_I_Gen(float* pfSrcDest, int iLengthAsPowOf4)
{
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] = std::exp(pfSrcDest[i]);
}

void kxofRealSqrt_I_Gen(float* pfSrcDest, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    // The check's text is reported verbatim.
    // clang-format off
    kxoAssert(!((iLengthAsPowOf4 < 0) || (iLengthAsPowOf4%4 != 0)));
    // clang-format on
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] = std::sqrt(pfSrcDest[i]);
}

// Values below fThreshold become fReplacement before the logarithm. With positive threshold and
// replacement, zeros and negatives give log(fReplacement) rather than -infinity or NaN. A NaN is
// not below the threshold and stays NaN.
void kxofRealLn_I_Gen(float* pfSrcDest, float fThreshold, float fReplacement, int iLengthAsPowOf4)
{
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] = std::log((pfSrcDest[i] < fThreshold) ? fReplacement : pfSrcDest[i]);
}

// Strictly below: equal values and NaN are kept.
void kxofRealLThresh_I_Gen(float* pfSrcDest, float fThreshold, float fValue, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    kxoAssert(!(iLengthAsPowOf4 < 0));
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] = (pfSrcDest[i] < fThreshold) ? fValue : pfSrcDest[i];
}

// Strictly above: equal values and NaN are kept.
void kxofRealHThresh_I_Gen(float* pfSrcDest, float fThreshold, float fValue, int iLengthAsPowOf4)
{
    kxoAssert(!(pfSrcDest == 0));
    kxoAssert(!(iLengthAsPowOf4 < 0));
    for (int i = 0; i < iLengthAsPowOf4; i++)
        pfSrcDest[i] = (pfSrcDest[i] > fThreshold) ? fValue : pfSrcDest[i];
}

void kxofRealDotProduct_Gen(float* pfSrc1, float* pfSrc2, float* pfResult, int iLengthAsPowOf4)
{
    kxoAssert(!((pfSrc1 == 0) || (pfSrc2 == 0) || (pfResult == 0)));
    kxoAssert(!(iLengthAsPowOf4 < 0));
    float fSum = 0.F;
    for (int i = 0; i < iLengthAsPowOf4; i++)
        fSum += pfSrc1[i] * pfSrc2[i];
    *pfResult = fSum;
}

void kxofCompMergeReIm_Gen(float* pfDest, float* pfReal, float* pfImag, int iComplexLengthAsPowOf4)
{
    kxoAssert(!((pfDest == 0) || (pfReal == 0) || (pfImag == 0)));
    kxoAssert(!(iComplexLengthAsPowOf4 < 0));
    // With N = iComplexLengthAsPowOf4, the reals of bins 0..N/2 fill the first N/2 + 1 floats. The
    // imaginary parts of bins 1..N/2-1 fill the rest, so bin k's lands at N/2 + k. Example with N
    // = 8: five reals go to 0..4 and three imaginaries to 5..7.
    const int iHalf = iComplexLengthAsPowOf4 / 2;
    if (iHalf < 1)
        return;
    // memmove lets source and destination overlap within each copy. With N = 2, the second copy
    // moves 0 floats.
    std::memmove(pfDest, pfReal, sizeof(float) * (iHalf + 1));
    std::memmove(&pfDest[iHalf + 1], pfImag, sizeof(float) * (iHalf - 1));
}

void kxofCompSplitReIm_Gen(float* pfReal, float* pfImag, float* pfSrc, int iComplexLengthAsPowOf4)
{
    kxoAssert(!((pfSrc == 0) || (pfReal == 0) || (pfImag == 0)));
    kxoAssert(!((iComplexLengthAsPowOf4 < 0)));
    // The reverse of the merge: the first N/2 + 1 floats go to pfReal and the other N/2 - 1 to
    // pfImag.
    const int iHalf = iComplexLengthAsPowOf4 / 2;
    if (iHalf < 1)
        return;
    std::memmove(pfReal, pfSrc, sizeof(float) * (iHalf + 1));
    std::memmove(pfImag, &pfSrc[iHalf + 1], sizeof(float) * (iHalf - 1));
}

void kxofCompAdd_I_Gen(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4)
{
    // Complex addition is element-wise in the merged layout, so the 2 · N/2 floats are added as
    // reals.
    kxofRealAdd_I_Gen(pfSrcDest, pfSrc, 2 * iRealLengthAsPowOf4);
}

void kxofCompMul_I_Gen(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4)
{
    kxoAssert(!((pfSrcDest == 0) || (pfSrc == 0)));
    kxoAssert(!((iRealLengthAsPowOf4 < 0)));
    if (iRealLengthAsPowOf4 < 1)
        return;
    // Bins 0 and N/2 hold only real parts and go through their own helper. The complex helper then
    // does bins from 1 up to iRealLengthAsPowOf4.
    kxoMulRealBins(pfSrcDest, pfSrc, iRealLengthAsPowOf4);
    kxoMulComplexBins(pfSrcDest, pfSrc, iRealLengthAsPowOf4, 1, iRealLengthAsPowOf4);
}

void kxofCompDiv_I_Gen(float* pfSrcDest, float* pfSrc, int iRealLengthAsPowOf4)
{
    kxoAssert(!((pfSrcDest == 0) || (pfSrc == 0)));
    kxoAssert(!((iRealLengthAsPowOf4 < 0)));
    if (iRealLengthAsPowOf4 < 1)
        return;
    kxoDivRealBins(pfSrcDest, pfSrc, iRealLengthAsPowOf4);
    kxoDivComplexBins(pfSrcDest, pfSrc, iRealLengthAsPowOf4, 1, iRealLengthAsPowOf4);
}

void kxofCompPhase_Gen(float* pfDest, float* pfSrc, int iRealLengthAsPowOf4)
{
    kxoAssert(!(pfDest == 0 || pfSrc == 0));
    const int iHalf = iRealLengthAsPowOf4;
    if (iHalf < 1)
        return;
    // Bin 0 is real, so its phase is π when negative and 0 otherwise, including for 0 and NaN. The
    // other bins take atan2 of the imaginary over the real part, in [-π, π], and pfDest receives
    // iHalf values.
    pfDest[0] = (pfSrc[0] < 0.F) ? kxoPi : 0.F;
    for (int k = 1; k < iHalf; k++)
        pfDest[k] = std::atan2(pfSrc[iHalf + k], pfSrc[k]);
}

void kxofCompMac_I_Gen(float* pfSrcDest, float* pfSrc1, float* pfSrc2, int iRealLengthAsPowOf4)
{
    kxoAssert(!((pfSrcDest == 0) || (pfSrc1 == 0) || (pfSrc2 == 0)));
    kxoAssert(!((iRealLengthAsPowOf4 < 0)));
    if (iRealLengthAsPowOf4 < 1)
        return;
    kxoMacRealBins(pfSrcDest, pfSrc1, pfSrc2, iRealLengthAsPowOf4);
    kxoMacComplexBins(pfSrcDest, pfSrc1, pfSrc2, iRealLengthAsPowOf4, 1, iRealLengthAsPowOf4);
}

void kxofCompAbs_Gen(float* pfDest, float* pfSrc1, int iRealLengthAsPowOf4)
{
    kxoAssert(!(pfSrc1 == 0 || pfDest == 0));
    kxoAssert(!((iRealLengthAsPowOf4 < 0)));
    const int iHalf = iRealLengthAsPowOf4;
    if (iHalf < 1)
        return;
    // pfDest may alias the real half of pfSrc1: bin k only reads positions k and iHalf + k.
    pfDest[0] = std::fabs(pfSrc1[0]);
    for (int k = 1; k < iHalf; k++)
        pfDest[k] = std::sqrt(pfSrc1[k] * pfSrc1[k] + pfSrc1[iHalf + k] * pfSrc1[iHalf + k]);
}

void kxofCompConj_I_Gen(float* pfSrcDest, int iComplexLength)
{
    kxoAssert(!(pfSrcDest == 0));
    // Only the imaginary parts, from N/2 + 1 on, change sign, since bins 0 and N/2 have none.
    for (int i = iComplexLength / 2 + 1; i < iComplexLength; i++)
        pfSrcDest[i] = -pfSrcDest[i];
}

void kxofPrincArg_Gen(float* pfDest, float* pfSrc, int iRealLengthAsPowOf4)
{
    kxoAssert(!(pfSrc == 0 || pfDest == 0));
    kxoAssert(!((iRealLengthAsPowOf4 < 0)));
    for (int i = 0; i < iRealLengthAsPowOf4; i++)
    {
        // Shift by π, count whole turns with floor, and add back, giving (-π, π] up to rounding.
        // Example: x = 3π/2 gives floor(-1.25) = -2, so -4π + 5π/2 + π = -π/2.
        const float fShifted = pfSrc[i] + kxoPi;
        pfDest[i] = kxo2Pi * std::floor(fShifted * -kxoInv2Pi) + fShifted + kxoPi;
    }
}

void vsqrt_I_MAC_Gen(float* pfSrcDest, int iLength)
{
    // No checks here: negative inputs give NaN.
    for (int i = 0; i < iLength; i++)
        pfSrcDest[i] = std::sqrt(pfSrcDest[i]);
}

// The same factory call as the accelerated variant, with the portable FFT class.
int kxofFFTCreateInstance_Gen(CkxofFFT_If*& pFFT, int iBlockLength, int iZeroPaddingFactor,
                              CkxofFFT_If::_Fft_Windows_ eWindow)
{
    return kxoFFTFactory::create<CkxofFFTGen>(pFFT, iBlockLength, iZeroPaddingFactor, eWindow);
}

// Destroys through the same factory, with the portable class.
int kxofFFTDestroyInstance_Gen(CkxofFFT_If*& pFFT)
{
    return kxoFFTFactory::destroy<CkxofFFTGen>(pFFT);
}
