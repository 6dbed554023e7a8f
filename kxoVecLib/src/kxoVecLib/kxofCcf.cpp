/*
 * Cross-correlates two real sequences through a real FFT. Both inputs are copied into zeroed
 * power-of-two buffers, both are transformed, and the first spectrum is multiplied by the
 * conjugate of the second. The product is scaled and inverse-transformed, and the circular result
 * is then unrolled so that negative lags come first. The constructor allocates both buffers and
 * the FFT object, and the factory hands out only objects that have all three. Every correlation
 * also records the maximum over the non-negative lags.
 */
#include "kxoVecLib/kxofCcf.h"

#include <cstring>
#include <new>

#include "kxoVecLib/kxoAllocator.h"
#include "kxoVecLib/kxoAssert.h"
#include "kxoVecLib/kxoVecLib.h"

// noexcept, so an allocation failure yields null instead of an exception, and the factory can test
// for it.
void* CkxofCcf_If::operator new(std::size_t uiSize) noexcept
{
    return kxoAllocator::malloc(static_cast<int>(uiSize), kxoAlloc::kAlign8);
}

void CkxofCcf_If::operator delete(void* pvPtr) noexcept
{
    kxoAllocator::free(pvPtr);
}

// Both lengths are at most the block size B, so the linear result has at most 2B-1 lags. That fits
// in M >= 2B without circular wrap-around mixing lags. For B=1, 2B=2 is raised to 4.
CkxofCcf_If::CkxofCcf_If(int iInputBlockSize, int iNormalize)
    : m_iInputBlockSize(iInputBlockSize),
      m_iFFTLength(kxoUtilInt2PowTwo(2 * iInputBlockSize < 4 ? 4 : 2 * iInputBlockSize)),
      m_apfBuffer{nullptr, nullptr}, m_pCFFT(nullptr), m_iNormalize(iNormalize), m_iMaxIdx(0),
      m_fMaxValue(0.F)
{
    kxoAssert(!(iInputBlockSize <= 0));
    kxoVecLibDispatcher();
    m_apfBuffer[0] = kxofMalloc(m_iFFTLength);
    m_apfBuffer[1] = kxofMalloc(m_iFFTLength);
    // A failed creation leaves m_pCFFT null, so IsComplete rejects the object and the destructor
    // skips the release.
    if (kxofFFTCreateInstance(m_pCFFT, m_iFFTLength, 1, CkxofFFT_If::kWindowRect) != kxoVecLibNoError)
        m_pCFFT = nullptr;
}

CkxofCcf_If::~CkxofCcf_If()
{
    kxofFree(m_apfBuffer[0]);
    kxofFree(m_apfBuffer[1]);
    if (m_pCFFT)
        kxofFFTDestroyInstance(m_pCFFT);
}

bool CkxofCcf_If::IsComplete() const
{
    return m_apfBuffer[0] && m_apfBuffer[1] && m_pCFFT;
}

int CkxofCcf_If::GetCcfLength(int* piLengths)
{
    // For lengths 3 and 5 this gives 7.
    return piLengths[0] + piLengths[1] - 1;
}

int CkxofCcf_If::kxofCcf(float* pfDest, float* pfSrc1, float* pfSrc2, int* piLengths)
{
    kxoAssert(!((pfSrc1 == 0) || (pfSrc2 == 0)));
    // Longer inputs would not fit the buffers (and would wrap around the circular correlation).
    kxoAssert(!((piLengths[0] <= 0) || (piLengths[1] <= 0) || (piLengths[0] > m_iInputBlockSize) ||
                (piLengths[1] > m_iInputBlockSize)));

    const int iM = m_iFFTLength;
    const int iL0 = piLengths[0];
    const int iL1 = piLengths[1];
    const int iLmin = (iL0 < iL1) ? iL0 : iL1;
    const int iCcfLength = GetCcfLength(piLengths);
    float* pfBuf1 = m_apfBuffer[0];
    float* pfBuf2 = m_apfBuffer[1];

    // The buffers are reused across calls, so the tail past each input must be zeroed again to act
    // as padding.
    kxofSetZero(pfBuf1, iM);
    kxofSetZero(pfBuf2, iM);
    std::memcpy(pfBuf1, pfSrc1, sizeof(float) * iL0);
    std::memcpy(pfBuf2, pfSrc2, sizeof(float) * iL1);

    float fStd1 = 1.F, fStd2 = 1.F;
    if (m_iNormalize)
    {
        // These run before the in-place FFT overwrites the samples.
        kxofRealCalcStd(pfBuf1, &fStd1, iL0);
        kxofRealCalcStd(pfBuf2, &fStd2, iL1);
    }

    m_pCFFT->kxofFFT(pfBuf1, pfBuf1);
    m_pCFFT->kxofFFT(pfBuf2, pfBuf2);

    // Conjugating the second spectrum makes the product a correlation rather than a convolution.
    kxofCompConj_I(pfBuf2, iM);
    kxofCompMul_I(pfBuf1, pfBuf2, iM / 2);
    // The inverse returns M times the signal, so the result is divided by M here.
    kxofRealMulC_I(pfBuf1, 1.F / iM, iM);
    if (m_iNormalize)
        kxofRealMulC_I(pfBuf1, 1.F / (iLmin * fStd1 * fStd2), iM);

    m_pCFFT->kxofIFFT(pfBuf1, pfBuf1);

    if (pfDest)
    {
        // Negative lags sit at the end of the circular result. The output starts at the most
        // negative lag with any overlap, -(L1 - 1), so it holds the complete correlation whichever
        // input is the longer one (for equal lengths that is lag -(Lmin - 1)).
        const int iStart = iM - iL1 + 1;
        // Example: M=8, L0=3, L1=5 gives iStart=4 and 7 values. Positions 4..7 (lags -4..-1) are
        // copied first, then positions 0..2 (lags 0..2).
        const int iFirst = (iM - iStart < iCcfLength) ? iM - iStart : iCcfLength;
        // With L1=1, iStart equals M and iFirst is 0. The modulo keeps the address at 0 instead of
        // one past the end.
        std::memcpy(pfDest, &pfBuf1[iStart % iM], sizeof(float) * iFirst);
        std::memcpy(&pfDest[iFirst], pfBuf1, sizeof(float) * (iCcfLength - iFirst));
    }

    // Position equals lag here, and this runs even when pfDest is null.
    kxofRealFindMax(pfBuf1, &m_fMaxValue, &m_iMaxIdx, iM / 2);
    return kxoVecLibNoError;
}

int kxofCcfCreateInstance(CkxofCcf_If*& pCcf, int iInputBlockSize, int iNormalize)
{
    pCcf = nullptr;
    // The upper bound keeps 2*iInputBlockSize and its rounded power of two within int range.
    if (iInputBlockSize <= 0 || iInputBlockSize > (1 << 26))
        return kxoVecLibInvalidArgError;
    CkxofCcf_If* pCNew = new CkxofCcf_If(iInputBlockSize, iNormalize);
    // Because the class's operator new is noexcept, a failed allocation gives null and the
    // constructor is not run.
    if (!pCNew)
        return kxoVecLibMemError;
    if (!pCNew->IsComplete())
    {
        delete pCNew;
        return kxoVecLibMemError;
    }
    pCcf = pCNew;
    return kxoVecLibNoError;
}

int kxofCcfDestroyInstance(CkxofCcf_If*& pCcf)
{
    if (!pCcf)
        return kxoVecLibInvalidArgError;
    delete pCcf;
    pCcf = nullptr;
    return kxoVecLibNoError;
}
