/*
 * Checks the library's FFT at each power-of-two length from 4 to 8192. For each length, one random
 * signal goes through both the portable and the accelerated instance, and their spectra are
 * compared. The accelerated spectrum is then inverted and compared with the windowed input scaled
 * by N. The result for a length takes the worse of the two errors and holds it to a bound that
 * grows with log2 of the length.
 */
#include "FftSelfCheck.h"

#include <cmath>
#include <random>

#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLib/kxoVecLibVariants.h"

namespace
{
// Float rounding grows with the log2(N) butterfly stages; 1e-6 per stage leaves room for both
// implementations' different operation orders while catching any wrong bin or scale.
double tolerance(int iLength)
{
    // For 1024 points Log2 gives 10, so the bound is 1.1e-5.
    return 1e-6 * (1 + CkxofFFT_If::Log2(iLength));
}

double maxRelativeError(const std::vector<float>& afA, const std::vector<float>& afB)
{
    double dPeak = 0, dErr = 0;
    for (size_t i = 0; i < afA.size(); i++)
    {
        dPeak = std::fmax(dPeak, std::fabs(afB[i]));
        dErr = std::fmax(dErr, std::fabs(static_cast<double>(afA[i]) - afB[i]));
    }
    // The error is scaled by the largest magnitude in the second vector; when that vector is all
    // zero, the absolute error is returned instead.
    return dPeak > 0 ? dErr / dPeak : dErr;
}

stFftCheckResult checkLength(int iLength, std::mt19937& Rng)
{
    std::uniform_real_distribution<float> Dist(-1.F, 1.F);
    std::vector<float> afSignal(iLength), afGen(iLength), afAcc(iLength), afBack(iLength);
    for (float& fValue : afSignal)
        fValue = Dist(Rng);

    // Starts as failed with error 1.0, so an early return after a creation failure reports a
    // failing check.
    stFftCheckResult Result{"FFT " + std::to_string(iLength), false, 1.0, tolerance(iLength)};
    CkxofFFT_If* pCGen = nullptr;
    CkxofFFT_If* pCAcc = nullptr;
    if (kxofFFTCreateInstance_Gen(pCGen, iLength, 1, CkxofFFT_If::kWindowHann) != 0 ||
        kxofFFTCreateInstance_AltiVec(pCAcc, iLength, 1, CkxofFFT_If::kWindowHann) != 0)
    {
        Result.sName += " (creation failed)";
        // Either creation may have succeeded before the other failed, so each pointer is released
        // only if it was set.
        if (pCGen)
            kxofFFTDestroyInstance_Gen(pCGen);
        if (pCAcc)
            kxofFFTDestroyInstance_AltiVec(pCAcc);
        return Result;
    }

    pCGen->kxofFFT(afGen.data(), afSignal.data());
    pCAcc->kxofFFT(afAcc.data(), afSignal.data());
    const double dAgreement = maxRelativeError(afGen, afAcc);

    // Round trip through the installed (accelerated) FFT: the inverse gives N times the
    // windowed signal.
    std::vector<float> afWindowed(afSignal), afWindow(iLength);
    pCAcc->kxofGetWindow(afWindow.data());
    for (int i = 0; i < iLength; i++)
        afWindowed[i] *= afWindow[i] * static_cast<float>(iLength);
    pCAcc->kxofIFFT(afBack.data(), afAcc.data());
    const double dRoundTrip = maxRelativeError(afBack, afWindowed);

    kxofFFTDestroyInstance_Gen(pCGen);
    kxofFFTDestroyInstance_AltiVec(pCAcc);

    Result.dError = std::fmax(dAgreement, dRoundTrip);
    Result.bPassed = Result.dError <= Result.dTolerance;
    return Result;
}
} // namespace

std::vector<stFftCheckResult> runFftSelfCheck()
{
    kxoVecLibDispatcher();
    // A fixed seed and one generator shared across all lengths make every run draw the same
    // signals.
    std::mt19937 Rng(20130226);
    std::vector<stFftCheckResult> aResults;
    for (int iLength = 4; iLength <= 8192; iLength *= 2)
        aResults.push_back(checkLength(iLength, Rng));
    return aResults;
}
