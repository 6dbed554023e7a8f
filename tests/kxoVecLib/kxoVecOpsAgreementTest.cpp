// Both variants of every vector operation on the same random data: element-wise results must
// agree within float rounding (reductions sum in a different order).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kxoVecLib/kxoVecLibVariants.h"
#include "kxoVecLibTestHelpers.h"

namespace
{
// The inputs are made once per length and shared by every operation. Each run gets its own copy,
// so an in-place operation cannot change the data the next run sees.
struct stInputs
{
    std::vector<float> afA, afB, afC; // uniform in [-1, 1)
    std::vector<float> afPositive;    // uniform in [0.1, 10)
    std::vector<float> afPhases;      // uniform in [-20, 20)
};

// Runs one operation of one variant on copies of the inputs and returns what it wrote.
typedef std::function<std::vector<float>(bool bAccelerated, stInputs Inputs, int iLength)> OpRunner_t;

// One row of the comparison: how to run the operation, and how closely its two results must match.
struct stOpCase
{
    std::string sName;
    OpRunner_t Run;
    bool bNeedsMultipleOf4; // the operation asserts a length divisible by 4
    // Allowed error relative to the largest magnitude of the result: 0 for operations that
    // compute each element with the same correctly rounded operations in both variants.
    double dRelTolerance;
};

// Picks an operation's _AltiVec or _Gen function by token pasting, so each case names the
// operation only once.
#define KXO_PICK(bAcc, NAME) ((bAcc) ? &NAME##_AltiVec : &NAME##_Gen)

// Float sums of n terms in two orders differ by up to about n epsilons of the summed magnitudes;
// the inputs are bounded by 1, so relative to the result that is generous for random data.
const double kReductionTolerance = 64 * FLT_EPSILON;

// Builds one case per table entry under test. Most cases go through addInPlace, which returns the
// first input after the operation. The others return a scalar result, a separate output buffer, or
// several buffers joined together, so every output an operation writes is compared.
std::vector<stOpCase> allOperations()
{
    std::vector<stOpCase> aCases;
    // Wraps an operation that writes into afA. The runner takes stInputs by value, so it changes
    // its own copy and returns that copy's afA.
    auto addInPlace = [&aCases](const std::string& sName, std::function<void(bool, stInputs&, int)> Op,
                                bool bMul4, double dTol = 0)
    {
        // The braces fill stOpCase in member order: name, runner, multiple-of-4 flag, tolerance.
        aCases.push_back({sName,
                          [Op](bool bAcc, stInputs In, int iLen)
                          {
                              Op(bAcc, In, iLen);
                              return In.afA;
                          },
                          bMul4, dTol});
    };

    // SetZero is compared element by element: both variants must write zeros over the full length.
    aCases.push_back({"SetZero",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          KXO_PICK(bAcc, kxofSetZero)(In.afA.data(), iLen);
                          return In.afA;
                      },
                      false, 0});
    aCases.push_back({"RealCalcStd",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          float fResult = 0;
                          // Reductions get the relative tolerance because the accelerated variant
                          // sums in a different order.
                          KXO_PICK(bAcc, kxofRealCalcStd)(In.afA.data(), &fResult, iLen);
                          return std::vector<float>{fResult};
                      },
                      false, kReductionTolerance});
    aCases.push_back({"RealCalcMean",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          float fResult = 0;
                          // Positive inputs keep the mean well away from zero, where a bound
                          // relative to the result would be far too strict.
                          KXO_PICK(bAcc, kxofRealCalcMean)(In.afPositive.data(), &fResult, iLen);
                          return std::vector<float>{fResult};
                      },
                      false, kReductionTolerance});
    aCases.push_back({"RealFindMax",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          float fMax = 0;
                          int iIdx = 0;
                          In.afA[iLen / 2] = In.afA[iLen - 1] = 2.F; // a tie: the last one wins
                          KXO_PICK(bAcc, kxofRealFindMax)(In.afA.data(), &fMax, &iIdx, iLen);
                          // The index is returned as a float so that the value and its position
                          // fit in one result vector.
                          return std::vector<float>{fMax, static_cast<float>(iIdx)};
                      },
                      false, 0});
    addInPlace(
        "RealMaxVec",
        [](bool bAcc, stInputs& In, int iLen) {
            KXO_PICK(bAcc, kxofRealMaxVec)(In.afA.data(), In.afB.data(), iLen);
        },
        false);
    addInPlace(
        "RealAdd_I",
        [](bool bAcc, stInputs& In, int iLen) {
            KXO_PICK(bAcc, kxofRealAdd_I)(In.afA.data(), In.afB.data(), iLen);
        },
        false);
    addInPlace(
        "RealAddC_I",
        [](bool bAcc, stInputs& In, int iLen)
        {
            KXO_PICK(bAcc, kxofRealAddC_I)
            (In.afA.data(), 0.3F, iLen);
        },
        false);
    addInPlace(
        "RealSub_I",
        [](bool bAcc, stInputs& In, int iLen) {
            KXO_PICK(bAcc, kxofRealSub_I)(In.afA.data(), In.afB.data(), iLen);
        },
        false);
    addInPlace(
        "RealMul_I",
        [](bool bAcc, stInputs& In, int iLen) {
            KXO_PICK(bAcc, kxofRealMul_I)(In.afA.data(), In.afB.data(), iLen);
        },
        false);
    addInPlace(
        "RealMulC_I",
        [](bool bAcc, stInputs& In, int iLen)
        {
            KXO_PICK(bAcc, kxofRealMulC_I)
            (In.afA.data(), -1.7F, iLen);
        },
        false);
    addInPlace(
        "RealDiv_I",
        [](bool bAcc, stInputs& In, int iLen) {
            // The divisor is the positive vector, so no element divides by zero. Like the
            // multiply-accumulate, abs and square-root cases, this case runs only on lengths
            // divisible by 4.
            KXO_PICK(bAcc, kxofRealDiv_I)(In.afA.data(), In.afPositive.data(), iLen);
        },
        true);
    addInPlace(
        "RealMac_I",
        [](bool bAcc, stInputs& In, int iLen) {
            KXO_PICK(bAcc, kxofRealMac_I)(In.afA.data(), In.afB.data(), In.afC.data(), iLen);
        },
        true);
    addInPlace(
        "RealAbs_I",
        [](bool bAcc, stInputs& In, int iLen)
        {
            KXO_PICK(bAcc, kxofRealAbs_I)
            (In.afA.data(), iLen);
        },
        true);
    addInPlace(
        "RealExp_I",
        [](bool bAcc, stInputs& In, int iLen)
        {
            KXO_PICK(bAcc, kxofRealExp_I)
            (In.afA.data(), iLen);
        },
        false);
    aCases.push_back({"RealSqrt_I",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          // Square root takes the positive vector, so every input lies in its
                          // domain.
                          KXO_PICK(bAcc, kxofRealSqrt_I)(In.afPositive.data(), iLen);
                          return In.afPositive;
                      },
                      true, 0});
    addInPlace(
        "RealLn_I",
        [](bool bAcc, stInputs& In, int iLen) {
            // Both constants go to both variants unchanged, so only the computation itself can
            // differ.
            KXO_PICK(bAcc, kxofRealLn_I)(In.afA.data(), 0.01F, 0.01F, iLen);
        },
        false);
    addInPlace(
        "RealLThresh_I",
        [](bool bAcc, stInputs& In, int iLen) {
            KXO_PICK(bAcc, kxofRealLThresh_I)(In.afA.data(), 0.1F, -3.F, iLen);
        },
        false);
    addInPlace(
        "RealHThresh_I",
        [](bool bAcc, stInputs& In, int iLen) {
            KXO_PICK(bAcc, kxofRealHThresh_I)(In.afA.data(), -0.1F, 3.F, iLen);
        },
        false);
    aCases.push_back({"RealDotProduct",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          float fResult = 0;
                          // positive terms: the result is not a cancellation of large sums
                          KXO_PICK(bAcc, kxofRealDotProduct)
                          (In.afPositive.data(), In.afPositive.data(), &fResult, iLen);
                          return std::vector<float>{fResult};
                      },
                      false, kReductionTolerance});

    // Spectrum operations: iLen is the spectrum length N (even), the "real length" is N/2.
    aCases.push_back({"CompMergeReIm",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          // Merge reads afA and afB and writes afC, which is the only output
                          // compared.
                          KXO_PICK(bAcc, kxofCompMergeReIm)
                          (In.afC.data(), In.afA.data(), In.afB.data(), iLen);
                          return In.afC;
                      },
                      false, 0});
    aCases.push_back({"CompSplitReIm",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          KXO_PICK(bAcc, kxofCompSplitReIm)
                          (In.afB.data(), In.afC.data(), In.afA.data(), iLen);
                          // Split writes two outputs; appending afC to afB compares both in one
                          // vector.
                          In.afB.insert(In.afB.end(), In.afC.begin(), In.afC.end());
                          return In.afB;
                      },
                      false, 0});
    addInPlace(
        "CompAdd_I",
        [](bool bAcc, stInputs& In, int iLen) {
            // The complex arithmetic operations get iLen / 2, the real length of an N-long
            // spectrum.
            KXO_PICK(bAcc, kxofCompAdd_I)(In.afA.data(), In.afB.data(), iLen / 2);
        },
        false);
    addInPlace(
        "CompMul_I",
        [](bool bAcc, stInputs& In, int iLen) {
            KXO_PICK(bAcc, kxofCompMul_I)(In.afA.data(), In.afB.data(), iLen / 2);
        },
        false);
    addInPlace(
        "CompDiv_I",
        [](bool bAcc, stInputs& In, int iLen) {
            // An all-positive divisor keeps every complex denominator away from zero.
            KXO_PICK(bAcc, kxofCompDiv_I)(In.afA.data(), In.afPositive.data(), iLen / 2);
        },
        false);
    addInPlace(
        "CompMac_I",
        [](bool bAcc, stInputs& In, int iLen) {
            KXO_PICK(bAcc, kxofCompMac_I)(In.afA.data(), In.afB.data(), In.afC.data(), iLen / 2);
        },
        false);
    aCases.push_back({"CompPhase",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          // Phase and magnitude write N/2 values, one for each complex bin.
                          std::vector<float> afDest(iLen / 2);
                          KXO_PICK(bAcc, kxofCompPhase)(afDest.data(), In.afA.data(), iLen / 2);
                          return afDest;
                      },
                      false, 0});
    aCases.push_back({"CompAbs",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          std::vector<float> afDest(iLen / 2);
                          KXO_PICK(bAcc, kxofCompAbs)(afDest.data(), In.afA.data(), iLen / 2);
                          afDest.insert(afDest.end(), In.afA.begin(), In.afA.end()); // source unchanged
                          return afDest;
                      },
                      false, 0});
    addInPlace(
        "CompConj_I",
        [](bool bAcc, stInputs& In, int iLen)
        {
            // Conjugate gets the full spectrum length, unlike the complex arithmetic cases above.
            KXO_PICK(bAcc, kxofCompConj_I)
            (In.afA.data(), iLen);
        },
        false);
    aCases.push_back({"PrincArg",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          // The phases cover [-20, 20), about three turns each way, so wrapping in
                          // both directions is compared.
                          KXO_PICK(bAcc, kxofPrincArg)(In.afB.data(), In.afPhases.data(), iLen);
                          return In.afB;
                      },
                      false, 0});
    aCases.push_back({"vsqrt_I_MAC",
                      [](bool bAcc, stInputs In, int iLen)
                      {
                          // Both square-root variants are called directly here, not through the
                          // entry the dispatcher picks by processor type.
                          KXO_PICK(bAcc, vsqrt_I_MAC)(In.afPositive.data(), iLen);
                          return In.afPositive;
                      },
                      false, 0});
    return aCases;
}

