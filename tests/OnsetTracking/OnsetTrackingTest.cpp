/*
 * Tests the public factory and accessors. It covers rate and channel validation, including how
 * float rates become integers, the version queries, and reading, adding and resetting marks
 * through the detector and through its mark-store interface. RateOf casts to the internal class to
 * read the integer rate the factory stored.
 */
#include "OnsetTracking/OnsetTracking.h"
#include "OnsetTracking/OnsetErrors.h"
#include "OnsetTracking/OnsetTrackingIntern.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kxoOnsetTracking;

namespace
{
int RateOf(COnsetTracking* pCDetector)
{
    return static_cast<COnsetTrackingIntern*>(pCDetector)->GetSampleRate();
}
} // namespace

TEST(OnsetTracking, FactoryChecksRateAndChannels)
{
    // The non-null dummy proves that a rejected create writes nullptr.
    COnsetTracking* pCDetector = reinterpret_cast<COnsetTracking*>(1);
    // 11024.9 is rejected even though 11025 is accepted below.
    EXPECT_EQ(COnsetTracking::CreateInstance(pCDetector, 11024.9F, 2), kInvalidParam);
    EXPECT_EQ(pCDetector, nullptr);
    EXPECT_EQ(COnsetTracking::CreateInstance(pCDetector, 44100.F, 0), kInvalidParam);
    EXPECT_EQ(COnsetTracking::CreateInstance(pCDetector, 44100.F, -1), kInvalidParam);
    // NaN and 1e12 are both rejected as rates.
    EXPECT_EQ(COnsetTracking::CreateInstance(pCDetector, std::numeric_limits<float>::quiet_NaN(), 1),
              kInvalidParam);
    EXPECT_EQ(COnsetTracking::CreateInstance(pCDetector, 1e12F, 1), kInvalidParam);
    EXPECT_EQ(pCDetector, nullptr);

    ASSERT_EQ(COnsetTracking::CreateInstance(pCDetector, 11025.F, 1), kNoError);
    EXPECT_EQ(RateOf(pCDetector), 11025);
    EXPECT_EQ(COnsetTracking::DestroyInstance(pCDetector), kNoError);
    EXPECT_EQ(pCDetector, nullptr);
    // Destroy nulls the caller's pointer, so a second destroy reports kInvalidParam.
    EXPECT_EQ(COnsetTracking::DestroyInstance(pCDetector), kInvalidParam);

    // Rates given as float a little below the integer are rounded up to it.
    ASSERT_EQ(COnsetTracking::CreateInstance(pCDetector, 44099.95F, 2), kNoError);
    EXPECT_EQ(RateOf(pCDetector), 44100);
    COnsetTracking::DestroyInstance(pCDetector);
}

TEST(OnsetTracking, VersionAndBuildDate)
{
    EXPECT_EQ(COnsetTracking::GetVersion(COnsetTracking::kMajor), 1);
    EXPECT_EQ(COnsetTracking::GetVersion(COnsetTracking::kMinor), 5);
    EXPECT_EQ(COnsetTracking::GetVersion(COnsetTracking::kPatch), 1);
    EXPECT_EQ(COnsetTracking::GetVersion(COnsetTracking::kBuild), 17);
    // Selector 9 is outside the named selectors and still returns 1.
    EXPECT_EQ(COnsetTracking::GetVersion(static_cast<COnsetTracking::Version_t>(9)), 1);
    EXPECT_STREQ(COnsetTracking::GetBuildDate(), "Feb 26 2013");
}

TEST(OnsetTracking, MarkAccessThroughTheDetector)
{
    COnsetTracking* pCDetector = nullptr;
    ASSERT_EQ(COnsetTracking::CreateInstance(pCDetector, 48000.F, 2), kNoError);
    EXPECT_EQ(pCDetector->GetNumOfOnsetMarks(), 0);
    // An empty store answers index 0 with -1 for the time and -1.F for the energy.
    EXPECT_EQ(pCDetector->GetOnsetTime(0), -1);
    EXPECT_EQ(pCDetector->GetOnsetEnergy(0), -1.F);

    EXPECT_EQ(pCDetector->AddOnset(1000, 0.5F), kNoError);
    EXPECT_EQ(pCDetector->GetNumOfOnsetMarks(), 1);
    EXPECT_EQ(pCDetector->GetOnsetTime(0), 1000);
    EXPECT_EQ(pCDetector->GetOnsetEnergy(0), 0.5F);
    // A mark added by AddOnset appears in the buffer with its position and zero bpm and
    // probability fields.
    const stBeatInfoEntry* psMarks = pCDetector->GetMarkBuffer();
    ASSERT_NE(psMarks, nullptr);
    EXPECT_EQ(psMarks[0].position, 1000);
    EXPECT_EQ(psMarks[0].bpm, 0.F);
    EXPECT_EQ(psMarks[0].probability, 0.F);

    // The engine works on the store itself.
    CBeatMarksIf* pCStore = pCDetector->GetBeatMarkIf();
    ASSERT_NE(pCStore, nullptr);
    EXPECT_EQ(pCStore->GetLastMark(), 1000);
    stBeatInfoEntry* psStoreBuffer = nullptr;
    // The store returns 8192 and writes out a pointer equal to the detector's, so both views read
    // the same entries.
    EXPECT_EQ(pCStore->GetMarkBuffer(psStoreBuffer), 8192);
    EXPECT_EQ(psStoreBuffer, psMarks);

    // ResetOnsets empties the store that both views share.
    EXPECT_EQ(pCDetector->ResetOnsets(), kNoError);
    EXPECT_EQ(pCDetector->GetNumOfOnsetMarks(), 0);
    COnsetTracking::DestroyInstance(pCDetector);
}
