#include "kxoVecLib/kxofFFTAltiVec.h"

#include <cmath>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kxoVecLib/kxoAllocator.h"
#include "kxoVecLib/kxoAssert.h"
#include "kxoVecLib/kxoAvxKernels.h"
#include "kxoVecLib/kxoCpuFeatures.h"
#include "kxoVecLib/kxoVecLib.h"

namespace
{
// FFTW's planner is not thread safe; only plan creation and destruction take this lock,
// execution does not.
std::mutex& plannerMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}

// Plans shared by every object of the process, one pair per length, made on first use and kept
// until the process ends: planning costs far more than a transform (about as much as 150
// transforms of the same length), and an engine is created for every analysed file. A plan
// depends on the length and on the alignment of the arrays it was made for, and is executed on
// any arrays of that alignment (FFTW's new-array execution, which is thread safe); the same plan
// gives the same spectra as one made by the object itself.
struct stSharedPlans
{
    int iLength;
    int iAlignment;
    fftwf_plan hForward;
    fftwf_plan hInverse;
};
constexpr int kMaxNumOfSharedPlans = 16;
stSharedPlans g_asSharedPlans[kMaxNumOfSharedPlans];
int g_iNumOfSharedPlans = 0; // guarded by plannerMutex

// Plans come from measured plans kept in the source (scripts/make-fft-wisdom.sh) for the
// power-of-two lengths: they run 1.2-1.4 times as fast as FFTW's estimated ones, and, unlike plans
// measured at run time, they do not depend on the timings of the moment, so every run computes
// bit-identical spectra (analysis results are reproducible) and creation costs microseconds.
// Lengths they do not cover, or an FFTW or processor they do not fit, get FFTW's estimated plan,
// which depends only on the length as well.
constexpr unsigned kStoredPlanFlags = FFTW_PATIENT | FFTW_WISDOM_ONLY;
constexpr unsigned kEstimatedPlanFlags = FFTW_ESTIMATE;

const char* const kStoredPlans =
#include "kxoVecLib/kxofFFTWisdom.inc"
    ;

// Caller holds plannerMutex.
void importStoredPlansOnce()
{
    static bool s_bImported = false;
    if (!s_bImported)
        fftwf_import_wisdom_from_string(kStoredPlans); // a mismatch leaves estimated plans
    s_bImported = true;
}

fftwf_plan makeForwardPlan(int iLength, float* pfTime, fftwf_complex* pfcFreq)
{
    importStoredPlansOnce();
    fftwf_plan hPlan = fftwf_plan_dft_r2c_1d(iLength, pfTime, pfcFreq, kStoredPlanFlags);
    return hPlan ? hPlan : fftwf_plan_dft_r2c_1d(iLength, pfTime, pfcFreq, kEstimatedPlanFlags);
}

fftwf_plan makeInversePlan(int iLength, fftwf_complex* pfcFreq, float* pfTime)
{
    importStoredPlansOnce();
    fftwf_plan hPlan = fftwf_plan_dft_c2r_1d(iLength, pfcFreq, pfTime, kStoredPlanFlags);
    return hPlan ? hPlan : fftwf_plan_dft_c2r_1d(iLength, pfcFreq, pfTime, kEstimatedPlanFlags);
}
} // namespace

CkxofFFTAltiVec::CkxofFFTAltiVec(int iBlockLength, int iZeroPaddingFactor, _Fft_Windows_ eWindow)
    : CkxofFFT_If(iBlockLength, iZeroPaddingFactor, eWindow), m_iHalfLength(m_iFFTLength / 2),
      m_pfTime(nullptr), m_pfcFreq(nullptr), m_hForwardPlan(nullptr), m_hInversePlan(nullptr)
{
    if (m_eLastError == kxoVecLibNoError && BuildFFTTables() != kxoVecLibNoError)
        m_eLastError = kxoVecLibMemError;
}

CkxofFFTAltiVec::~CkxofFFTAltiVec()
{
    FreeFFTTables();
}

int CkxofFFTAltiVec::BuildFFTTables()
{
    // 32-byte alignment lets FFTW use its widest SIMD code.
    m_pfTime = kxoAllocator::malloc<float>(m_iFFTLength, kxoAlloc::kAlign32);
    m_pfcFreq = static_cast<fftwf_complex*>(kxoAllocator::malloc(
        static_cast<int>(sizeof(fftwf_complex)) * (m_iHalfLength + 1), kxoAlloc::kAlign32));
    if (!m_pfTime || !m_pfcFreq)
        return kxoVecLibMemError;

    std::lock_guard<std::mutex> Lock(plannerMutex());
    // A custom allocator may align the two arrays differently; shared plans need both alike.
    const int iAlignment = fftwf_alignment_of(m_pfTime);
    const bool bShareable = fftwf_alignment_of(reinterpret_cast<float*>(m_pfcFreq)) == iAlignment;
    for (int i = 0; bShareable && i < g_iNumOfSharedPlans; i++)
    {
        const stSharedPlans& sPlans = g_asSharedPlans[i];
        if (sPlans.iLength == m_iFFTLength && sPlans.iAlignment == iAlignment)
        {
            m_hForwardPlan = sPlans.hForward;
            m_hInversePlan = sPlans.hInverse;
            return kxoVecLibNoError;
        }
    }

    m_hForwardPlan = makeForwardPlan(m_iFFTLength, m_pfTime, m_pfcFreq);
    m_hInversePlan = makeInversePlan(m_iFFTLength, m_pfcFreq, m_pfTime);
    if (!m_hForwardPlan || !m_hInversePlan)
    {
        m_bOwnsPlans = true; // released with the object
        return kxoVecLibMemError;
    }
    if (bShareable && g_iNumOfSharedPlans < kMaxNumOfSharedPlans)
        g_asSharedPlans[g_iNumOfSharedPlans++] = {m_iFFTLength, iAlignment, m_hForwardPlan, m_hInversePlan};
    else
        m_bOwnsPlans = true;
    return kxoVecLibNoError;
}

