// Parts of the FFT object shared by both implementations: window, input preparation, memory.

#include "kxoVecLib/kxofFFT.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kxoVecLib/kxoAllocator.h"
#include "kxoVecLib/kxoAssert.h"
#include "kxoVecLib/kxoAvxKernels.h"
#include "kxoVecLib/kxoCpuFeatures.h"
#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLib/kxoVecLibConstants.h"

void* CkxofFFT_If::operator new(std::size_t uiSize) noexcept
{
    return kxoAllocator::malloc(static_cast<int>(uiSize), kxoAlloc::kAlign8);
}

void CkxofFFT_If::operator delete(void* pvPtr) noexcept
{
    kxoAllocator::free(pvPtr);
}

CkxofFFT_If::CkxofFFT_If(int iBlockLength, int iZeroPaddingFactor, _Fft_Windows_ eWindow)
    : m_iFFTLength(iBlockLength * iZeroPaddingFactor), m_iBlockLength(iBlockLength), m_pfWindow(nullptr),
      m_eLastError(0), m_eWindow(eWindow)
{
    // 16-byte alignment: the window is multiplied in groups of 4 floats.
    m_pfWindow = kxoAllocator::malloc<float>(m_iBlockLength, kxoAlloc::kAlign16);
    if (!m_pfWindow)
    {
        m_eLastError = kxoVecLibMemError;
        return;
    }
    CalculateWindow(eWindow);
}

CkxofFFT_If::~CkxofFFT_If()
{
    kxoAllocator::free(m_pfWindow);
    m_pfWindow = nullptr;
}

void CkxofFFT_If::kxofSetWindow(float* pfWindow)
{
    if (!m_pfWindow)
        return;
    if (pfWindow)
        std::memcpy(m_pfWindow, pfWindow, sizeof(float) * m_iBlockLength);
    else
        kxoAllocator::setZero(m_pfWindow, m_iBlockLength);
}

int CkxofFFT_If::kxofGetWindow(float* pfDest)
{
    if (pfDest && m_pfWindow)
        std::memcpy(pfDest, m_pfWindow, sizeof(float) * m_iBlockLength);
    return m_iBlockLength;
}

void CkxofFFT_If::CalculateWindow(_Fft_Windows_ eWindow)
{
    kxoAssert(!(!m_pfWindow));
    kxoAssert(!(m_iBlockLength < 4));

    const int iL = m_iBlockLength;
    // All arithmetic in float with the library's float pi, so that both implementations and
    // every platform compute the same window.
    const float fLp1 = static_cast<float>(iL + 1);
    const float fLm1 = static_cast<float>(iL - 1);
    switch (eWindow)
    {
    case kWindowRect:
        for (int i = 0; i < iL; i++)
            m_pfWindow[i] = 1.F;
        break;
    case kWindowSine:
        for (int i = 0; i < iL; i++)
            m_pfWindow[i] = std::sin(static_cast<float>(i + 1) * kxoPi / fLp1);
        break;
    case kWindowHann:
        for (int i = 0; i < iL; i++)
            m_pfWindow[i] = 0.5F * (1.F - std::cos(kxo2Pi * static_cast<float>(i + 1) / fLp1));
        break;
    case kWindowHamming:
        for (int i = 0; i < iL; i++)
            m_pfWindow[i] = 0.54F - 0.46F * std::cos(kxo2Pi * static_cast<float>(i) / fLm1);
        break;
    case kWindowBlackman:
        for (int i = 0; i < iL; i++)
            m_pfWindow[i] = 0.42F - 0.5F * std::cos(kxo2Pi * static_cast<float>(i) / fLm1) +
                            0.08F * std::cos(2.F * kxo2Pi * static_cast<float>(i) / fLm1);
        break;
    case kWindowTriangular:
    case kWindowTriangular2:
        for (int i = 0; i < iL / 2; i++)
        {
            float fValue = 2.F * static_cast<float>(i) / fLm1;
            if (eWindow == kWindowTriangular2)
                fValue *= fValue;
            m_pfWindow[i] = fValue;
            m_pfWindow[iL - 1 - i] = fValue;
        }
        break;
    case kWindowUser:
    default:
        kxoAllocator::setZero(m_pfWindow, iL);
        break;
    }
}

int CkxofFFT_If::Log2(int iNum)
{
    int iLog = 0;
    while (iLog < 31 && (1 << iLog) < iNum)
        iLog++;
    return iLog;
}

void CkxofFFT_If::PrepareInput(float* pfDest, float* pfSrc)
{
    const int iL = m_iBlockLength;
    // A rectangular transform never applies its window, even one set later.
    if (m_eWindow == kWindowRect)
    {
        if (pfDest != pfSrc)
            std::memmove(pfDest, pfSrc, sizeof(float) * iL);
    }
    else
    {
        // Copy and window in one pass (every transform runs through here); the products are the
        // same as those of a copy followed by an in-place multiplication.
        const float* pfWindow = m_pfWindow;
        int i = kxoCpuHasAvx() ? kxoAvxWindowedCopy(pfDest, pfSrc, pfWindow, iL) : 0;
#if defined(__SSE2__)
        for (; i + 4 <= iL; i += 4)
            _mm_storeu_ps(&pfDest[i], _mm_mul_ps(_mm_loadu_ps(&pfSrc[i]), _mm_loadu_ps(&pfWindow[i])));
#endif
        for (; i < iL; i++)
            pfDest[i] = pfSrc[i] * pfWindow[i];
    }
    if (m_iFFTLength > iL)
        std::memset(&pfDest[iL], 0, sizeof(float) * (m_iFFTLength - iL));
}

void CkxofFFT_If::PrepareInput(float* pfDest, const float* pfSrc, float fOffset)
{
    const int iL = m_iBlockLength;
    // The same roundings as subtracting into a buffer first and windowing that: one for the
    // difference, one for the product.
    const bool bWindowed = m_eWindow != kWindowRect;
    const float* pfWindow = m_pfWindow;
    int i =
        kxoCpuHasAvx() ? kxoAvxCentredCopy(pfDest, pfSrc, fOffset, bWindowed ? pfWindow : nullptr, iL) : 0;
#if defined(__SSE2__)
    const __m128 v4Offset = _mm_set1_ps(fOffset);
    for (; i + 4 <= iL; i += 4)
    {
        const __m128 v4Centred = _mm_sub_ps(_mm_loadu_ps(&pfSrc[i]), v4Offset);
        _mm_storeu_ps(&pfDest[i], bWindowed ? _mm_mul_ps(v4Centred, _mm_loadu_ps(&pfWindow[i])) : v4Centred);
    }
#endif
    for (; i < iL; i++)
        pfDest[i] = bWindowed ? (pfSrc[i] - fOffset) * pfWindow[i] : pfSrc[i] - fOffset;
    if (m_iFFTLength > iL)
        std::memset(&pfDest[iL], 0, sizeof(float) * (m_iFFTLength - iL));
}
