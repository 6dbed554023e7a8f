#pragma once

#include "kxoVecLib/kxofFFT.h"

// Portable FFT: the library's own real DFT (kxoRealDft), reordered into the spectrum layout.
class CkxofFFTGen : public CkxofFFT_If
{
public:
    CkxofFFTGen(int iBlockLength, int iZeroPaddingFactor, _Fft_Windows_ eWindow);
    ~CkxofFFTGen() override;

    int kxofFFT(float* pfDest, float* pfSrc) override;
    int kxofIFFT(float* pfDest, float* pfSrc) override;
    int kxofFFTMagnitudes(float* pfMagnitude, const float* pfSrc, float fOffset) override;
    const float* GetLastBins() const override { return m_pfScratch; }

protected:
    // The DFT builds its tables on the first transform: nothing to do here.
    int BuildFFTTables() override { return 0; }
    int FreeFFTTables() override { return 0; }

private:
    int* m_piIpTable;   // bit-reversal work table; element 0 = 0 until the tables are built
    float* m_pfWTable;  // twiddle table
    float* m_pfScratch; // FFT length floats: the transform runs here, so pfSrc stays intact
};
