#pragma once

#include <cstddef>

// Real FFT object of the library.
//
// Spectrum layout of every real FFT of length N (N a power of two), used by every complex
// operation of the vector table:
//   position 0             real value of bin 0 (the sum of the input)
//   positions 1 .. N/2-1   real parts of bins 1 .. N/2-1
//   position N/2           real value of bin N/2 (the alternating sum of the input)
//   positions N/2+1 .. N-1 imaginary parts of bins 1 .. N/2-1
// Bin k is X[k] = sum_n x[n] e^(-2 pi i k n / N): the forward transform is unscaled, the
// inverse returns N times the signal (callers divide by N themselves).
//
// Objects are made and released only through the table entries kxofFFTCreateInstance and
// kxofFFTDestroyInstance (see kxoVecLib.h). All buffers and tables are allocated at creation;
// a transform allocates nothing. One object is used by one thread at a time; separate objects
// are independent.
class CkxofFFT_If
{
public:
    // Analysis windows, computed over the block length L (not the FFT length), i = 0 .. L-1.
    enum _Fft_Windows_
    {
        kWindowRect = 0,        // 1; never applied by the transform
        kWindowSine = 1,        // sin((i+1) pi / (L+1))
        kWindowHann = 2,        // 0.5 (1 - cos(2 pi (i+1) / (L+1))), no zero at either end
        kWindowHamming = 3,     // 0.54 - 0.46 cos(2 pi i / (L-1))
        kWindowBlackman = 4,    // 0.42 - 0.5 cos(2 pi i / (L-1)) + 0.08 cos(4 pi i / (L-1))
        kWindowTriangular = 5,  // 2i / (L-1) for i < L/2, mirrored
        kWindowTriangular2 = 6, // (2i / (L-1))^2 for i < L/2, mirrored
        kWindowUser = 7,        // zeros until set with kxofSetWindow

        kNumOfWindows
    };

    // Forward transform: reads m_iBlockLength samples of pfSrc, zero pads to the FFT length,
    // applies the window (unless rectangular) and writes the FFT length floats of the spectrum
    // to pfDest. pfDest may equal pfSrc (then it must hold FFT length floats). Returns 0.
    virtual int kxofFFT(float* pfDest, float* pfSrc) = 0;

    // Inverse transform of a spectrum of FFT length floats into FFT length real values, N
    // times the inverse DFT. pfSrc is left unchanged; pfDest may equal pfSrc. Returns 0.
    // Meant for objects with zero-padding factor 1.
    virtual int kxofIFFT(float* pfDest, float* pfSrc) = 0;

    // Copies block-length values into the window; a null pointer clears it to zeros.
    void kxofSetWindow(float* pfWindow);

    // Copies the window to pfDest unless it is null; returns the block length.
    int kxofGetWindow(float* pfDest);

    // Fills the window by kind (see _Fft_Windows_); kWindowUser clears it.
    void CalculateWindow(_Fft_Windows_ eWindow);

    // The smallest k with 2^k >= iNum (0 for 1, 3 for 5, 10 for 1000 and 1024).
    static int Log2(int iNum);

    int GetFFTLength() const { return m_iFFTLength; }
    int GetBlockLength() const { return m_iBlockLength; }
    // 0, or 1000001 when a buffer could not be allocated (such objects are never handed out).
    int GetLastError() const { return m_eLastError; }

    // Objects live on the library's allocator (alignment 8); allocation failure yields null
    // instead of an exception, so the factories can report 1000001.
    static void* operator new(std::size_t uiSize) noexcept;
    static void operator delete(void* pvPtr) noexcept;

protected:
    CkxofFFT_If(int iBlockLength, int iZeroPaddingFactor, _Fft_Windows_ eWindow);
    virtual int BuildFFTTables() = 0;
    virtual int FreeFFTTables() = 0;

public:
    virtual ~CkxofFFT_If();

    // Magnitudes of bins 0 .. N/2-1 of the forward transform of the block pfSrc[i] - fOffset,
    // windowed and padded as kxofFFT does: exactly what kxofCompAbs gives of kxofFFT's spectrum
    // of that block. For callers that need only magnitudes: no spectrum is written, which saves
    // its reordering into the spectrum layout, a pass over it and a copy of the offset block.
    // pfMagnitude receives N/2 floats; pfSrc is left unchanged. Returns 0.
    virtual int kxofFFTMagnitudes(float* pfMagnitude, const float* pfSrc, float fOffset) = 0;

    // The bins of this object's last forward transform (kxofFFT or kxofFFTMagnitudes) where the
    // transform left them: bin k (0 < k < N/2) is (p[2k], p[2k + 1]), the values kxofFFT writes
    // to positions k and N/2 + k; p[0] is bin 0's real part. Valid until this object's next
    // transform, so a caller that alternates two objects keeps the previous frame's bins
    // without a copy.
    virtual const float* GetLastBins() const = 0;

protected:
    // Steps shared by both implementations before the transform proper: copy, zero padding,
    // window. Leaves FFT length time samples in pfDest.
    void PrepareInput(float* pfDest, float* pfSrc);
    // The same for the block pfSrc[i] - fOffset (an offset of 0 gives exactly the above).
    void PrepareInput(float* pfDest, const float* pfSrc, float fOffset);

    int m_iFFTLength;   // N = block length * zero-padding factor
    int m_iBlockLength; // input samples per transform
    float* m_pfWindow;  // block-length floats, owned
    int m_eLastError;   // 0, or 1000001 when a buffer could not be allocated
    _Fft_Windows_ m_eWindow;

private:
    CkxofFFT_If(const CkxofFFT_If&) = delete;
    CkxofFFT_If& operator=(const CkxofFFT_If&) = delete;
};
