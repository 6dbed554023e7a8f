/*
 * Checks the signal-processing adapters against computations done directly in the test. The
 * autocorrelation adapter is compared with a double-precision lag sum. The FFT adapter's magnitude
 * spectrum is compared with a cosine's known bin and window gain. The split and interleaved
 * complex layouts are checked against each other. Every instance is made through CreateInstance
 * and released through DestroyInstance, and the death tests expect the adapters' assertions to
 * stop on too-long input, in-place interleaving and null data.
 */
#include "DaLoopa/SPAdapterAKF.h"
#include "DaLoopa/SPAdapterFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
TEST(SPAdapterAKF, EqualsTheDirectLinearAutocorrelation)
{
    // float sums of up to 128 products through log2(256) butterfly stages each way
    const double kdRelTolerance = 2e-5;
    for (int iInputLength : {1, 5, 100, 128})
    {
        kxoSPAdapter::CAKF* pCAKF = nullptr;
        // 256 is twice the longest input of 128, so the zero-padded linear lags of every tested
        // length fit without overlapping their wrapped counterparts.
        ASSERT_EQ(0, kxoSPAdapter::CAKF::CreateInstance(pCAKF, 256));
        ASSERT_EQ(256, pCAKF->GetLength());

        // The same fixed seed is used for each length, so every run sees reproducible input.
        std::mt19937 cRandom(7u);
        std::uniform_real_distribution<float> cUniform(-1.F, 1.F);
        std::vector<float> afIn(static_cast<size_t>(iInputLength));
        for (float& fValue : afIn)
            fValue = cUniform(cRandom) + 0.3F; // an offset, so that lags are not all near zero
        // Filled with -1 so that any lag the adapter leaves unwritten fails the checks below.
        std::vector<float> afOut(256, -1.F);
        pCAKF->AKF(afIn.data(), afOut.data(), iInputLength);

        // Every lag's magnitude is bounded by the zero-lag energy, so scaling the tolerance by it
        // fits all lengths alike.
        double dZeroLag = 0.0;
        for (float fValue : afIn)
            dZeroLag += static_cast<double>(fValue) * fValue;
        for (int m = 0; m < iInputLength; m++)
        {
            double dDirect = 0.0;
            for (int n = 0; n + m < iInputLength; n++)
                dDirect += static_cast<double>(afIn[n]) * afIn[n + m];
            // The adapter's output is divided by 256, so the test expects it to carry a factor of
            // the transform length.
            EXPECT_NEAR(dDirect, afOut[m] / 256.0, kdRelTolerance * dZeroLag)
                << "length " << iInputLength << " lag " << m;
        }
        // Beyond the input's lags nothing wraps around: the values up to L - n are zero.
        for (int m = iInputLength; m <= 256 - iInputLength; m++)
            EXPECT_NEAR(0.0, afOut[m] / 256.0, kdRelTolerance * dZeroLag) << "lag " << m;
        kxoSPAdapter::CAKF::DestroyInstance(pCAKF);
        // DestroyInstance is expected to null the caller's pointer.
        EXPECT_EQ(nullptr, pCAKF);
    }
}

TEST(SPAdapterAKF, RefusesLengthsTheFFTCannotTake)
{
    kxoSPAdapter::CAKF* pCAKF = nullptr;
    // The length 100 is refused with this code, and no instance is handed back.
    EXPECT_EQ(1000001, kxoSPAdapter::CAKF::CreateInstance(pCAKF, 100));
    EXPECT_EQ(nullptr, pCAKF);
}

TEST(SPAdapterAKFDeathTest, InputLongerThanTheAdapterStops)
{
    kxoSPAdapter::CAKF* pCAKF = nullptr;
    ASSERT_EQ(0, kxoSPAdapter::CAKF::CreateInstance(pCAKF, 16));
    std::vector<float> afIn(32, 1.F), afOut(32);
    // 17 samples exceed the 16 the instance was made for; the regex must match the asserted
    // condition text.
    EXPECT_DEATH(pCAKF->AKF(afIn.data(), afOut.data(), 17), "!\\(iLength > m_iMaxBlockSize\\)");
    kxoSPAdapter::CAKF::DestroyInstance(pCAKF);
}

