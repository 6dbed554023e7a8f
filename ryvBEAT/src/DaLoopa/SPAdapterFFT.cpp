/*
 * Wraps the vector library's real FFT for framed analysis. Init makes the window, a scratch buffer
 * and the transform. FFT writes the spectrum into the caller's frame as interleaved complex pairs,
 * and ABS turns those pairs back into N/2 magnitudes through the same scratch buffer, so each
 * frame goes FFT, then ABS, then RealThreshold.
 */
#include "DaLoopa/SPAdapterFFT.h"

#include "DaLoopa/DaLoopaErrors.h"

#include "kxoVecLib/kxoAllocator.h"
#include "kxoVecLib/kxoAssert.h"
#include "kxoVecLib/kxoVecLib.h"

#include <cmath>
#include <new>

namespace kxoSPAdapter
{
namespace
{
// Magnitudes below this are denormal territory and carry no information.
const float kfMagnitudeFloor = 1e-37F;

bool IsPowOfTwo(int iValue)
{
    return iValue > 0 && (iValue & (iValue - 1)) == 0;
}
} // namespace

int CFFT::CreateInstance(CFFT*& pCFFT, int iFFTSize, int iWindowType)
{
    pCFFT = nullptr;
    CFFT* pCNew = new (std::nothrow) CFFT();
    if (!pCNew)
        return kDaLoopaCreateFailed;
    if (pCNew->Init(iFFTSize, iWindowType) != kDaLoopaNoError)
    {
        delete pCNew;
        return kDaLoopaCreateFailed;
    }
    pCFFT = pCNew;
    return kDaLoopaNoError;
}

int CFFT::DestroyInstance(CFFT*& pCFFT)
{
    delete pCFFT;
    pCFFT = nullptr;
    return kDaLoopaNoError;
}

CFFT::~CFFT()
{
    Release();
}

// Every pointer is nulled and the size zeroed, so a second Init, or the destructor after a failed
// Init, frees nothing twice.
void CFFT::Release()
{
    if (m_pCFFT)
        kxofFFTDestroyInstance(m_pCFFT);
    kxoAllocator::free(m_pfWindow);
    kxoAllocator::free(m_pfWork);
    m_pfWindow = nullptr;
    m_pfWork = nullptr;
    m_iFFTSize = 0;
}

int CFFT::Init(int iFFTSize, int iWindowType)
{
    kxoVecLibDispatcher();
    Release();
    if (!IsPowOfTwo(iFFTSize) || iFFTSize < 4)
        return kDaLoopaCreateFailed;

    m_pfWindow = kxoAllocator::malloc<float>(iFFTSize, kxoAlloc::kAlign32);
    m_pfWork = kxoAllocator::malloc<float>(iFFTSize, kxoAlloc::kAlign32);
    if (!m_pfWindow || !m_pfWork)
        return kDaLoopaCreateFailed;
    // Any type other than kNoWindow asks the library for a user window, which ApplyPeriodicWindow
    // then sets.
    const CkxofFFT_If::_Fft_Windows_ eKind =
        iWindowType != kNoWindow ? CkxofFFT_If::kWindowUser : CkxofFFT_If::kWindowRect;
    if (kxofFFTCreateInstance(m_pCFFT, iFFTSize, 1, eKind) != 0 || !m_pCFFT)
        return kDaLoopaCreateFailed;
    m_iFFTSize = iFFTSize;
    if (iWindowType != kNoWindow)
        ApplyPeriodicWindow(iWindowType);
    m_iWindowType = iWindowType;
    return kDaLoopaNoError;
}

void CFFT::ApplyPeriodicWindow(int iWindowType)
{
    kxoAssert(!(m_pCFFT == __null));
    // Periodic (not symmetric) windows: frames overlap by a whole number of hops, so the
    // window repeats with period N.
    const double dStep = 2.0 * M_PI / m_iFFTSize;
    for (int n = 0; n < m_iFFTSize; n++)
    {
        // sin^2(pi n / N) is the periodic Hann window, and any other type gets Blackman; with N =
        // 4 at n = 2, both give 1.
        if (iWindowType == kSineSquared)
        {
            const double dSin = std::sin(0.5 * dStep * n);
            m_pfWindow[n] = static_cast<float>(dSin * dSin);
        }
        else
            m_pfWindow[n] =
                static_cast<float>(0.42 - 0.5 * std::cos(dStep * n) + 0.08 * std::cos(2.0 * dStep * n));
    }
    m_pCFFT->kxofSetWindow(m_pfWindow);
    m_iWindowType = iWindowType;
}

void CFFT::FFT(float* pfData)
{
    kxoAssert(!(m_pCFFT == __null));
    kxoAssert(!(pfData == __null));
    m_pCFFT->kxofFFT(m_pfWork, pfData);
    InterleaveComplex(pfData, m_pfWork);
}

void CFFT::ABS(float* pfData)
{
    kxoAssert(!(m_pCFFT == __null));
    kxoAssert(!(pfData == __null));
    // Reads the interleaved pairs that FFT left in pfData, so it gives magnitudes only when called
    // right after FFT on the same buffer.
    SplitComplex(m_pfWork, pfData);
    kxofCompAbs(pfData, m_pfWork, m_iFFTSize / 2);
}

void CFFT::RealThreshold(float* pfData, int iLength)
{
    kxoAssert(!(pfData == __null));
    kxofRealLThresh_I(pfData, kfMagnitudeFloor, 0.F, iLength);
}

void CFFT::InterleaveComplex(float* pfDest, const float* pfSrc) const
{
    // Source and destination must differ: pair k reads slots k and iHalf + k, which an in-place
    // pass would already have overwritten.
    kxoAssert(!(pfDest == pfSrc));
    const int iHalf = m_iFFTSize / 2;
    // Slots 0 and iHalf form pair 0, then slots k and iHalf + k form pair k; SplitComplex undoes
    // exactly this order.
    pfDest[0] = pfSrc[0];
    pfDest[1] = pfSrc[iHalf];
    for (int k = 1; k < iHalf; k++)
    {
        pfDest[2 * k] = pfSrc[k];
        pfDest[2 * k + 1] = pfSrc[iHalf + k];
    }
}

void CFFT::SplitComplex(float* pfDest, const float* pfSrc) const
{
    kxoAssert(!(pfDest == pfSrc));
    const int iHalf = m_iFFTSize / 2;
    pfDest[0] = pfSrc[0];
    pfDest[iHalf] = pfSrc[1];
    for (int k = 1; k < iHalf; k++)
    {
        pfDest[k] = pfSrc[2 * k];
        pfDest[iHalf + k] = pfSrc[2 * k + 1];
    }
}
} // namespace kxoSPAdapter
