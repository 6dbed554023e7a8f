// Tempo comparison of the estimator and engine tests.
#pragma once

#include <cmath>

namespace daloopatest
{
// Beat trackers and tempo estimators may settle on the double or half of the tempo: true when
// fEstimate lies within fTolerance (relative) of fTrue, its double or its half.
inline bool TempoMatches(float fEstimate, float fTrue, float fTolerance)
{
    for (float fFactor : {0.5F, 1.F, 2.F})
        if (std::fabs(fEstimate - fFactor * fTrue) <= fTolerance * fFactor * fTrue)
            return true;
    return false;
}
} // namespace daloopatest
