// Prints the signal-processing library's version, build date and processor type, and runs a
// self-check of its FFT. Exit code 0 when every check passes, 1 otherwise.

#include <cstdio>

#include "FftSelfCheck.h"
#include "kxoVecLib/kxoVecLib.h"

namespace
{
// Maps the library's processor-type code to a short description; any code not listed reads as not
// dispatched.
const char* describeCpuType(int iCpuType)
{
    switch (iCpuType)
    {
    case 0:
        return "portable variant only";
    case 7:
        return "accelerated variant, no vector unit reported";
    case 8:
        return "accelerated variant, vector unit present";
    case 9:
        return "accelerated variant, processor query not available";
    default:
        return "not dispatched";
    }
}
} // namespace

int main()
{
    kxoVecLibDispatcher();

    // The four version parts are queried one by one and printed as dotted integers.
    std::printf("kxoVecLib version %d.%d.%d.%d\n", kxoVecLibGetVersion(kxoVecLibVersionMajor),
                kxoVecLibGetVersion(kxoVecLibVersionMinor), kxoVecLibGetVersion(kxoVecLibVersionPatch),
                kxoVecLibGetVersion(kxoVecLibVersionBuild));
    std::printf("build date: %s\n", kxoVecLibGetBuildDate());
    const int iCpuType = kxoVecLibGetCPUType();
    std::printf("CPU type: %d (%s)\n", iCpuType, describeCpuType(iCpuType));

    std::printf("FFT self-check (portable vs. accelerated on random data, forward/inverse round trip):\n");
    bool bAllPassed = true;
    // Every length's result is printed even after a failure; the overall verdict is the AND of all
    // of them.
    for (const stFftCheckResult& Result : runFftSelfCheck())
    {
        // The name is left-aligned in a 12-character column, so PASS and FAIL line up for names
        // such as FFT 8192.
        std::printf("  %-12s %s  (error %.2e, tolerance %.2e)\n", Result.sName.c_str(),
                    Result.bPassed ? "PASS" : "FAIL", Result.dError, Result.dTolerance);
        bAllPassed = bAllPassed && Result.bPassed;
    }
    std::printf("FFT self-check: %s\n", bAllPassed ? "PASS" : "FAIL");
    return bAllPassed ? 0 : 1;
}
