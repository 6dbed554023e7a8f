/*
 * Runs one engine over a whole signal and collects every result in a comparable record.
 * AnalyseSignal creates the engine, PreAnalyse feeds it the samples block by block, and then each
 * layer calls the next: FinishAndQuery calls FinishPreAnalysis, ProcessAndQuery calls Process, and
 * Query reads the beat lists and tempos. After the inner layer has filled the record, each layer
 * stores its own return code in it. Equality is exact, including the float fields.
 */
#include "EngineRun.h"

#include <algorithm>
#include <string>

// The floats are compared with ==, so two records match only when their values are identical, and
// a NaN never matches.
bool operator==(const stBeatInfo& a, const stBeatInfo& b)
{
    return a.position == b.position && a.bpm == b.bpm && a.probability == b.probability;
}

namespace ryvtest
{
bool operator==(const stAnalysis& a, const stAnalysis& b)
{
    return a.iFinishResult == b.iFinishResult && a.iProcessResult == b.iProcessResult &&
           a.asBeats == b.asBeats && a.asStraightBeats == b.asStraightBeats &&
           a.iTimeSignatureIdx == b.iTimeSignatureIdx && a.iFirstDownbeatIdx == b.iFirstDownbeatIdx &&
           a.fInitialBpm == b.fInitialBpm && a.fOverallTempo == b.fOverallTempo &&
           a.fStraightTempo == b.fStraightTempo;
}

void PreAnalyse(CryvBEAT_If* pCEngine, const std::vector<float*>& apfChannels, int iLength, int iBlockSize)
{
    std::vector<float*> apfBlock(apfChannels.size());
    // Each block moves every channel pointer by iPos. With iLength 1000 and iBlockSize 512, the
    // calls get 512 and then 488 samples. With iLength 0 there is no call.
    for (int iPos = 0; iPos < iLength; iPos += iBlockSize)
    {
        for (size_t c = 0; c < apfChannels.size(); ++c)
            apfBlock[c] = apfChannels[c] + iPos;
        pCEngine->PreAnalysis(apfBlock.data(), std::min(iBlockSize, iLength - iPos));
    }
}

stAnalysis Query(CryvBEAT_If* pCEngine)
{
    stAnalysis sResult;
    const CryvBEAT_If::eTempoModes_t aeModes[] = {CryvBEAT_If::kTempoVariable, CryvBEAT_If::kTempoStraight};
    for (CryvBEAT_If::eTempoModes_t eMode : aeModes)
    {
        std::vector<stBeatInfo>& asList =
            eMode == CryvBEAT_If::kTempoVariable ? sResult.asBeats : sResult.asStraightBeats;
        const int iNum = pCEngine->GetNumBeatMarks(eMode);
        for (int i = 0; i < iNum; ++i)
        {
            stBeatInfo sBeat = {};
            // A mark whose read fails is skipped, so the list can be shorter than iNum.
            if (pCEngine->GetBeatMark(&sBeat, i, eMode) == CryvBEAT_If::kNoError)
                asList.push_back(sBeat);
        }
    }
    // Only the variable mode is read here. The downbeat call takes the index read on this line, so
    // this order is needed.
    sResult.iTimeSignatureIdx = pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable);
    sResult.iFirstDownbeatIdx =
        pCEngine->GetFirstDownBeatEstimate(sResult.iTimeSignatureIdx, CryvBEAT_If::kTempoVariable);
    sResult.fInitialBpm = pCEngine->GetInitialBPMEstimate();
    sResult.fOverallTempo = pCEngine->GetOverallTempo(CryvBEAT_If::kTempoVariable);
    sResult.fStraightTempo = pCEngine->GetOverallTempo(CryvBEAT_If::kTempoStraight);
    return sResult;
}

stAnalysis ProcessAndQuery(CryvBEAT_If* pCEngine)
{
    const int iProcess = pCEngine->Process(0.F, 0, false, false);
    stAnalysis sResult = Query(pCEngine);
    // This is a placeholder because no finish happens at this level; FinishAndQuery overwrites it.
    sResult.iFinishResult = CryvBEAT_If::kNoError;
    sResult.iProcessResult = iProcess;
    return sResult;
}

stAnalysis FinishAndQuery(CryvBEAT_If* pCEngine)
{
    const int iFinish = pCEngine->FinishPreAnalysis(true);
    stAnalysis sResult = ProcessAndQuery(pCEngine);
    sResult.iFinishResult = iFinish;
    return sResult;
}

stAnalysis AnalyseSignal(const std::vector<float*>& apfChannels, int iLength, int iSampleRate, int iBlockSize,
                         CryvBEAT_If::eryvBEATVersion_t eVersion, float fSegmentLengthInS)
{
    CryvBEAT_If* pCEngine = nullptr;
    CryvBEAT_If::CreateInstance(pCEngine, iSampleRate, static_cast<int>(apfChannels.size()), eVersion,
                                fSegmentLengthInS);
    // If creation fails, the record keeps its defaults: both results -1 and all tempos 0.
    if (!pCEngine)
        return stAnalysis{};
    PreAnalyse(pCEngine, apfChannels, iLength, iBlockSize);
    stAnalysis sResult = FinishAndQuery(pCEngine);
    // The engine can be destroyed here because the record holds its own copies of the beat
    // records.
    CryvBEAT_If::DestroyInstance(pCEngine);
    return sResult;
}

std::string VersionName(CryvBEAT_If::eryvBEATVersion_t eVersion)
{
    switch (eVersion)
    {
    case CryvBEAT_If::kEngineV0:
        return "V0";
    case CryvBEAT_If::kEngineV3:
        return "V3";
    case CryvBEAT_If::kEngineV4:
        return "V4";
    }
    // Any value not listed gives "Unknown" followed by its integer value.
    return "Unknown" + std::to_string(static_cast<int>(eVersion));
}
} // namespace ryvtest
