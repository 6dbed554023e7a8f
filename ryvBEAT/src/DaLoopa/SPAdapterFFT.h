// Windowed forward FFT to magnitudes for the loop tempo estimator, a thin adapter over the
// vector library's real FFT. All buffers are made by Init; FFT, ABS and RealThreshold allocate
// nothing. One instance is used by one thread at a time.
#pragma once

class CkxofFFT_If;

namespace kxoSPAdapter
{
class CFFT
{
public:
    enum WindowType_t
    {
        kNoWindow = 0,        // rectangular, the library applies no window
        kSineSquared = 1,     // periodic sin^2(pi n / N)
        kPeriodicBlackman = 2 // periodic Blackman; any other non-zero type selects it too
    };

    // Sets pCFFT to null first; 0 on success, 1000001 when the FFT or a buffer cannot be made
    // (iFFTSize must be a power of two of at least 4).
    static int CreateInstance(CFFT*& pCFFT, int iFFTSize, int iWindowType);
    // Releases the adapter and nulls the pointer; a null pointer is ignored.
    static int DestroyInstance(CFFT*& pCFFT);

    // (Re)builds window, work buffer and library FFT for size iFFTSize; 0 or 1000001.
    int Init(int iFFTSize, int iWindowType);

    // Forward transform of iFFTSize samples in place; the result is interleaved (re, im) pairs
    // of bins 0 to N/2-1, the real value of bin N/2 taking the place of the imaginary part of bin 0.
    void FFT(float* pfData);
    // Turns the interleaved spectrum in pfData into N/2 magnitudes (bins 0 to N/2-1).
    void ABS(float* pfData);
    // Every value below 1e-37 becomes 0, so that denormals do not reach later stages.
    void RealThreshold(float* pfData, int iLength);
    // Computes the periodic window of the given type and installs it in the library FFT.
    void ApplyPeriodicWindow(int iWindowType);

    // Library spectrum layout (real parts of bins 0..N/2, imaginary parts of 1..N/2-1) to
    // interleaved pairs and back; source and destination must differ.
    void InterleaveComplex(float* pfDest, const float* pfSrc) const;
    void SplitComplex(float* pfDest, const float* pfSrc) const;

    int GetSize() const { return m_iFFTSize; }

private:
    CFFT() = default;
    ~CFFT();
    CFFT(const CFFT&) = delete;
    CFFT& operator=(const CFFT&) = delete;

    void Release();

    int m_iFFTSize = 0;
    int m_iWindowType = 0;
    float* m_pfWindow = nullptr;
    float* m_pfWork = nullptr;
    CkxofFFT_If* m_pCFFT = nullptr;
};
} // namespace kxoSPAdapter
