#pragma once

#include <cfloat>
#include <string>
#include <vector>

#include "kxoVecLib/kxoVecLib.h"

namespace kxotest
{
// Uniform random floats in [fLow, fHigh) from a fixed seed (reproducible failures).
std::vector<float> randomVector(int iLength, unsigned uiSeed, float fLow = -1.F, float fHigh = 1.F);

// Largest absolute difference divided by the largest magnitude of afExpected.
double maxRelativeError(const std::vector<float>& afActual, const std::vector<float>& afExpected);

// A literal text as a regular expression (for death-test messages).
std::string escapeRegex(const std::string& sText);

// Float rounding of a transform grows with its log2(N) butterfly stages; four machine epsilons
// per stage leaves room for the different operation orders of the two implementations.
inline double fftTolerance(int iLength)
{
    return 4.0 * FLT_EPSILON * (1 + CkxofFFT_If::Log2(iLength));
}

// The DFT of a real signal in the spectrum layout, computed directly in double precision.
std::vector<float> referenceSpectrum(const std::vector<float>& afSignal);
} // namespace kxotest