int CkxofFFTAltiVec::FreeFFTTables()
{
    if (m_bOwnsPlans)
    {
        std::lock_guard<std::mutex> Lock(plannerMutex());
        if (m_hForwardPlan)
            fftwf_destroy_plan(m_hForwardPlan);
        if (m_hInversePlan)
            fftwf_destroy_plan(m_hInversePlan);
    }
    m_hForwardPlan = nullptr;
    m_hInversePlan = nullptr;
    m_bOwnsPlans = false;
    kxoAllocator::free(m_pfTime);
    kxoAllocator::free(m_pfcFreq);
    m_pfTime = nullptr;
    m_pfcFreq = nullptr;
    return kxoVecLibNoError;
}

int CkxofFFTAltiVec::kxofFFT(float* pfDest, float* pfSrc)
{
    kxoAssert(!((pfDest == 0) || (pfSrc == 0)));
    kxoAssert(!((m_pfWindow == 0)));
    kxoAssert(!(m_eLastError != 0));

    PrepareInput(m_pfTime, pfSrc);
    fftwf_execute_dft_r2c(m_hForwardPlan, m_pfTime, m_pfcFreq);

    // FFTW gives the unscaled e^(-i) transform as N/2+1 interleaved bins.
    const int iHalf = m_iHalfLength;
    const float* pfFreq = &m_pfcFreq[0][0];
    int k = 0;
#if defined(__SSE2__)
    // Four bins at a time: split (re, im) pairs into a group of real and a group of imaginary
    // parts. Bin 0's imaginary part (zero) lands on position N/2 and is overwritten below.
    for (; k + 4 <= iHalf; k += 4)
    {
        const __m128 v4Lo = _mm_loadu_ps(&pfFreq[2 * k]);
        const __m128 v4Hi = _mm_loadu_ps(&pfFreq[2 * k + 4]);
        _mm_storeu_ps(&pfDest[k], _mm_shuffle_ps(v4Lo, v4Hi, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(&pfDest[iHalf + k], _mm_shuffle_ps(v4Lo, v4Hi, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#endif
    for (; k < iHalf; k++)
    {
        pfDest[k] = pfFreq[2 * k];
        pfDest[iHalf + k] = pfFreq[2 * k + 1];
    }
    pfDest[iHalf] = pfFreq[2 * iHalf];
    return kxoVecLibNoError;
}

int CkxofFFTAltiVec::kxofFFTMagnitudes(float* pfMagnitude, const float* pfSrc, float fOffset)
{
    kxoAssert(!((pfMagnitude == 0) || (pfSrc == 0)));
    kxoAssert(!((m_pfWindow == 0)));
    kxoAssert(!(m_eLastError != 0));

    PrepareInput(m_pfTime, pfSrc, fOffset);
    fftwf_execute_dft_r2c(m_hForwardPlan, m_pfTime, m_pfcFreq);

    // kxofCompAbs's arithmetic, read straight from FFTW's interleaved bins.
    const int iHalf = m_iHalfLength;
    const float* pfFreq = &m_pfcFreq[0][0];
    pfMagnitude[0] = std::fabs(pfFreq[0]);
    int k = kxoCpuHasAvx() ? kxoAvxInterleavedMagnitudes(pfMagnitude, pfFreq, 1, iHalf) : 1;
#if defined(__SSE2__)
    for (; k + 4 <= iHalf; k += 4)
    {
        const __m128 v4Lo = _mm_loadu_ps(&pfFreq[2 * k]);
        const __m128 v4Hi = _mm_loadu_ps(&pfFreq[2 * k + 4]);
        const __m128 v4Re = _mm_shuffle_ps(v4Lo, v4Hi, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 v4Im = _mm_shuffle_ps(v4Lo, v4Hi, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(&pfMagnitude[k],
                      _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(v4Re, v4Re), _mm_mul_ps(v4Im, v4Im))));
    }
#endif
    for (; k < iHalf; k++)
    {
        const float fRe = pfFreq[2 * k], fIm = pfFreq[2 * k + 1];
        pfMagnitude[k] = std::sqrt(fRe * fRe + fIm * fIm);
    }
    return kxoVecLibNoError;
}

int CkxofFFTAltiVec::kxofIFFT(float* pfDest, float* pfSrc)
{
    kxoAssert(!((pfDest == 0) || (pfSrc == 0)));
    kxoAssert(!((m_pfWindow == 0)));
    kxoAssert(!(m_eLastError != 0));

    const int iHalf = m_iHalfLength;
    fftwf_complex* pfcFreq = m_pfcFreq;
    pfcFreq[0][0] = pfSrc[0];
    pfcFreq[0][1] = 0.F;
    pfcFreq[iHalf][0] = pfSrc[iHalf];
    pfcFreq[iHalf][1] = 0.F;
    for (int k = 1; k < iHalf; k++)
    {
        pfcFreq[k][0] = pfSrc[k];
        pfcFreq[k][1] = pfSrc[iHalf + k];
    }
    // FFTW's unscaled c2r transform is exactly N times the inverse DFT of a Hermitian spectrum.
    fftwf_execute_dft_c2r(m_hInversePlan, m_pfcFreq, m_pfTime);
    std::memcpy(pfDest, m_pfTime, sizeof(float) * m_iFFTLength);
    return kxoVecLibNoError;
}
