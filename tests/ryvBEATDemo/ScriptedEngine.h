#pragma once
// A stand-in for the analysis engine that answers from a script: chosen result
// codes, a chosen beat list, tempo and time signature, and optionally a pause
// per block so that a test can cancel in the middle. It logs the calls it
// receives, so that a test can tell which passes ran. For the failures and
// results that real audio cannot provoke on demand.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "sonicCL/audio/SonicRyvbeatSource.h"

namespace ryvtest
{
struct EngineScript
{
    int iCreateResult = CryvBEAT_If::kNoError;
    int iPreAnalysisResult = CryvBEAT_If::kNoError;
    int iFinishResult = CryvBEAT_If::kNoError;
    int iProcessResult = CryvBEAT_If::kNoError;
    std::vector<stBeatInfo> beats;
    float fTempo = 120.0f;
    int iTimeSignature = 8;
    int iFirstDownBeat = 1;
    int iSleepMsPerBlock = 0;

    /** Marks every @p iSpacing samples from @p iFirst up to @p iEnd. */
    static std::vector<stBeatInfo> beatsEvery(int iFirst, int iSpacing, int iEnd, float fBpm = 120.0f)
    {
        std::vector<stBeatInfo> beats;
        for (int p = iFirst; p < iEnd; p += iSpacing)
            beats.push_back({p, fBpm, 0.9f});
        return beats;
    }
};

/** What the engines of one factory were asked. Written by the analysis
    worker; read by the test after the analysis has ended. */
struct EngineLog
{
    std::atomic<int> created{0}, destroyed{0}, blocks{0};
    std::vector<std::string> calls; // everything but the blocks, in order

    bool called(const std::string& name) const
    {
        return std::find(calls.begin(), calls.end(), name) != calls.end();
    }
};

class ScriptedEngine final : public CryvBEAT_If
{
public:
    ScriptedEngine(const EngineScript& script, EngineLog& log) : m_script(script), m_log(log) {}

    int Reset() override { return note("Reset", kNoError); }
    int PreAnalysis(float**, int) override
    {
        ++m_log.blocks;
        if (m_script.iSleepMsPerBlock > 0)
            juce::Thread::sleep(m_script.iSleepMsPerBlock);
        return m_script.iPreAnalysisResult;
    }
    int FinishPreAnalysis(bool) override { return note("FinishPreAnalysis", m_script.iFinishResult); }
    bool IsBPMEstimateReady() override { return true; }
    float CalculateInitialBPMEstimate() override { return m_script.fTempo; }
    int GetPreAnalysisResult(stBeatInfoEntry*&, int*, stBeatGrid*&, int*, float*, int*, int*) override
    {
        return kNotReady;
    }
    int SetPreAnalysisResult(stBeatInfoEntry*, int, stBeatGrid*, int, float, int, int) override
    {
        return kNotReady;
    }
    float GetInitialBPMEstimate() override { return m_script.fTempo; }
    int SetInitialBPMEstimate(float) override { return kNoError; }
    int Process(float, int, bool, bool) override { return note("Process", m_script.iProcessResult); }
    int GetNumBeatMarks(eTempoModes_t) override { return static_cast<int>(m_script.beats.size()); }
    float GetOverallTempo(eTempoModes_t) override { return m_script.fTempo; }
    int GetTimeSignatureIdx(eTempoModes_t) override { return m_script.iTimeSignature; }
    int GetFirstDownBeatEstimate(int, eTempoModes_t) override { return m_script.iFirstDownBeat; }
    int GetBeatMark(stBeatInfo* pBeat, int i, eTempoModes_t) override
    {
        if (pBeat == nullptr || i < 0 || i >= static_cast<int>(m_script.beats.size()))
            return kInvalidParam;
        *pBeat = m_script.beats[static_cast<size_t>(i)];
        return kNoError;
    }
    void SetBeatMusicOpt(bool) override {}

private:
    int note(const char* pcName, int iResult)
    {
        m_log.calls.emplace_back(pcName);
        return iResult;
    }

    EngineScript m_script;
    EngineLog& m_log;
};

/** A factory of scripted engines. Each engine takes a copy of @p script as it
    is when the engine is made, so a test may change the script between
    analyses. @p log must outlive every engine made. */
inline CkxoJSonicRyvbeatSource::EngineFactory makeScriptedFactory(std::shared_ptr<EngineScript> script,
                                                                  EngineLog& log)
{
    return {[script, &log](CryvBEAT_If*& pEngine, int, int, CryvBEAT_If::eryvBEATVersion_t, float)
            {
                pEngine = nullptr;
                log.calls.emplace_back("CreateInstance");
                if (script->iCreateResult != CryvBEAT_If::kNoError)
                    return script->iCreateResult;
                ++log.created;
                pEngine = new ScriptedEngine(*script, log);
                return static_cast<int>(CryvBEAT_If::kNoError);
            },
            [&log](CryvBEAT_If*& pEngine)
            {
                ++log.destroyed;
                log.calls.emplace_back("DestroyInstance");
                delete static_cast<ScriptedEngine*>(pEngine);
                pEngine = nullptr;
                return static_cast<int>(CryvBEAT_If::kNoError);
            }};
}
} // namespace ryvtest
