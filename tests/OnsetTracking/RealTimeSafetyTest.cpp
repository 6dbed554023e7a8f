// Process must not allocate: every buffer is made at creation. Counts both the global operator
// new of this test program and the signal-processing library's allocator.
#include "GlobalAllocationCounter.h"
#include "OnsetSignals.h"

#include "kxoVecLib/kxoAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace onsettest;

TEST(OnsetRealTimeSafety, ProcessAllocatesNothing)
{
    const int iRate = 44100;
    std::vector<float> afSignal(static_cast<size_t>(6 * iRate), 0.F);
    Noise sNoise;
    for (int i = 0; i < 20; ++i)
        AddSnare(afSignal, 2000 + i * 12000, iRate, 0.7F, sNoise);

    Detector sDetector(iRate, 2);
    const long lNewsBefore = ryvtest::numOfGlobalAllocations();
    const std::int64_t lLibraryBytesBefore = kxoAllocator::getNumOfBytesAllocated();
    for (size_t iStart = 0; iStart + 512 <= afSignal.size(); iStart += 512)
    {
        float* apfChannels[] = {afSignal.data() + iStart, afSignal.data() + iStart};
        sDetector->Process(apfChannels, 512);
    }
    EXPECT_EQ(ryvtest::numOfGlobalAllocations(), lNewsBefore);
    EXPECT_EQ(kxoAllocator::getNumOfBytesAllocated(), lLibraryBytesBefore);
    EXPECT_GE(sDetector->GetNumOfOnsetMarks(), 15); // the frames did produce marks
}
