// Behaviour of the vector operations through the installed table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLib/kxoVecLibConstants.h"

namespace
{
// SetUp calls kxoVecLibDispatcher() before every test, so each kxof and kxo call below runs only
// after that call has been made.
class kxoVecOpsTest : public ::testing::Test
{
protected:
    void SetUp() override { kxoVecLibDispatcher(); }
};

// The test pins down three rules. For {1, 3, 3, 2} the maximum 3 is reported at index 2, the later
// of the two equal maxima. NaN entries are passed over, so {NaN, -5, NaN, -7} gives -5 at index 1.
// A length of 0 still writes the outputs, as -1e37 and index 0.
TEST_F(kxoVecOpsTest, FindMaxReportsTheLastOfEqualMaximaAndSkipsNaN)
{
    float afData[] = {1.F, 3.F, 3.F, 2.F};
    // fMax and iIdx start from values no call should produce. Before the zero-length call they
    // hold -5 and 1, so that call has to overwrite both.
    float fMax = 0;
    int iIdx = -1;
    kxofRealFindMax(afData, &fMax, &iIdx, 4);
    EXPECT_EQ(fMax, 3.F);
    EXPECT_EQ(iIdx, 2);

    float afNaN[] = {NAN, -5.F, NAN, -7.F};
    kxofRealFindMax(afNaN, &fMax, &iIdx, 4);
    EXPECT_EQ(fMax, -5.F);
    EXPECT_EQ(iIdx, 1);

    kxofRealFindMax(afData, &fMax, &iIdx, 0);
    EXPECT_EQ(fMax, -1e37F);
    EXPECT_EQ(iIdx, 0);
}

// The mean of {1, 2, 3, 4} is 10 / 4 = 2.5. The sample deviation divides the squared deviations
// 2.25 + 0.25 + 0.25 + 2.25 = 5 by n - 1 = 3, giving sqrt(5 / 3). With n = 1 this is 0 / 0, so the
// result is NaN.
TEST_F(kxoVecOpsTest, MeanAndSampleStandardDeviation)
{
    float afData[] = {1.F, 2.F, 3.F, 4.F};
    float fResult = 0;
    kxofRealCalcMean(afData, &fResult, 4);
    EXPECT_FLOAT_EQ(fResult, 2.5F);
    kxofRealCalcStd(afData, &fResult, 4);
    EXPECT_FLOAT_EQ(fResult, std::sqrt(5.F / 3.F));
    // no sample deviation of a single value
    kxofRealCalcStd(afData, &fResult, 1);
    EXPECT_TRUE(std::isnan(fResult));
}

// Frames a hop apart, their chains run side by side: each mean must be the table's mean of that
// frame bit for bit (the onset detector's results depend on it), for every number of frames
// (groups of 4, 2 and 1) and lengths with and without a tail beyond a multiple of 4.
TEST_F(kxoVecOpsTest, MeansOfFramesEqualTheMeanOfEachFrameBitForBit)
{
    // Lengths 1, 5 and 1023 leave a tail of 1, 1 and 3 beyond a multiple of 4, while 256 and 2048
    // leave none. Frame counts 1 to 9 cover every mix of groups.
    for (int iLength : {1, 5, 256, 1023, 2048})
        for (int iNumOfFrames = 1; iNumOfFrames <= 9; iNumOfFrames++)
        {
            SCOPED_TRACE(testing::Message() << iNumOfFrames << " frames of " << iLength);
            const int iHop = 256;
            // The signal ends exactly at the last frame's end. For example, 9 frames of 2048 need
            // 8 * 256 + 2048 = 4096 samples.
            std::vector<float> afSignal(static_cast<size_t>(iLength + iHop * (iNumOfFrames - 1)));
            for (size_t i = 0; i < afSignal.size(); i++)
                afSignal[i] =
                    std::sin(0.01F * static_cast<float>(i)) * 0.3F + 1e-3F * static_cast<float>(i % 7);
            // The means start at -1, so a frame the call fails to write cannot match.
            std::vector<float> afMeans(static_cast<size_t>(iNumOfFrames), -1.F);
            kxoRealCalcMeansOfFrames(afSignal.data(), iHop, iNumOfFrames, iLength, afMeans.data());
            for (int f = 0; f < iNumOfFrames; f++)
            {
                float fExpected = 0.F;
                // The reference is kxofRealCalcMean on the frame starting at f * iHop. EXPECT_EQ
                // compares bit for bit, with no tolerance.
                kxofRealCalcMean(afSignal.data() + f * iHop, &fExpected, iLength);
                EXPECT_EQ(afMeans[static_cast<size_t>(f)], fExpected) << "frame " << f;
            }
        }
}

// Ranges of any length and place, a long one first: each mean is the table's mean of that range
// bit for bit (the chroma thresholds depend on it).
TEST_F(kxoVecOpsTest, MeansOfRangesEqualTheMeanOfEachRangeBitForBit)
{
    std::vector<float> afSignal(2048);
    for (size_t i = 0; i < afSignal.size(); i++)
        afSignal[i] = std::fabs(std::sin(0.37F * static_cast<float>(i))) + 1e-3F * static_cast<float>(i % 13);
    // The start and length tables are read pairwise. (0, 2048) is the whole signal, (2047, 1) the
    // last sample, and (800, 1247) ends at 2047. Every range stays inside the 2048 samples.
    const int aiStart[] = {0, 0, 28, 60, 100, 158, 254, 440, 800, 3, 2047};
    const int aiLength[] = {2048, 28, 31, 39, 57, 95, 185, 359, 1247, 1, 1};
    // Each count uses the first iNumOfRanges entries of both tables, so groups of 1, 2, 9 and all
    // 11 ranges are run.
    for (int iNumOfRanges : {1, 2, 9, 11})
    {
        float afMeans[11];
        std::fill(afMeans, afMeans + 11, -1.F);
        kxoRealCalcMeansOfRanges(afSignal.data(), aiStart, aiLength, iNumOfRanges, afMeans);
        for (int r = 0; r < iNumOfRanges; r++)
        {
            float fExpected = 0.F;
            kxofRealCalcMean(afSignal.data() + aiStart[r], &fExpected, aiLength[r]);
            EXPECT_EQ(afMeans[r], fExpected) << iNumOfRanges << " ranges, range " << r;
        }
    }
    // A short range first ends before the others.
    const int aiShortFirstStart[] = {5, 0};
    // Range 0 covers samples 5 to 10 while range 1 runs to 2047, the reverse of the long-first
    // order above.
    const int aiShortFirstLength[] = {6, 2048};
    float afMeans[2];
    kxoRealCalcMeansOfRanges(afSignal.data(), aiShortFirstStart, aiShortFirstLength, 2, afMeans);
    for (int r = 0; r < 2; r++)
    {
        float fExpected = 0.F;
        kxofRealCalcMean(afSignal.data() + aiShortFirstStart[r], &fExpected, aiShortFirstLength[r]);
        EXPECT_EQ(afMeans[r], fExpected) << "range " << r;
    }
}

// LThresh_I replaces only values strictly below 0.5, so 0.4 and -1 become 0 and 0.5 stays.
// HThresh_I replaces only values strictly above 0.5, so 0.6 and 2 become 9. Ln_I, with both
// arguments 1e-6, maps 0 and 1e-12 to log(1e-6), 1 to 0 and e^2 to 2.
TEST_F(kxoVecOpsTest, ThresholdsReplaceOnlyStrictlyBeyondTheThreshold)
{
    float afLow[] = {0.4F, 0.5F, 0.6F, -1.F};
    kxofRealLThresh_I(afLow, 0.5F, 0.F, 4);
    EXPECT_EQ(afLow[0], 0.F);
    EXPECT_EQ(afLow[1], 0.5F);
    EXPECT_EQ(afLow[2], 0.6F);
    EXPECT_EQ(afLow[3], 0.F);

    float afHigh[] = {0.4F, 0.5F, 0.6F, 2.F};
    kxofRealHThresh_I(afHigh, 0.5F, 9.F, 4);
    EXPECT_EQ(afHigh[0], 0.4F);
    EXPECT_EQ(afHigh[1], 0.5F);
    EXPECT_EQ(afHigh[2], 9.F);
    EXPECT_EQ(afHigh[3], 9.F);

    float afLn[] = {0.F, 1.F, std::exp(2.F), 1e-12F};
    kxofRealLn_I(afLn, 1e-6F, 1e-6F, 4);
    EXPECT_FLOAT_EQ(afLn[0], std::log(1e-6F));
    EXPECT_FLOAT_EQ(afLn[1], 0.F);
    EXPECT_FLOAT_EQ(afLn[2], 2.F);
    EXPECT_FLOAT_EQ(afLn[3], std::log(1e-6F));
}

// The range is (-pi, pi]. So -pi maps to pi, 1.5 pi to -0.5 pi, and -3 pi + 0.5 to -pi + 0.5. 100
// maps to 100 - 16 * 2 pi, about -0.531.
TEST_F(kxoVecOpsTest, PrincArgWrapsIntoMinusPiExclusiveToPiInclusive)
{
    const float fPi = kxoPi;
    float afSrc[] = {-fPi, 1.5F * fPi, fPi, 0.25F, -3.F * fPi + 0.5F, 100.F, -100.F, 0.F};
    float afDest[8];
    kxofPrincArg(afDest, afSrc, 8);
    EXPECT_FLOAT_EQ(afDest[0], fPi);
    EXPECT_NEAR(afDest[1], -0.5F * fPi, 1e-6F);
    EXPECT_FLOAT_EQ(afDest[2], fPi);
    EXPECT_FLOAT_EQ(afDest[3], 0.25F);
    EXPECT_NEAR(afDest[4], -fPi + 0.5F, 1e-5F);
    for (float fValue : afDest)
    {
        EXPECT_GT(fValue, -fPi);
        EXPECT_LE(fValue, fPi);
    }
    // The reference is the double remainder. The float reduction of 100 loses more precision,
    // hence the looser 3e-5 tolerance.
    EXPECT_NEAR(afDest[5], std::remainder(100.0, 2 * M_PI), 3e-5);
    EXPECT_NEAR(afDest[6], std::remainder(-100.0, 2 * M_PI), 3e-5);
}

// Spectrum of N = 8: real parts of bins 0..4 at 0..4, imaginary parts of bins 1..3 at 5..7.
TEST_F(kxoVecOpsTest, ComplexOperationsWorkBinWiseInTheSpectrumLayout)
{
    float afA[] = {-2.F, 1.F, 0.F, 3.F, 5.F, 1.F, 2.F, -1.F}; // bins: -2, 1+1i, 0+2i, 3-1i, 5
    float afB[] = {4.F, 2.F, 1.F, 0.F, -1.F, -1.F, 1.F, 2.F}; // bins: 4, 2-1i, 1+1i, 0+2i, -1

    std::vector<float> afProd(afA, afA + 8);
    // The count 4 is N / 2, yet all 8 floats are checked. Worked bins: (1 + i)(2 - i) = 3 + i
    // lands at positions 1 and 5. (2i)(1 + i) = -2 + 2i lands at 2 and 6. (3 - i)(2i) = 2 + 6i
    // lands at 3 and 7. The real bins give -2 * 4 = -8 and 5 * -1 = -5.
    kxofCompMul_I(afProd.data(), afB, 4);
    const float afExpectedProd[] = {-8.F, 3.F, -2.F, 2.F, -5.F, 1.F, 2.F, 6.F};
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(afProd[i], afExpectedProd[i]) << i;

    // division undoes the multiplication
    kxofCompDiv_I(afProd.data(), afB, 4);
    for (int i = 0; i < 8; i++)
        EXPECT_NEAR(afProd[i], afA[i], 1e-6F) << i;

    std::vector<float> afAcc(8, 1.F);
    // The accumulator starts at all ones, so each position must equal 1 plus the product checked
    // above.
    kxofCompMac_I(afAcc.data(), afA, afB, 4);
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(afAcc[i], 1.F + afExpectedProd[i]) << i;

    std::vector<float> afConj(afA, afA + 8);
    // Unlike the other complex calls, Conj takes the full float count 8. Only the imaginary parts
    // at positions 5 to 7 change sign.
    kxofCompConj_I(afConj.data(), 8);
    const float afExpectedConj[] = {-2.F, 1.F, 0.F, 3.F, 5.F, -1.F, -2.F, 1.F};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(afConj[i], afExpectedConj[i]) << i;

    std::vector<float> afSum(afA, afA + 8);
    // Add with count 4 must still add all 8 floats, including the real bin N / 2 at position 4.
    kxofCompAdd_I(afSum.data(), afB, 4);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(afSum[i], afA[i] + afB[i]) << i;
}

// With count 4, Abs and Phase write bins 0 to 3 only. Bin 1 is (3, 4i), so |.| = 5. Bin 3 is (-1,
// 0), giving 1 and phase pi. Bin 2 is (0, 2i), giving phase pi / 2. Position 4 keeps its preset
// -7.
TEST_F(kxoVecOpsTest, CompAbsAndPhaseWriteHalfTheBinsAndLeaveTheSourceAlone)
{
    float afSpec[] = {-2.F, 3.F, 0.F, -1.F, 5.F, 4.F, 2.F, 0.F};
    const std::vector<float> afOriginal(afSpec, afSpec + 8);
    std::vector<float> afAbs(5, -7.F), afPhase(5, -7.F);
    kxofCompAbs(afAbs.data(), afSpec, 4);
    kxofCompPhase(afPhase.data(), afSpec, 4);
    EXPECT_EQ(std::vector<float>(afSpec, afSpec + 8), afOriginal);

    EXPECT_FLOAT_EQ(afAbs[0], 2.F);
    EXPECT_FLOAT_EQ(afAbs[1], 5.F);
    EXPECT_FLOAT_EQ(afAbs[2], 2.F);
    EXPECT_FLOAT_EQ(afAbs[3], 1.F);
    EXPECT_EQ(afAbs[4], -7.F); // bin N/2 is not output

    EXPECT_FLOAT_EQ(afPhase[0], kxoPi); // negative bin 0
    EXPECT_FLOAT_EQ(afPhase[1], std::atan2(4.F, 3.F));
    EXPECT_FLOAT_EQ(afPhase[2], 0.5F * kxoPi);
    EXPECT_FLOAT_EQ(afPhase[3], kxoPi);
    EXPECT_EQ(afPhase[4], -7.F);

    // A positive real bin 0 gives phase exactly 0, where the earlier -2 gave pi.
    afSpec[0] = 2.F;
    kxofCompPhase(afPhase.data(), afSpec, 4);
    EXPECT_EQ(afPhase[0], 0.F);
}

TEST_F(kxoVecOpsTest, MergeAndSplitConvertBetweenSpectrumAndSeparateParts)
{
    float afReal[] = {1.F, 2.F, 3.F, 4.F, 5.F};
    float afImag[] = {6.F, 7.F, 8.F};
    std::vector<float> afSpec(8), afRealBack(5), afImagBack(3);
    // The count 8 is N: 5 real parts for bins 0 to 4 and 3 imaginary parts for bins 1 to 3, so the
    // spectrum is the two arrays end to end.
    kxofCompMergeReIm(afSpec.data(), afReal, afImag, 8);
    EXPECT_EQ(afSpec, (std::vector<float>{1.F, 2.F, 3.F, 4.F, 5.F, 6.F, 7.F, 8.F}));
    kxofCompSplitReIm(afRealBack.data(), afImagBack.data(), afSpec.data(), 8);
    EXPECT_EQ(afRealBack, std::vector<float>(afReal, afReal + 5));
    EXPECT_EQ(afImagBack, std::vector<float>(afImag, afImag + 3));
}

// Every call gets length 0, including kxofCompAbs whose destination is afOther, so neither array
// may change. Only then does SetZero with 4 clear afData.
TEST_F(kxoVecOpsTest, ZeroLengthsWriteNothing)
{
    float afData[] = {1.F, 2.F, 3.F, 4.F};
    float afOther[] = {5.F, 6.F, 7.F, 8.F};
    kxofSetZero(afData, 0);
    kxofRealAdd_I(afData, afOther, 0);
    kxofRealMulC_I(afData, 3.F, 0);
    kxofRealDiv_I(afData, afOther, 0);
    kxofRealSqrt_I(afData, 0);
    kxofCompMul_I(afData, afOther, 0);
    kxofCompAbs(afOther, afData, 0);
    EXPECT_EQ(std::vector<float>(afData, afData + 4), (std::vector<float>{1.F, 2.F, 3.F, 4.F}));
    EXPECT_EQ(std::vector<float>(afOther, afOther + 4), (std::vector<float>{5.F, 6.F, 7.F, 8.F}));
    kxofSetZero(afData, 4);
    EXPECT_EQ(std::vector<float>(afData, afData + 4), std::vector<float>(4, 0.F));
}
} // namespace
