/*
 * Checks CFIRFilter: its response to an impulse equals its coefficients, the block and in-place
 * forms of Process match filtering sample by sample, it keeps its own copy of the coefficients,
 * and it refuses bad arguments. FilterHolder makes a filter in its constructor and destroys it in
 * its destructor, so each test gets a filter with fresh state.
 */
#include "OnsetTracking/FIRFilter.h"
#include "OnsetTracking/OnsetErrors.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kxoOnsetTracking;

namespace
{
struct FilterHolder
{
    explicit FilterHolder(const std::vector<float>& afCoeffs)
    {
        // Creation is checked with EXPECT, so a failure is reported inside the test that built the
        // holder.
        EXPECT_EQ(CFIRFilter::CreateInstance(pCFilter, afCoeffs.data(), static_cast<int>(afCoeffs.size())),
                  kNoError);
    }
    ~FilterHolder() { CFIRFilter::DestroyInstance(pCFilter); }
    CFIRFilter* pCFilter = nullptr;
};
} // namespace

TEST(FIRFilter, ImpulseResponseIsTheCoefficients)
{
    FilterHolder sFilter({1.F, 2.F, 3.F});
    const float afInput[] = {1.F, 0.F, 0.F, 0.F};
    const float afExpected[] = {1.F, 2.F, 3.F, 0.F};
    // An impulse through taps 1, 2, 3 gives 1, 2, 3 and then 0 once it has passed the last tap.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sFilter.pCFilter->Process(afInput[i]), afExpected[i]);

    sFilter.pCFilter->Process(1.F);
    EXPECT_EQ(sFilter.pCFilter->Reset(), kNoError);
    EXPECT_EQ(sFilter.pCFilter->Process(1.F), 1.F); // no memory of the input before Reset
}

TEST(FIRFilter, BlockFormsMatchSampleBySample)
{
    const std::vector<float> afCoeffs = {0.5F, -0.25F, 0.125F, 2.F, 0.3F};
    std::vector<float> afInput(37);
    for (size_t i = 0; i < afInput.size(); ++i)
        afInput[i] = static_cast<float>((i * 7919) % 13) - 6.F;

    FilterHolder sReference(afCoeffs);
    std::vector<float> afExpected;
    for (float f : afInput)
        afExpected.push_back(sReference.pCFilter->Process(f));

    FilterHolder sOutOfPlace(afCoeffs);
    std::vector<float> afOut(afInput.size());
    EXPECT_EQ(sOutOfPlace.pCFilter->Process(afInput.data(), afOut.data(), 20), kNoError);
    // 20 + 17 = 37 samples in two calls: the filter's memory must carry across the call boundary.
    EXPECT_EQ(sOutOfPlace.pCFilter->Process(afInput.data() + 20, afOut.data() + 20, 17), kNoError);
    EXPECT_EQ(afOut, afExpected); // same operations in the same order: bit-exact

    FilterHolder sInPlace(afCoeffs);
    std::vector<float> afBuffer = afInput;
    EXPECT_EQ(sInPlace.pCFilter->Process(afBuffer.data(), static_cast<int>(afBuffer.size())), kNoError);
    EXPECT_EQ(afBuffer, afExpected);
}

TEST(FIRFilter, OwnsACopyOfTheCoefficients)
{
    std::vector<float> afCoeffs = {1.F, 1.F};
    FilterHolder sFilter(afCoeffs);
    // Changing the caller's vector after creation must not reach the filter: the output stays at
    // the first coefficient, 1.
    afCoeffs[0] = 100.F;
    EXPECT_EQ(sFilter.pCFilter->Process(1.F), 1.F);
}

TEST(FIRFilter, RejectsInvalidArguments)
{
    const float afCoeffs[] = {1.F};
    // Preset to a non-null value so the test shows that a refused creation sets the pointer to
    // null.
    CFIRFilter* pCFilter = reinterpret_cast<CFIRFilter*>(1);
    EXPECT_EQ(CFIRFilter::CreateInstance(pCFilter, nullptr, 1), kInvalidParam);
    EXPECT_EQ(pCFilter, nullptr);
    EXPECT_EQ(CFIRFilter::CreateInstance(pCFilter, afCoeffs, 0), kInvalidParam);
    EXPECT_EQ(CFIRFilter::DestroyInstance(nullptr), kNoError);

    FilterHolder sFilter({1.F});
    EXPECT_EQ(sFilter.pCFilter->Process(nullptr, 3), kInvalidParam);
    // A null buffer is accepted when there are no samples to process.
    EXPECT_EQ(sFilter.pCFilter->Process(nullptr, 0), kNoError);
}
