// Programming errors stop the process with the failed check's text (in release builds too).

#include <gtest/gtest.h>

#include <vector>

#include "kxoVecLib/RingBuffer.h"
#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLibTestHelpers.h"

namespace
{
class kxoVecLibDeathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // In the threadsafe style, each death statement runs in a re-executed copy of the binary,
        // which runs SetUp again before reaching the statement.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        kxoVecLibDispatcher();
    }
};

// Builds the failed-assertion text as a regular expression: the check sits between a backtick and
// a quote, and special characters are escaped.
std::string assertionText(const std::string& sCheck)
{
    return kxotest::escapeRegex("Assertion `" + sCheck + "' failed.");
}

TEST_F(kxoVecLibDeathTest, LengthsThatAreNotAMultipleOfFourStopTheAcceleratedDivision)
{
    std::vector<float> afA(6, 1.F), afB(6, 2.F);
    // Length 6 is not a multiple of 4, which the accelerated division rejects. The message starts
    // with that function's name.
    EXPECT_DEATH(kxofRealDiv_I(afA.data(), afB.data(), 6),
                 "kxofRealDiv_I_AltiVec: " +
                     assertionText("!((iLengthAsPowOf4 < 0) || (iLengthAsPowOf4%4 != 0))"));
}

TEST_F(kxoVecLibDeathTest, NullPointersStopTheTransformAndTheVectorOperations)
{
    CkxofFFT_If* pCFFT = nullptr;
    ASSERT_EQ(kxofFFTCreateInstance(pCFFT, 8, 1, CkxofFFT_If::kWindowRect), 0);
    std::vector<float> afBuf(8);
    EXPECT_DEATH(pCFFT->kxofFFT(nullptr, afBuf.data()), assertionText("!((pfDest == 0) || (pfSrc == 0))"));
    EXPECT_DEATH(kxofCompAbs(afBuf.data(), nullptr, 4), assertionText("!(pfSrc1 == 0 || pfDest == 0)"));
    // A zero-length allocation also stops the process, not only null pointers.
    EXPECT_DEATH(kxofMalloc(0), assertionText("!(iNumOfFloats <= 0)"));
    kxofFFTDestroyInstance(pCFFT);
}
} // namespace
