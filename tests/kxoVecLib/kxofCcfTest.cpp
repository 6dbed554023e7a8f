/*
 * Checks the cross-correlation object against a direct double-precision sum. Each test creates one
 * object through kxofCCFCreateInstance into the fixture's m_pCCcf, and TearDown destroys it and
 * expects 0. The outputs are laid out from the most negative lag to the most positive, with
 * CkxofCcf_If::GetCcfLength giving their count. The tests also check creation errors (code
 * 5000003), the normalised peak at lag 0, and the maximum tracked over the non-negative lags when
 * no destination is given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLibTestHelpers.h"

namespace
{
// Cross-correlation as defined: c[m] = sum_n src1[n + m] src2[n], every lag with overlap, from
// -(L1 - 1) to L0 - 1.
std::vector<double> directCcf(const std::vector<float>& afSrc1, const std::vector<float>& afSrc2)
{
    const int iL0 = static_cast<int>(afSrc1.size()), iL1 = static_cast<int>(afSrc2.size());
    std::vector<double> adResult(static_cast<size_t>(iL0 + iL1 - 1));
    for (size_t p = 0; p < adResult.size(); p++)
    {
        // Position p maps to lag p - (L1 - 1). For L0 = 7 and L1 = 3 there are 9 outputs, with
        // lags -2 to 6.
        const int iLag = static_cast<int>(p) - (iL1 - 1);
        double dSum = 0;
        for (int n = 0; n < iL1; n++)
            if (n + iLag >= 0 && n + iLag < iL0)
                dSum += static_cast<double>(afSrc1[n + iLag]) * afSrc2[n];
        adResult[p] = dSum;
    }
    return adResult;
}

class kxofCcfTest : public ::testing::Test
{
protected:
    void SetUp() override { kxoVecLibDispatcher(); }
    void TearDown() override
    {
        if (m_pCCcf)
        {
            EXPECT_EQ(kxofCCFDestroyInstance(m_pCCcf), 0);
        }
    }
    CkxofCcf_If* m_pCCcf = nullptr;
};

TEST_F(kxofCcfTest, CreationChecksTheBlockSize)
{
    // A block size of 0 or below fails with 5000003 and leaves the pointer null. Destroying a null
    // object fails with the same code, while a block size of 1 is accepted.
    EXPECT_EQ(kxofCCFCreateInstance(m_pCCcf, 0, 0), 5000003);
    EXPECT_EQ(m_pCCcf, nullptr);
    EXPECT_EQ(kxofCCFCreateInstance(m_pCCcf, -3, 0), 5000003);
    CkxofCcf_If* pCNull = nullptr;
    EXPECT_EQ(kxofCCFDestroyInstance(pCNull), 5000003);
    EXPECT_EQ(kxofCCFCreateInstance(m_pCCcf, 1, 0), 0);
    ASSERT_NE(m_pCCcf, nullptr);
}

TEST_F(kxofCcfTest, EqualSequencesWithNormalisationPeakAtTheCentre)
{
    const int iL = 100;
    // The third argument is 1 only here. With it, the lag-0 value at position L - 1 equals the sum
    // of squares divided by L times the sample variance (divided by L - 1).
    ASSERT_EQ(kxofCCFCreateInstance(m_pCCcf, iL, 1), 0);
    std::vector<float> afSrc = kxotest::randomVector(iL, 21);
    int aiLengths[] = {iL, iL};
    ASSERT_EQ(CkxofCcf_If::GetCcfLength(aiLengths), 2 * iL - 1);
    std::vector<float> afDest(2 * iL - 1);
    EXPECT_EQ(m_pCCcf->kxofCcf(afDest.data(), afSrc.data(), afSrc.data(), aiLengths), 0);

    double dSumSq = 0, dMean = 0, dDev = 0;
    for (float fValue : afSrc)
    {
        dSumSq += fValue * fValue;
        dMean += fValue / iL;
    }
    for (float fValue : afSrc)
        dDev += (fValue - dMean) * (fValue - dMean);
    const double dStdSq = dDev / (iL - 1);
    EXPECT_NEAR(afDest[iL - 1], dSumSq / (iL * dStdSq), 1e-4);
    // The max index is the lag, not the array position: lag 0 sits at position L - 1.
    EXPECT_EQ(m_pCCcf->GetLastMaxIdx(), 0);
    EXPECT_NEAR(m_pCCcf->GetLastMaxValue(), afDest[iL - 1], 1e-5);
}

TEST_F(kxofCcfTest, MatchesTheDirectSumForEqualAndUnequalLengths)
{
    // Created for 64 and used with pairs of at most 64, unequal pairs in either order, and {1, 1},
    // which has a single output.
    ASSERT_EQ(kxofCCFCreateInstance(m_pCCcf, 64, 0), 0);
    const int aaiLengths[][2] = {{64, 64}, {40, 64}, {64, 25}, {1, 1}, {7, 3}};
    for (const auto& aiCase : aaiLengths)
    {
        const std::vector<float> afSrc1 = kxotest::randomVector(aiCase[0], 31);
        const std::vector<float> afSrc2 = kxotest::randomVector(aiCase[1], 32);
        int aiLengths[] = {aiCase[0], aiCase[1]};
        std::vector<float> afDest(CkxofCcf_If::GetCcfLength(aiLengths));
        m_pCCcf->kxofCcf(afDest.data(), const_cast<float*>(afSrc1.data()), const_cast<float*>(afSrc2.data()),
                         aiLengths);
        const std::vector<double> adExpected = directCcf(afSrc1, afSrc2);
        for (size_t p = 0; p < afDest.size(); p++)
            EXPECT_NEAR(afDest[p], adExpected[p], 1e-5) << aiCase[0] << "/" << aiCase[1] << " at " << p;
    }

    // without a destination only the maximum over the non-negative lags is kept
    std::vector<float> afPulse(64, 0.F), afShifted(64, 0.F);
    afPulse[10] = 1.F;
    afShifted[3] = 1.F;
    int aiLengths[] = {64, 64};
    // With a null destination, only the maximum is tracked. src1 has its pulse at 10 and src2 at
    // 3, so only 10 = 3 + m contributes. That gives lag 7 with value 1.
    m_pCCcf->kxofCcf(nullptr, afPulse.data(), afShifted.data(), aiLengths);
    EXPECT_EQ(m_pCCcf->GetLastMaxIdx(), 7);
    EXPECT_NEAR(m_pCCcf->GetLastMaxValue(), 1.F, 1e-6F);
}
} // namespace
