/*
 * Implements the helpers shared by the vector-library tests: seeded random input, an error measure
 * relative to the expected peak, regex escaping for death-test messages, and a direct
 * double-precision DFT used as the reference for the transform.
 */
#include "kxoVecLibTestHelpers.h"

#include <cmath>
#include <random>

namespace kxotest
{
std::vector<float> randomVector(int iLength, unsigned uiSeed, float fLow, float fHigh)
{
    std::mt19937 Rng(uiSeed);
    std::uniform_real_distribution<float> Dist(fLow, fHigh);
    std::vector<float> afResult(static_cast<size_t>(iLength));
    for (float& fValue : afResult)
        fValue = Dist(Rng);
    return afResult;
}

double maxRelativeError(const std::vector<float>& afActual, const std::vector<float>& afExpected)
{
    // Both maxima run over afExpected's length, so afActual must be at least as long. If every
    // expected value is 0, the absolute error is returned instead of a ratio.
    double dPeak = 0, dErr = 0;
    for (size_t i = 0; i < afExpected.size(); i++)
    {
        dPeak = std::fmax(dPeak, std::fabs(afExpected[i]));
        dErr = std::fmax(dErr, std::fabs(static_cast<double>(afActual[i]) - afExpected[i]));
    }
    return dPeak > 0 ? dErr / dPeak : dErr;
}

std::string escapeRegex(const std::string& sText)
{
    std::string sResult;
    for (char c : sText)
    {
        // Each regex metacharacter gets a backslash in front so the text matches literally.
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            sResult += '\\';
        sResult += c;
    }
    return sResult;
}

std::vector<float> referenceSpectrum(const std::vector<float>& afSignal)
{
    const int iN = static_cast<int>(afSignal.size());
    const int iHalf = iN / 2;
    std::vector<float> afSpec(static_cast<size_t>(iN));
    // Slots 0 to N/2 take the real parts. Slots N/2+1 to N-1 take the imaginary parts of bins 1 to
    // N/2-1, since bins 0 and N/2 of a real signal have none. For N = 8, the real parts of bins 0
    // to 4 go to slots 0 to 4 and the imaginary parts of bins 1 to 3 go to slots 5 to 7.
    for (int k = 0; k <= iHalf; k++)
    {
        double dRe = 0, dIm = 0;
        for (int n = 0; n < iN; n++)
        {
            // exact phase index modulo N keeps the reference accurate for long transforms
            const double dPhase =
                -2.0 * M_PI * static_cast<double>((static_cast<long long>(k) * n) % iN) / iN;
            dRe += afSignal[n] * std::cos(dPhase);
            dIm += afSignal[n] * std::sin(dPhase);
        }
        afSpec[k] = static_cast<float>(dRe);
        if (k > 0 && k < iHalf)
            afSpec[iHalf + k] = static_cast<float>(dIm);
    }
    return afSpec;
}
} // namespace kxotest
