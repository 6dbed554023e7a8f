#pragma once

#include <fftw3.h>

#include "kxoVecLib/kxofFFT.h"

// Accelerated FFT: FFTW's single-precision real transforms, planned once per length and process.
// A transform copies into the plan's own buffers (so any caller alignment works), executes the
// plan and reorders into the spectrum layout; it allocates nothing.
class CkxofFFTAltiVec : public CkxofFFT_If
{
public:
    CkxofFFTAltiVec(int iBlockLength, int iZeroPaddingFactor, _Fft_Windows_ eWindow);
    ~CkxofFFTAltiVec() override;

    int kxofFFT(float* pfDest, float* pfSrc) override;
    int kxofIFFT(float* pfDest, float* pfSrc) override;
    int kxofFFTMagnitudes(float* pfMagnitude, const float* pfSrc, float fOffset) override;
    const float* GetLastBins() const override { return &m_pfcFreq[0][0]; }

protected:
    int BuildFFTTables() override;
    int FreeFFTTables() override;

private:
    int m_iHalfLength;         // N/2
    float* m_pfTime;           // N real samples
    fftwf_complex* m_pfcFreq;  // bins 0 .. N/2
    fftwf_plan m_hForwardPlan; // m_pfTime -> m_pfcFreq
    fftwf_plan m_hInversePlan; // m_pfcFreq -> m_pfTime (destroys m_pfcFreq)
    bool m_bOwnsPlans = false; // false: the process-wide plans of this length (or none)
};
