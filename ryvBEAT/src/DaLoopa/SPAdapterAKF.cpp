/*
 * Computes an autocorrelation through the FFT. The input is zero-padded to the full transform
 * length, transformed, multiplied bin by bin with its own conjugate and transformed back, all in
 * the buffers made by CreateInstance.
 */
#include "DaLoopa/SPAdapterAKF.h"

#include "DaLoopa/DaLoopaErrors.h"

#include "kxoVecLib/kxoAllocator.h"
#include "kxoVecLib/kxoAssert.h"
#include "kxoVecLib/kxoVecLib.h"

#include <cstring>
#include <new>

namespace kxoSPAdapter
{
int CAKF::CreateInstance(CAKF*& pCAKF, int iLength)
{
    pCAKF = nullptr;
    // The length must be a power of two of at least 4: 12 fails, because 12 & 11 is 8.
    if (iLength < 4 || (iLength & (iLength - 1)) != 0)
        return kDaLoopaCreateFailed;
    kxoVecLibDispatcher();

    CAKF* pCNew = new (std::nothrow) CAKF();
    if (!pCNew)
        return kDaLoopaCreateFailed;
    pCNew->m_pfConjSpectrum = kxoAllocator::malloc<float>(iLength, kxoAlloc::kAlign32);
    if (!pCNew->m_pfConjSpectrum ||
        kxofFFTCreateInstance(pCNew->m_pCFFT, iLength, 1, CkxofFFT_If::kWindowRect) != 0 || !pCNew->m_pCFFT)
    {
        delete pCNew;
        return kDaLoopaCreateFailed;
    }
    pCNew->m_iMaxBlockSize = iLength;
    pCAKF = pCNew;
    return kDaLoopaNoError;
}

int CAKF::DestroyInstance(CAKF*& pCAKF)
{
    delete pCAKF;
    pCAKF = nullptr;
    return kDaLoopaNoError;
}

CAKF::~CAKF()
{
    if (m_pCFFT)
        kxofFFTDestroyInstance(m_pCFFT);
    kxoAllocator::free(m_pfConjSpectrum);
}

void CAKF::AKF(const float* pfInput, float* pfOutput, int iLength)
{
    kxoAssert(!(pfInput == __null || pfOutput == __null));
    kxoAssert(!(iLength > m_iMaxBlockSize));
    kxoAssert(!(iLength < 0));

    // Clearing all N values first supplies the zero padding. When N is at least twice iLength,
    // this keeps the wrap-around of the circular correlation away from the lags below iLength.
    kxofSetZero(pfOutput, m_iMaxBlockSize);
    if (iLength > 0)
        std::memcpy(pfOutput, pfInput, sizeof(float) * iLength);
    m_pCFFT->kxofFFT(pfOutput, pfOutput);
    // |X|^2 = X conj(X): the power spectrum is the transform of the autocorrelation.
    std::memcpy(m_pfConjSpectrum, pfOutput, sizeof(float) * m_iMaxBlockSize);
    kxofCompConj_I(m_pfConjSpectrum, m_iMaxBlockSize);
    kxofCompMul_I(pfOutput, m_pfConjSpectrum, m_iMaxBlockSize / 2);
    m_pCFFT->kxofIFFT(pfOutput, pfOutput);
}
} // namespace kxoSPAdapter
