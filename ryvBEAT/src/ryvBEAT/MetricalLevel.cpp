#include "ryvBEAT/MetricalLevel.h"

bool CMetricalLevel::ShouldDoubleTempo(int iMarksPerBar, float fBpm, float fMaxBpm)
{
    if (iMarksPerBar <= 0 || !(fBpm > 0.F) || !(2.F * fBpm <= fMaxBpm))
        return false;
    const float fBarSeconds = 30.F * static_cast<float>(iMarksPerBar) / fBpm;
    return fBarSeconds > kfMaxBarSeconds;
}
