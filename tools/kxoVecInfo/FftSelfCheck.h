#pragma once

#include <string>
#include <vector>

// Self-check of the library's FFT: both implementations against each other on random data and
// the forward/inverse round trip, over a range of lengths.
struct stFftCheckResult
{
    std::string sName;
    bool bPassed;
    double dError;     // largest error found, relative to the largest magnitude
    double dTolerance; // the bound it was held to
};

std::vector<stFftCheckResult> runFftSelfCheck();
