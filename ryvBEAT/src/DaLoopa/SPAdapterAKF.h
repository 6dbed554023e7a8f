// Autocorrelation by FFT for the loop tempo estimator, a thin adapter over the vector library's
// real FFT. Buffers are made at creation; AKF allocates nothing. One thread at a time.
#pragma once

class CkxofFFT_If;

namespace kxoSPAdapter
{
class CAKF
{
public:
    // Sets pCAKF to null first. iLength (a power of two of at least 4) is the transform length
    // and the largest input accepted; 0, or 1000001 when the FFT or a buffer cannot be made.
    static int CreateInstance(CAKF*& pCAKF, int iLength);
    // Releases the adapter and nulls the pointer; a null pointer is ignored.
    static int DestroyInstance(CAKF*& pCAKF);

    // Autocorrelation of pfInput (iLength values) into pfOutput, which must hold GetLength()
    // values. With GetLength() at least 2 x iLength, pfOutput[m] for m = 0 .. iLength-1 is the
    // linear autocorrelation sum_n x[n] x[n+m], multiplied by GetLength() (the library's
    // inverse transform is unscaled).
    void AKF(const float* pfInput, float* pfOutput, int iLength);

    int GetLength() const { return m_iMaxBlockSize; }

private:
    CAKF() = default;
    ~CAKF();
    CAKF(const CAKF&) = delete;
    CAKF& operator=(const CAKF&) = delete;

    int m_iMaxBlockSize = 0;
    float* m_pfConjSpectrum = nullptr;
    CkxofFFT_If* m_pCFFT = nullptr;
};
} // namespace kxoSPAdapter
