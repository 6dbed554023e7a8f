/*
 * Builds a FIR filter whose delay line and coefficient copy are allocated before the object, so a
 * failed allocation leaves nothing behind. Process shifts the delay line one place per sample and
 * sums products from the newest input to the oldest. The block forms call the single-sample form
 * once per sample, so a block gives exactly the results of feeding the same samples one at a time.
 * Reset zeroes the delay line and keeps the coefficients.
 */
#include "OnsetTracking/FIRFilter.h"

#include "OnsetTracking/OnsetErrors.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace kxoOnsetTracking
{
int CFIRFilter::CreateInstance(CFIRFilter*& pCFIRFilter, const float* pfCoeffs, int iLength)
{
    pCFIRFilter = nullptr;
    if (!pfCoeffs || iLength <= 0)
        return kInvalidParam;

    // The trailing () zero-initialises the delay line, so the first outputs see silence before the
    // input. The coefficient array is left uninitialised and is filled only after the object
    // exists.
    auto* pfDelayLine = new (std::nothrow) float[static_cast<std::size_t>(iLength)]();
    auto* pfCoeffCopy = new (std::nothrow) float[static_cast<std::size_t>(iLength)];
    if (pfDelayLine && pfCoeffCopy)
        pCFIRFilter = new (std::nothrow) CFIRFilter(pfDelayLine, pfCoeffCopy, iLength);
    // Reached when either array or the object could not be made; delete[] of a null pointer does
    // nothing, so both arrays are freed without checking which one failed.
    if (!pCFIRFilter)
    {
        delete[] pfDelayLine;
        delete[] pfCoeffCopy;
        return kCreateFailed;
    }
    // From here the copy belongs to the filter, and the caller's coefficients may change or go
    // away without affecting it.
    std::memcpy(pfCoeffCopy, pfCoeffs, sizeof(float) * static_cast<std::size_t>(iLength));
    return kNoError;
}

int CFIRFilter::DestroyInstance(CFIRFilter* pCFIRFilter)
{
    delete pCFIRFilter;
    return kNoError;
}

CFIRFilter::CFIRFilter(float* pfDelayLine, float* pfCoeffs, int iLength)
    : m_pfDelayLine(pfDelayLine), m_pfCoeffs(pfCoeffs), m_iLength(iLength)
{
}

CFIRFilter::~CFIRFilter()
{
    delete[] m_pfDelayLine;
    delete[] m_pfCoeffs;
}

float CFIRFilter::Process(float fInput)
{
    // The filters in use are short (a few dozen taps), so moving the delay line is cheaper than
    // the index arithmetic of a ring and keeps the summation order fixed.
    std::memmove(m_pfDelayLine + 1, m_pfDelayLine, sizeof(float) * static_cast<std::size_t>(m_iLength - 1));
    // Example with three taps and inputs 1 then 2: after the second call the delay line is [2, 1,
    // 0], so the result is 2*c0 + 1*c1 + 0*c2.
    m_pfDelayLine[0] = fInput;

    float fResult = m_pfDelayLine[0] * m_pfCoeffs[0];
    for (int i = 1; i < m_iLength; ++i)
        fResult = m_pfDelayLine[i] * m_pfCoeffs[i] + fResult;
    return fResult;
}

int CFIRFilter::Process(float* pfSrcDest, int iNumOfSamples)
{
    return Process(pfSrcDest, pfSrcDest, iNumOfSamples);
}

int CFIRFilter::Process(const float* pfSrc, float* pfDest, int iNumOfSamples)
{
    // Zero samples are accepted even with null pointers; only a negative count, or a null buffer
    // with samples to process, is rejected.
    if (iNumOfSamples < 0 || (iNumOfSamples > 0 && (!pfSrc || !pfDest)))
        return kInvalidParam;
    for (int i = 0; i < iNumOfSamples; ++i)
        pfDest[i] = Process(pfSrc[i]);
    return kNoError;
}

int CFIRFilter::Reset()
{
    std::memset(m_pfDelayLine, 0, sizeof(float) * static_cast<std::size_t>(m_iLength));
    return kNoError;
}
} // namespace kxoOnsetTracking
