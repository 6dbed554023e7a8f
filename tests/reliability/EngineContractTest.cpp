// Regression cases found by fuzzing the engine interface.
#include "ryvBEAT/ryvBEAT_If.h"

#include <gtest/gtest.h>

// Found by fuzz_engine: a version value outside the enumeration (then 2, now 3) was undefined behaviour
// while eryvBEATVersion_t had no fixed underlying type; clang's UBSan (-fsanitize=enum) stopped in
// CryvBEAT_If::CreateInstance. With `: int` the documented answer holds: 0 and no instance.
TEST(EngineContract, UnknownEngineVersionGivesNoInstance)
{
    CryvBEAT_If* pCEngine = nullptr;
    const int iUnknownVersion = 3;
    EXPECT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2,
                                          static_cast<CryvBEAT_If::eryvBEATVersion_t>(iUnknownVersion), 30.F),
              CryvBEAT_If::kNoError);
    EXPECT_EQ(pCEngine, nullptr);
}

// Found by fuzz_files: a WAV header claiming 722534401 Hz reaches CreateInstance through the
// analysis source. CryvBEAT3's constructor computes the segment length as 30 s x rate in float and
// converts 2.17e10 to int (undefined; UBSan: "2.1676e+10 is outside the range of representable
// values of type 'int'", ryvBEAT3.cpp, CryvBEAT3::CryvBEAT3, called from CryvBEAT3::CreateInstance)
// before any check. A rate whose segment does not fit must be refused with kCreateFailed.
// The constructor now keeps a segment that does not fit an int at 0, which creation refuses.
TEST(EngineContract, SampleRateWhoseSegmentOverflowsIsRefused)
{
    for (const int iRate : {722534401, 100000000, 2147483647})
    {
        CryvBEAT_If* pCEngine = nullptr;
        EXPECT_EQ(CryvBEAT_If::CreateInstance(pCEngine, iRate, 1, CryvBEAT_If::kEngineV3, 30.F),
                  CryvBEAT_If::kCreateFailed)
            << iRate;
        EXPECT_EQ(pCEngine, nullptr);
        CryvBEAT_If::DestroyInstance(pCEngine);
    }
}
