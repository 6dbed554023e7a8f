/*
 * Computes windowed real FFTs and their inverse with the library's own real DFT, in one scratch
 * buffer of FFT length, so the caller's input is not overwritten. Each forward transform fills the
 * scratch through the base class's PrepareInput and runs kxoRealDft in place. It then unpacks the
 * DFT's packed output into separate halves for real and imaginary parts; the inverse does the
 * packing first. The bit-reversal and twiddle tables start zeroed and are filled on the first
 * transform, then reused by every later one.
 */
#include "kxoVecLib/kxofFFTGen.h"

#include <cmath>
#include <cstring>

#include "kxoVecLib/kxoAllocator.h"
#include "kxoVecLib/kxoAssert.h"
#include "kxoVecLib/kxoRealDft.h"
#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLib/kxoVecLibVariants.h"

CkxofFFTGen::CkxofFFTGen(int iBlockLength, int iZeroPaddingFactor, _Fft_Windows_ eWindow)
    : CkxofFFT_If(iBlockLength, iZeroPaddingFactor, eWindow), m_piIpTable(nullptr), m_pfWTable(nullptr),
      m_pfScratch(nullptr)
{
    m_piIpTable = kxoAllocator::malloc<int>(kxoRealDftIpTableSize(m_iFFTLength), kxoAlloc::kAlign8);
    m_pfWTable = kxoAllocator::malloc<float>(kxoRealDftWTableSize(m_iFFTLength), kxoAlloc::kAlign8);
    m_pfScratch = kxoAllocator::malloc<float>(m_iFFTLength, kxoAlloc::kAlign8);
    // When any allocation fails, the object stays alive with m_eLastError set; the factory checks
    // this and deletes it, and every transform asserts that the error is clear.
    if (!m_piIpTable || !m_pfWTable || !m_pfScratch)
    {
        m_eLastError = kxoVecLibMemError;
        return;
    }
    // A zeroed ip table marks the tables as not yet built, which is what makes the first
    // kxoRealDft call fill them.
    kxoAllocator::setZero(m_piIpTable, kxoRealDftIpTableSize(m_iFFTLength));
    kxoAllocator::setZero(m_pfWTable, kxoRealDftWTableSize(m_iFFTLength));
}

CkxofFFTGen::~CkxofFFTGen()
{
    kxoAllocator::free(m_piIpTable);
    kxoAllocator::free(m_pfWTable);
    kxoAllocator::free(m_pfScratch);
}

int CkxofFFTGen::kxofFFT(float* pfDest, float* pfSrc)
{
    kxoAssert(!((pfDest == 0) || (pfSrc == 0)));
    kxoAssert(!((m_pfWindow == 0)));
    kxoAssert(!(m_eLastError != 0));

    PrepareInput(m_pfScratch, pfSrc);
    kxoRealDft(m_iFFTLength, 1, m_pfScratch, m_piIpTable, m_pfWTable);

    // (X0, X[N/2], Re X1, Im X1, ...) -> real parts of bins 0 .. N/2, imaginary parts 1 .. N/2-1
    const int iHalf = m_iFFTLength / 2;
    // For N = 8: pfDest[0] = X0 and pfDest[4] = X4, pfDest[1..3] = Re X1..X3, pfDest[5..7] = Im
    // X1..X3, so all N floats are used.
    pfDest[0] = m_pfScratch[0];
    pfDest[iHalf] = m_pfScratch[1];
    for (int k = 1; k < iHalf; k++)
    {
        pfDest[k] = m_pfScratch[2 * k];
        pfDest[iHalf + k] = m_pfScratch[2 * k + 1];
    }
    return kxoVecLibNoError;
}

int CkxofFFTGen::kxofFFTMagnitudes(float* pfMagnitude, const float* pfSrc, float fOffset)
{
    kxoAssert(!((pfMagnitude == 0) || (pfSrc == 0)));
    kxoAssert(!((m_pfWindow == 0)));
    kxoAssert(!(m_eLastError != 0));

    PrepareInput(m_pfScratch, pfSrc, fOffset);
    kxoRealDft(m_iFFTLength, 1, m_pfScratch, m_piIpTable, m_pfWTable);

    // (X0, X[N/2], Re X1, Im X1, ...): kxofCompAbs's arithmetic on bins 0 .. N/2-1
    const int iHalf = m_iFFTLength / 2;
    // Bin 0 of a real signal is purely real, so its magnitude is its absolute value; the Nyquist
    // term in m_pfScratch[1] is left out, which gives exactly N/2 magnitudes.
    pfMagnitude[0] = std::fabs(m_pfScratch[0]);
    for (int k = 1; k < iHalf; k++)
    {
        const float fRe = m_pfScratch[2 * k], fIm = m_pfScratch[2 * k + 1];
        pfMagnitude[k] = std::sqrt(fRe * fRe + fIm * fIm);
    }
    return kxoVecLibNoError;
}

int CkxofFFTGen::kxofIFFT(float* pfDest, float* pfSrc)
{
    kxoAssert(!((pfDest == 0) || (pfSrc == 0)));
    kxoAssert(!((m_pfWindow == 0)));
    kxoAssert(!(m_eLastError != 0));

    const int iHalf = m_iFFTLength / 2;
    // Reverses the unpacking in kxofFFT: pfSrc holds the real parts of bins 0 .. N/2 first, then
    // the imaginary parts of bins 1 .. N/2-1.
    m_pfScratch[0] = pfSrc[0];
    m_pfScratch[1] = pfSrc[iHalf];
    for (int k = 1; k < iHalf; k++)
    {
        m_pfScratch[2 * k] = pfSrc[k];
        m_pfScratch[2 * k + 1] = pfSrc[iHalf + k];
    }
    // Runs in the same scratch, so after an inverse GetLastBins points at the half-scale time
    // signal, not at spectrum bins.
    kxoRealDft(m_iFFTLength, -1, m_pfScratch, m_piIpTable, m_pfWTable);

    // The DFT's inverse gives N/2 times the signal; the contract is N times.
    for (int i = 0; i < m_iFFTLength; i++)
        pfDest[i] = 2.F * m_pfScratch[i];
    return kxoVecLibNoError;
}
