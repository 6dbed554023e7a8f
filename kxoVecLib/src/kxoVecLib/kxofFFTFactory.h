/*
 * Checks FFT arguments, then builds or deletes the concrete CkxofFFT_If type given as the template
 * argument, so both FFT factories share one set of rules. create sets pFFT to null first and
 * assigns it only after the new object reports no error, so on every failure the caller holds
 * null.
 */
#pragma once

#include <new>

#include "kxoVecLib/kxoVecLib.h"

// Shared steps of both FFT factories: argument checks, construction, error reporting.
namespace kxoFFTFactory
{
inline bool isPowOfTwo(int iNum)
{
    // Clearing the lowest set bit leaves zero only for powers of two: 8 & 7 == 0 passes, 12 & 11
    // == 8 fails, and zero or negative numbers fail the first test.
    return iNum > 0 && (iNum & (iNum - 1)) == 0;
}

template <class TFFT>
int create(CkxofFFT_If*& pFFT, int iBlockLength, int iZeroPaddingFactor, CkxofFFT_If::_Fft_Windows_ eWindow)
{
    pFFT = nullptr;
    // A padding factor of 1 passes because 1 is a power of two; for example, block 4096 with
    // factor 2 gives an FFT length of 8192.
    if (!isPowOfTwo(iBlockLength) || iBlockLength < 4 || !isPowOfTwo(iZeroPaddingFactor))
        return kxoVecLibInvalidArgError;
    if (eWindow < CkxofFFT_If::kWindowRect || eWindow >= CkxofFFT_If::kNumOfWindows)
        return kxoVecLibInvalidArgError;
    // The FFT length must stay a representable int.
    if (static_cast<long long>(iBlockLength) * iZeroPaddingFactor > (1 << 28))
        return kxoVecLibInvalidArgError;

    TFFT* pCNew = new TFFT(iBlockLength, iZeroPaddingFactor, eWindow);
    if (!pCNew)
        return kxoVecLibMemError;
    // A constructor that failed to allocate still returns an object, with kxoVecLibMemError
    // recorded in it; that object is deleted here so the caller never gets a half-built FFT.
    if (pCNew->GetLastError() != kxoVecLibNoError)
    {
        delete pCNew;
        return kxoVecLibMemError;
    }
    pFFT = pCNew;
    return kxoVecLibNoError;
}

template <class TFFT>
int destroy(CkxofFFT_If*& pFFT)
{
    // dynamic_cast rejects an object created as another FFT type, so each factory deletes only the
    // type it builds.
    if (!pFFT || !dynamic_cast<TFFT*>(pFFT))
        return kxoVecLibInvalidArgError;
    delete pFFT;
    pFFT = nullptr;
    return kxoVecLibNoError;
}
} // namespace kxoFFTFactory
