/*
 * Checks the dispatcher that fills the library's table of function pointers with the portable or
 * the accelerated variant and records a processor type. Tests that need a process where the
 * dispatcher has never run use threadsafe death tests, which run the statement in a re-executed
 * binary. The other tests check which variant each entry holds and that repeated or concurrent
 * calls leave one consistent table. They also check the version query and power-of-two rounding.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLib/kxoVecLibVariants.h"

namespace
{
// The processor type before the first dispatch can only be seen in a fresh process: the
// "threadsafe" death-test style re-executes this binary and runs just this statement there.
TEST(kxoVecLibDispatch, CpuTypeIsMinusOneBeforeTheFirstDispatch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the result out of the child process: it is 0 only if the table was
    // empty before the call and a type of 7 or more was recorded after it.
    EXPECT_EXIT(
        {
            const bool bUndispatched = kxoVecLibGetCPUType() == -1 && kxofMalloc == nullptr;
            kxoVecLibDispatcher();
            std::exit(bUndispatched && kxoVecLibGetCPUType() >= 7 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(kxoVecLibDispatch, InstallsTheAcceleratedVariantAndDecidesTheSquareRootByTheProcessorQuery)
{
    kxoVecLibDispatcher();
    const int iCpuType = kxoVecLibGetCPUType();
    // Only types 7, 8 and 9 are accepted on any platform.
    EXPECT_TRUE(iCpuType == 7 || iCpuType == 8 || iCpuType == 9) << iCpuType;
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_EQ(iCpuType, 8); // both report a 4-wide vector unit
#endif
    // Comparing each entry against the named variant functions shows which variant the dispatcher
    // installed.
    EXPECT_EQ(kxofMalloc, &kxofMalloc_AltiVec);
    EXPECT_EQ(kxofCompAbs, &kxofCompAbs_AltiVec);
    EXPECT_EQ(kxofFFTCreateInstance, &kxofFFTCreateInstance_AltiVec);
    EXPECT_EQ(kxofFFTDestroyInstance, &kxofFFTDestroyInstance_AltiVec);
    // the scalar add keeps the portable function, the cross-correlation factory exists once
    EXPECT_EQ(kxofRealAddC_I, &kxofRealAddC_I_Gen);
    EXPECT_EQ(kxofCCFCreateInstance, &kxofCcfCreateInstance);
    EXPECT_EQ(kxofCCFDestroyInstance, &kxofCcfDestroyInstance);
    // Only type 7 keeps the portable square root; types 8 and 9 get the accelerated one.
    EXPECT_EQ(vsqrt_I_MAC, iCpuType == 7 ? &vsqrt_I_MAC_Gen : &vsqrt_I_MAC_AltiVec);
}

TEST(kxoVecLibDispatch, ConcurrentFirstCallsAllSeeACompleteTableAndLaterCallsChangeNothing)
{
    // In a fresh process: eight threads race for the first call; each must find every entry
    // written when its call returns.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::vector<std::thread> aThreads;
            std::vector<int> aiComplete(8, 0);
            for (int t = 0; t < 8; t++)
                aThreads.emplace_back(
                    [&aiComplete, t]
                    {
                        kxoVecLibDispatcher();
                        // Each thread records 1 only if every checked entry is set and the type is
                        // recorded by the time its own call returns.
                        aiComplete[t] = kxofMalloc && kxofCompAbs && kxofFFTCreateInstance &&
                                        kxofCCFDestroyInstance && vsqrt_I_MAC && kxoVecLibGetCPUType() >= 7;
                    });
            for (std::thread& Thread : aThreads)
                Thread.join();
            int iAll = 1;
            for (int iComplete : aiComplete)
                iAll &= iComplete;
            std::exit(iAll ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    kxoVecLibDispatcher();
    const int iCpuType = kxoVecLibGetCPUType();
    auto* pfnMalloc = kxofMalloc;
    auto* pfnSqrt = vsqrt_I_MAC;
    // A second call must change neither the recorded type nor any entry.
    kxoVecLibDispatcher();
    EXPECT_EQ(kxoVecLibGetCPUType(), iCpuType);
    EXPECT_EQ(kxofMalloc, pfnMalloc);
    EXPECT_EQ(vsqrt_I_MAC, pfnSqrt);
}

TEST(kxoVecLibDispatch, VersionAndBuildDate)
{
    EXPECT_EQ(kxoVecLibGetVersion(kxoVecLibVersionMajor), 3);
    EXPECT_EQ(kxoVecLibGetVersion(kxoVecLibVersionMinor), 0);
    EXPECT_EQ(kxoVecLibGetVersion(kxoVecLibVersionPatch), 6);
    EXPECT_EQ(kxoVecLibGetVersion(kxoVecLibVersionBuild), 139);
    EXPECT_EQ(kxoVecLibGetVersion(kxoVecLibNumOfVersionInts), 3);
    // An index outside the enum still returns a value rather than failing, and the test pins that
    // value.
    EXPECT_EQ(kxoVecLibGetVersion(static_cast<kxoVecLibVersion_t>(-5)), 3);
    EXPECT_STREQ(kxoVecLibGetBuildDate(), "Feb 26 2013");
}

TEST(kxoVecLibDispatch, Int2PowTwoRoundsUpToAPowerOfTwo)
{
    const int aaiCases[][2] = {{1, 1},       {2, 2},       {3, 4},       {5, 8},
                               {1000, 1024}, {1024, 1024}, {1025, 2048}, {0, 1}};
    for (const auto& aiCase : aaiCases)
        EXPECT_EQ(kxoUtilInt2PowTwo(aiCase[0]), aiCase[1]) << aiCase[0];
}
} // namespace
