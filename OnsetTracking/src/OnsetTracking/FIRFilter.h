// A small FIR filter; the onset detector smooths its detection function with it.
#pragma once

namespace kxoOnsetTracking
{
// y[t] = sum over i of c[i] x[t - i], accumulated in float in the order i = 0, 1, ..., n - 1.
// All buffers are made at creation; Process allocates nothing and is real-time safe.
// Not thread-safe: one thread at a time.
class CFIRFilter
{
public:
    // Copies iLength coefficients and zeroes the delay line. 5000003 for null coefficients or a
    // length of 0 or less, 1000001 when the filter cannot be made; 0 on success.
    static int CreateInstance(CFIRFilter*& pCFIRFilter, const float* pfCoeffs, int iLength);
    // Deletes the filter if not null. Always returns 0.
    static int DestroyInstance(CFIRFilter* pCFIRFilter);

    virtual ~CFIRFilter();

    CFIRFilter(const CFIRFilter&) = delete;
    CFIRFilter& operator=(const CFIRFilter&) = delete;

    // One output sample for one input sample.
    float Process(float fInput);
    // Filters iNumOfSamples samples in place.
    int Process(float* pfSrcDest, int iNumOfSamples);
    // Filters iNumOfSamples samples from pfSrc into pfDest (the two may be the same buffer).
    int Process(const float* pfSrc, float* pfDest, int iNumOfSamples);
    // Clears the delay line.
    int Reset();

private:
    CFIRFilter(float* pfDelayLine, float* pfCoeffs, int iLength);

    float* m_pfDelayLine; // newest input at index 0
    float* m_pfCoeffs;
    int m_iLength;
};
} // namespace kxoOnsetTracking
