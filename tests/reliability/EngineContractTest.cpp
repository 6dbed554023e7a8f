// Regression cases found by fuzzing the engine interface.
#include "ryvBEAT/ryvBEAT_If.h"

#include <gtest/gtest.h>

// Found by fuzz_engine: a version value outside the enumeration (2) was undefined behaviour
// while eryvBEATVersion_t had no fixed underlying type; clang's UBSan (-fsanitize=enum) stopped in
// CryvBEAT_If::CreateInstance. With `: int` the documented answer holds: 0 and no instance.
TEST(EngineContract, UnknownEngineVersionGivesNoInstance)
{
    CryvBEAT_If* pCEngine = nullptr;
    const int iUnknownVersion = 2;
    EXPECT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2,
                                          static_cast<CryvBEAT_If::eryvBEATVersion_t>(iUnknownVersion), 30.F),
              CryvBEAT_If::kNoError);
    EXPECT_EQ(pCEngine, nullptr);
}
