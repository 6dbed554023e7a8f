// Runs the engine over a whole signal in the application's calling order and collects every
// result, so that tests and benchmarks compare whole analyses.
#pragma once

#include "ryvBEAT/ryvBEAT_If.h"

#include <string>
#include <vector>

// Exact equality of two beat records (found by argument-dependent lookup, hence global).
bool operator==(const stBeatInfo& a, const stBeatInfo& b);

namespace ryvtest
{
struct stAnalysis
{
    int iFinishResult = -1;
    int iProcessResult = -1;
    std::vector<stBeatInfo> asBeats;         // tracked list
    std::vector<stBeatInfo> asStraightBeats; // straight list
    int iTimeSignatureIdx = -1;
    int iFirstDownbeatIdx = -1;
    float fInitialBpm = 0;
    float fOverallTempo = 0;
    float fStraightTempo = 0;
};

bool operator==(const stAnalysis& a, const stAnalysis& b);

// PreAnalysis over all samples in blocks of iBlockSize (the last one shorter).
void PreAnalyse(CryvBEAT_If* pCEngine, const std::vector<float*>& apfChannels, int iLength, int iBlockSize);
// FinishPreAnalysis(true), Process(0, 0, false, false) and the queries.
stAnalysis FinishAndQuery(CryvBEAT_If* pCEngine);
// Process(0, 0, false, false) and the queries, for an engine that is ready.
stAnalysis ProcessAndQuery(CryvBEAT_If* pCEngine);
// The queries alone.
stAnalysis Query(CryvBEAT_If* pCEngine);

// The whole protocol on a fresh engine of the given version (segments of fSegmentLengthInS).
stAnalysis AnalyseSignal(const std::vector<float*>& apfChannels, int iLength, int iSampleRate,
                         int iBlockSize = 512,
                         CryvBEAT_If::eryvBEATVersion_t eVersion = CryvBEAT_If::kEngineV3,
                         float fSegmentLengthInS = 30.F);

// "V0", "V3", "V4": names test cases run once per engine version.
std::string VersionName(CryvBEAT_If::eryvBEATVersion_t eVersion);
} // namespace ryvtest
