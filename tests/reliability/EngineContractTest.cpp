// Regression cases found by fuzzing the engine interface.
#include "ryvBEAT/ryvBEAT_If.h"

#include <gtest/gtest.h>

// Found by fuzz_engine: passing version value 2 is undefined behaviour today, because
// eryvBEATVersion_t has no fixed underlying type (its valid values are 0 and 1 only). clang's UBSan
// (-fsanitize=enum, as in the fuzz build) stops in CryvBEAT_If::CreateInstance ("load of value 2,
// which is not a valid value for type 'CryvBEAT_If::eryvBEATVersion_t'"); gcc's does not notice.
// The documented answer for an unknown version (0 and a null instance) needs
// `enum eryvBEATVersion_t : int`. Disabled until the interface header gets that fix.
TEST(EngineContract, DISABLED_UnknownEngineVersionGivesNoInstance)
{
    CryvBEAT_If* pCEngine = nullptr;
    const int iUnknownVersion = 2;
    EXPECT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2,
                                          static_cast<CryvBEAT_If::eryvBEATVersion_t>(iUnknownVersion), 30.F),
              CryvBEAT_If::kNoError);
    EXPECT_EQ(pCEngine, nullptr);
}