TEST(kxoVecOpsAgreement, EveryOperationAgreesBetweenThePortableAndTheAcceleratedVariant)
{
    // Lengths 2, 6 and 14 are not divisible by 4, so only operations that do not need a multiple
    // of 4 run on them.
    const int aiLengths[] = {2, 4, 6, 8, 12, 14, 64, 100, 1024, 4096};
    const std::vector<stOpCase> aCases = allOperations();
    // every entry of the table except kxofMalloc/kxofFree (kxoAllocatorTest) and the factories
    ASSERT_EQ(aCases.size(), 30u);

    for (int iLength : aiLengths)
    {
        stInputs Inputs;
        // Each vector has its own seed, but the seeds do not change with the length, so any
        // failure repeats exactly.
        Inputs.afA = kxotest::randomVector(iLength, 1);
        Inputs.afB = kxotest::randomVector(iLength, 2);
        Inputs.afC = kxotest::randomVector(iLength, 3);
        Inputs.afPositive = kxotest::randomVector(iLength, 4, 0.1F, 10.F);
        Inputs.afPhases = kxotest::randomVector(iLength, 5, -20.F, 20.F);
        for (const stOpCase& Case : aCases)
        {
            if (Case.bNeedsMultipleOf4 && iLength % 4 != 0)
                continue;
            // Both runs receive the same unchanged Inputs, because Run takes them by value.
            const std::vector<float> afGen = Case.Run(false, Inputs, iLength);
            const std::vector<float> afAcc = Case.Run(true, Inputs, iLength);
            ASSERT_EQ(afGen.size(), afAcc.size());
            // Cases without a tolerance still go through ASSERT_FLOAT_EQ, which allows a
            // difference of a few units in the last place rather than demanding identical bits.
            if (Case.dRelTolerance == 0)
            {
                for (size_t i = 0; i < afGen.size(); i++)
                    ASSERT_FLOAT_EQ(afAcc[i], afGen[i])
                        << Case.sName << ", length " << iLength << ", index " << i;
            }
            else
            {
                // Reductions are judged by the largest error divided by the portable result's peak
                // magnitude.
                EXPECT_LE(kxotest::maxRelativeError(afAcc, afGen), Case.dRelTolerance)
                    << Case.sName << ", length " << iLength;
            }
        }
    }
}
} // namespace