TEST(SPAdapterFFT, MagnitudesPeakAtTheSinusoidsBin)
{
    const int iN = 2048;
    for (int iWindow : {0, 1, 2})
    {
        kxoSPAdapter::CFFT* pCFFT = nullptr;
        ASSERT_EQ(0, kxoSPAdapter::CFFT::CreateInstance(pCFFT, iN, iWindow));
        std::vector<float> afData(iN);
        const int iBin = 100;
        // The cosine completes exactly 100 periods in 2048 samples, so its energy falls on bin
        // 100.
        for (int n = 0; n < iN; n++)
            afData[n] = std::cos(2.0 * M_PI * iBin * n / iN);
        pCFFT->FFT(afData.data());
        pCFFT->ABS(afData.data());
        pCFFT->RealThreshold(afData.data(), iN / 2);

        int iMaxBin = 0;
        // Only bins below N/2 are searched, the range RealThreshold was given.
        for (int k = 1; k < iN / 2; k++)
            if (afData[k] > afData[iMaxBin])
                iMaxBin = k;
        EXPECT_EQ(iBin, iMaxBin) << "window " << iWindow;
        // Coherent gain of the window times N/2: rectangular 1, sin^2 and Blackman 0.5 and 0.42.
        const float afGain[] = {1.F, 0.5F, 0.42F};
        // The allowed error is 2.048, around 1024, 512 and 430.08 for the three windows.
        EXPECT_NEAR(afGain[iWindow] * iN / 2, afData[iBin], 1e-3 * iN) << "window " << iWindow;
        kxoSPAdapter::CFFT::DestroyInstance(pCFFT);
    }
}

TEST(SPAdapterFFT, InterleaveAndSplitAreInverse)
{
    const int iN = 16;
    kxoSPAdapter::CFFT* pCFFT = nullptr;
    ASSERT_EQ(0, kxoSPAdapter::CFFT::CreateInstance(pCFFT, iN, 0));
    std::vector<float> afSplit(iN), afInterleaved(iN), afBack(iN);
    for (int i = 0; i < iN; i++)
        afSplit[i] = static_cast<float>(i);
    // The split layout holds real parts 0..7 then imaginary parts 8..15, with slot 8 carrying the
    // Nyquist value; bin 3 therefore takes 3 and 11.
    pCFFT->InterleaveComplex(afInterleaved.data(), afSplit.data());
    // Bin 0 and the Nyquist bin share the first pair; bin k sits at 2k, 2k+1.
    EXPECT_EQ(0.F, afInterleaved[0]);
    EXPECT_EQ(8.F, afInterleaved[1]);
    EXPECT_EQ(3.F, afInterleaved[6]);
    EXPECT_EQ(11.F, afInterleaved[7]);
    pCFFT->SplitComplex(afBack.data(), afInterleaved.data());
    // Splitting the interleaved data must give back the original values exactly.
    EXPECT_EQ(afSplit, afBack);
    kxoSPAdapter::CFFT::DestroyInstance(pCFFT);
}

TEST(SPAdapterFFTDeathTest, InPlaceInterleavingStops)
{
    kxoSPAdapter::CFFT* pCFFT = nullptr;
    ASSERT_EQ(0, kxoSPAdapter::CFFT::CreateInstance(pCFFT, 16, 0));
    std::vector<float> afData(16);
    // Source and destination being the same buffer must stop; so must a null FFT input below.
    EXPECT_DEATH(pCFFT->InterleaveComplex(afData.data(), afData.data()), "!\\(pfDest == pfSrc\\)");
    EXPECT_DEATH(pCFFT->FFT(nullptr), "!\\(pfData == __null\\)");
    kxoSPAdapter::CFFT::DestroyInstance(pCFFT);
}
} // namespace
