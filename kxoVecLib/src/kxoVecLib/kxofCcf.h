#pragma once

#include <cstddef>

class CkxofFFT_If;

// Cross-correlation of two real sequences through the FFT.
//
// Made by kxofCcfCreateInstance (table entry kxofCCFCreateInstance) for inputs of up to
// iInputBlockSize samples each; all buffers are allocated there, a correlation allocates
// nothing. One object is used by one thread at a time.
class CkxofCcf_If
{
public:
    virtual ~CkxofCcf_If();

    // Number of output values for the input lengths piLengths[0] and piLengths[1]:
    // piLengths[0] + piLengths[1] - 1.
    static int GetCcfLength(int* piLengths);

    // Cross-correlation c[m] = sum_n pfSrc1[n + m] pfSrc2[n] of pfSrc1 (piLengths[0] samples)
    // with pfSrc2 (piLengths[1] samples), both from 1 to the input block size.
    // pfDest (GetCcfLength values) holds every lag with overlap, from -(piLengths[1] - 1) to
    // piLengths[0] - 1: lag p - (piLengths[1] - 1) at position p (for equal lengths L the centre
    // L - 1 is lag 0). With the normalise flag the result is divided by
    // Lmin * std(pfSrc1) * std(pfSrc2) (Lmin the shorter length; sample standard deviations, no
    // mean removed). pfDest may be null: then only the maximum over the non-negative lags is
    // updated. Returns 0.
    int kxofCcf(float* pfDest, float* pfSrc1, float* pfSrc2, int* piLengths);

    // Value and lag of the maximum over the non-negative lags of the last correlation.
    float GetLastMaxValue() const { return m_fMaxValue; }
    int GetLastMaxIdx() const { return m_iMaxIdx; }

    static void* operator new(std::size_t uiSize) noexcept;
    static void operator delete(void* pvPtr) noexcept;

private:
    friend int kxofCcfCreateInstance(CkxofCcf_If*& pCcf, int iInputBlockSize, int iNormalize);

    CkxofCcf_If(int iInputBlockSize, int iNormalize);
    CkxofCcf_If(const CkxofCcf_If&) = delete;
    CkxofCcf_If& operator=(const CkxofCcf_If&) = delete;

    bool IsComplete() const;

    int m_iInputBlockSize;
    int m_iFFTLength; // next power of two at or above twice the input block size (at least 4)
    float* m_apfBuffer[2];
    CkxofFFT_If* m_pCFFT; // length m_iFFTLength, factor 1, rectangular
    int m_iNormalize;
    int m_iMaxIdx;
    float m_fMaxValue;
};

// Factory of the cross-correlation object: 5000003 when iInputBlockSize <= 0, 1000001 when
// the object, its buffers or its FFT cannot be allocated, else 0 with pCcf set.
int kxofCcfCreateInstance(CkxofCcf_If*& pCcf, int iInputBlockSize, int iNormalize);

// 5000003 for a null pointer, else destroys the object, nulls the pointer and returns 0.
int kxofCcfDestroyInstance(CkxofCcf_If*& pCcf);
