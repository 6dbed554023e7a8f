/*
 * Drives one engine instance through creation, block feeding, finishing the first pass, an
 * optional tempo-hint adjustment and processing, and collects the chosen beat list into m_results.
 * start() resets every error field and the results, so each analysis begins clean. Every later
 * call returns early while m_pEngine is null, which is how a failed creation or a refused range
 * silences the rest. Failures are kept per stage as codes and become sentences only in
 * errorText(). installFirstPass can replace feeding and finishing, and storeFirstPass copies the
 * engine's first pass out after finishFirstPass.
 */
#include "EngineDriver/EngineDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Only empty members are filled, so a test factory may script create alone and still have its
// instances released through DestroyInstance.
CEngineDriver::EngineFactory withDefaults(CEngineDriver::EngineFactory factory)
{
    if (!factory.create)
        factory.create = [](CryvBEAT_If*& pEngine, int iSampleRate, int iNumChannels,
                            CryvBEAT_If::eryvBEATVersion_t eVersion, float fSegmentLengthInS) {
            return CryvBEAT_If::CreateInstance(pEngine, iSampleRate, iNumChannels, eVersion,
                                               fSegmentLengthInS);
        };
    if (!factory.destroy)
        factory.destroy = [](CryvBEAT_If*& pEngine) { return CryvBEAT_If::DestroyInstance(pEngine); };
    return factory;
}

bool isFailure(int iCode)
{
    return iCode != CryvBEAT_If::kNoError;
}
} // namespace

CEngineDriver::CEngineDriver(EngineFactory factory) : m_factory(withDefaults(std::move(factory))) {}

CEngineDriver::~CEngineDriver()
{
    releaseEngine();
}

void CEngineDriver::releaseEngine()
{
    if (m_pEngine != nullptr)
        m_factory.destroy(m_pEngine);
    // Null after release, so the destructor and a later start() never destroy the same instance
    // twice.
    m_pEngine = nullptr;
}

int CEngineDriver::start(int iSampleRate, int iNumChannels, const stEngineSettings& settings)
{
    // Releasing first means a repeated start(), or the restart inside installFirstPass, leaves no
    // old instance behind.
    releaseEngine();
    m_settings = settings;
    m_iSampleRate = iSampleRate;
    m_iNumChannels = iNumChannels;
    m_bFirstPassInstalled = false;
    m_iFinishResult = CryvBEAT_If::kNoError;
    m_iCreateError = m_iFeedError = m_iFinishError = m_iProcessError = CryvBEAT_If::kNoError;
    m_bCreateFailed = false;
    m_bRangeRefused = false;
    m_iHintError = CryvBEAT_If::kNoError;
    m_results = stEngineResults{};

    // A refused range returns before create and leaves m_pEngine null, so feed, finish and process
    // then do nothing.
    if (isFailure(checkTempoRange(settings.fMinBpm, settings.fMaxBpm)))
    {
        m_bRangeRefused = true;
        return CryvBEAT_If::kInvalidParam;
    }

    const int iResult =
        m_factory.create(m_pEngine, iSampleRate, iNumChannels, settings.eVersion, settings.fSegmentLengthInS);
    // A success code with a null instance counts as failed too; m_iCreateError then holds that
    // success code itself.
    if (isFailure(iResult) || m_pEngine == nullptr)
    {
        // A failed factory leaves the pointer null; make sure nothing half-made is used.
        m_pEngine = nullptr;
        m_bCreateFailed = true;
        m_iCreateError = iResult;
    }
    return iResult;
}

int CEngineDriver::feed(float** ppfChannels, int iNumSamples) noexcept
{
    if (m_pEngine == nullptr)
        return CryvBEAT_If::kNotReady;
    const int iResult = m_pEngine->PreAnalysis(ppfChannels, iNumSamples);
    // The first failing block explains the problem; later ones would only repeat it.
    if (isFailure(iResult) && !isFailure(m_iFeedError))
        m_iFeedError = iResult;
    return iResult;
}

int CEngineDriver::installFirstPass(const stFirstPass& firstPass)
{
    if (m_pEngine == nullptr)
        return CryvBEAT_If::kNotReady;
    // A stored kNotEnoughData pass has nothing to install: marking it installed makes finish()
    // skip finishFirstPass, and process() returns with empty results.
    if (firstPass.finishResult == CryvBEAT_If::kNotEnoughData)
    {
        m_iFinishResult = CryvBEAT_If::kNotEnoughData;
        m_bFirstPassInstalled = true;
        return CryvBEAT_If::kNoError;
    }
    // Any other failed outcome was never storable, so such a record is refused without touching
    // the engine.
    if (isFailure(firstPass.finishResult))
        return CryvBEAT_If::kInvalidParam;

    // The casts only fit the setter's non-const pointer parameters; the arrays belong to
    // firstPass.
    const int iResult = m_pEngine->SetPreAnalysisResult(
        const_cast<stBeatInfoEntry*>(firstPass.onsets.data()), static_cast<int>(firstPass.onsets.size()),
        const_cast<stBeatGrid*>(firstPass.grids.data()), static_cast<int>(firstPass.grids.size()),
        firstPass.state, firstPass.downbeatPos, firstPass.meterPeriod);
    if (isFailure(iResult))
    {
        // The engine may have taken part of the record: start again from a fresh instance.
        start(m_iSampleRate, m_iNumChannels, m_settings);
        // This is the engine's refusal code, not start()'s, so the caller learns why and can feed
        // the audio to the fresh instance.
        return iResult;
    }
    // The stored tempo goes back only after a successful install; its return code is not checked.
    m_pEngine->SetInitialBPMEstimate(firstPass.initialTempo);
    m_bFirstPassInstalled = true;
    m_iFinishResult = CryvBEAT_If::kNoError;
    return CryvBEAT_If::kNoError;
}

int CEngineDriver::finishFirstPass()
{
    if (m_pEngine == nullptr)
        return CryvBEAT_If::kNotReady;
    m_iFinishResult = m_pEngine->FinishPreAnalysis(true);
    // Too little material is not an error to report: the signal simply has no beats.
    if (isFailure(m_iFinishResult) && m_iFinishResult != CryvBEAT_If::kNotEnoughData)
        m_iFinishError = m_iFinishResult;
    return m_iFinishResult;
}

bool CEngineDriver::storeFirstPass(stFirstPass& firstPass) const
{
    if (m_pEngine == nullptr)
        return false;
    // Counterpart of installFirstPass: too little material is stored as an empty record carrying
    // only that outcome.
    if (m_iFinishResult == CryvBEAT_If::kNotEnoughData)
    {
        firstPass = stFirstPass{};
        firstPass.finishResult = CryvBEAT_If::kNotEnoughData;
        return true;
    }
    if (isFailure(m_iFinishResult))
        return false;

    stBeatInfoEntry* psOnsets = nullptr;
    stBeatGrid* psGrids = nullptr;
    int iNumOnsets = 0, iNumGrids = 0;
    // Built in a local copy so firstPass stays untouched when any check below fails.
    stFirstPass copy;
    // Refused when the call fails, when the grid count differs from the fixed seven-entry array,
    // when the onset count is negative, or when onsets are claimed without a pointer.
    if (isFailure(m_pEngine->GetPreAnalysisResult(psOnsets, &iNumOnsets, psGrids, &iNumGrids, &copy.state,
                                                  &copy.downbeatPos, &copy.meterPeriod)) ||
        psGrids == nullptr || iNumGrids != static_cast<int>(copy.grids.size()) || iNumOnsets < 0 ||
        (psOnsets == nullptr && iNumOnsets > 0))
        return false;
    copy.finishResult = CryvBEAT_If::kNoError;
    if (iNumOnsets > 0)
        copy.onsets.assign(psOnsets, psOnsets + iNumOnsets);
    std::copy(psGrids, psGrids + iNumGrids, copy.grids.begin());
    copy.initialTempo = m_pEngine->GetInitialBPMEstimate();
    firstPass = std::move(copy);
    return true;
}

void CEngineDriver::process()
{
    // After kNotEnoughData nothing runs, and the results stay as start() cleared them.
    if (m_pEngine == nullptr || m_iFinishResult == CryvBEAT_If::kNotEnoughData)
        return;
    // A positive minimum means a hint is set: start() refuses any nonzero range outside 30-300,
    // and a range with only one bound at 0 fails that check.
    if (m_settings.fMinBpm > 0.f)
    {
        // The first pass (and any stored copy of it) keeps the engine's own estimate; only the
        // tracking is steered by the hint.
        const float fOwn = m_pEngine->GetInitialBPMEstimate();
        const float fFitted = fitTempoIntoRange(fOwn, m_settings.fMinBpm, m_settings.fMaxBpm);
        // The setter is called only when fitting moved the tempo, so an estimate already in range
        // leaves m_iHintError at kNoError.
        if (fFitted != fOwn)
            m_iHintError = m_pEngine->SetInitialBPMEstimate(fFitted);
    }
    const int iResult = m_pEngine->Process(0.0f, 0, false, false);
    // kNotReady means too little material: a quiet return with empty results and no error
    // recorded.
    if (iResult == CryvBEAT_If::kNotReady)
        return;
    if (isFailure(iResult))
        m_iProcessError = iResult;
    // Results are collected after any other failing code too, so failed() and whatever beat list
    // the engine reports can both be read.
    collectResults();
}

void CEngineDriver::finish()
{
    if (m_pEngine == nullptr)
        return;
    // An installed first pass already set m_iFinishResult, so finishing again is skipped.
    if (!m_bFirstPassInstalled)
        finishFirstPass();
    process();
}

void CEngineDriver::collectResults()
{
    const auto eList = m_settings.eBeatList;
    // A negative count is clamped to 0 so reserve never gets a huge size_t.
    const int iNumBeats = std::max(0, m_pEngine->GetNumBeatMarks(eList));
    m_results.beats.clear();
    m_results.beats.reserve(static_cast<size_t>(iNumBeats));
    stBeatInfo sBeat{};
    for (int i = 0; i < iNumBeats; ++i)
    {
        // Valid indices never fail; the record stays as it was if one did.
        m_pEngine->GetBeatMark(&sBeat, i, eList);
        m_results.beats.push_back(sBeat);
    }
    m_results.timeSignatureIdx = m_pEngine->GetTimeSignatureIdx(eList);
    // The downbeat is asked for with the index just read, so both describe the same bar grid that
    // placeInBar and isDownbeat expect.
    m_results.firstDownbeat = m_pEngine->GetFirstDownBeatEstimate(m_results.timeSignatureIdx, eList);
    m_results.initialTempo = m_pEngine->GetInitialBPMEstimate();
    m_results.overallTempo = m_pEngine->GetOverallTempo(CryvBEAT_If::kTempoVariable);
    m_results.overallTempoStraight = m_pEngine->GetOverallTempo(CryvBEAT_If::kTempoStraight);
}

bool CEngineDriver::failed() const noexcept
{
    return m_bRangeRefused || m_bCreateFailed || isFailure(m_iFeedError) || isFailure(m_iFinishError) ||
           isFailure(m_iHintError) || isFailure(m_iProcessError);
}

std::string CEngineDriver::errorText() const
{
    std::string text;
    // Sentences are appended stage by stage, each ending in ". ", so several failures read as
    // consecutive sentences.
    if (m_bRangeRefused)
        text += tempoRangeError(m_settings.fMinBpm, m_settings.fMaxBpm);
    if (m_bCreateFailed)
        text += errorSentence("CreateInstance", m_iCreateError);
    // Block and final processing failures share the "Process" prefix, as users have always read them.
    if (isFailure(m_iFeedError))
        text += errorSentence("Process", m_iFeedError);
    if (isFailure(m_iFinishError))
        text += errorSentence("FinishPreAnalysis", m_iFinishError);
    if (isFailure(m_iHintError))
        text += errorSentence("SetInitialBPMEstimate", m_iHintError);
    if (isFailure(m_iProcessError))
        text += errorSentence("Process", m_iProcessError);
    return text;
}

std::string CEngineDriver::errorSentence(const char* pcCall, int iCode)
{
    return std::string("CryvBEAT_If::") + pcCall + "() failed with error code " + std::to_string(iCode) +
           ". ";
}

std::string CEngineDriver::engineVersionText()
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text +=
            (i ? "." : "") + std::to_string(CryvBEAT_If::GetVersion(static_cast<CryvBEAT_If::Version_t>(i)));
    return text;
}

int CEngineDriver::checkTempoRange(float fMinBpm, float fMaxBpm) noexcept
{
    // Both 0 means no hint; exactly one 0 is refused, since 0 lies below kMinHintBpm.
    if (fMinBpm == 0.f && fMaxBpm == 0.f)
        return CryvBEAT_If::kNoError;
    const bool bInside = fMinBpm >= kMinHintBpm && fMaxBpm <= kMaxHintBpm && fMinBpm <= kMaxHintBpm &&
                         fMaxBpm >= kMinHintBpm; // also false for NaN
    // 60-180 passes; 180-60 keeps both bounds inside 30-300 but fails min < max, and equal bounds
    // fail as well.
    return bInside && fMinBpm < fMaxBpm ? CryvBEAT_If::kNoError : CryvBEAT_If::kInvalidParam;
}

std::string CEngineDriver::tempoRangeError(float fMinBpm, float fMaxBpm)
{
    if (!isFailure(checkTempoRange(fMinBpm, fMaxBpm)))
        return {};
    // snprintf cuts the text at the buffer's end rather than writing past it when the numbers
    // print long.
    char acText[160];
    std::snprintf(acText, sizeof(acText),
                  "The tempo range %g-%g BPM is refused: the minimum must be below the maximum and both "
                  "within 30-300 BPM. ",
                  static_cast<double>(fMinBpm), static_cast<double>(fMaxBpm));
    return acText;
}

namespace
{
// Steps fStart by factors of 2 towards the range, from below by doubling and from above by halving,
// and gives the first value inside it, or 0 when the steps jump over it.
float stepByTwo(float fStart, float fMinBpm, float fMaxBpm)
{
    float fBpm = fStart;
    while (fBpm < fMinBpm)
        fBpm *= 2.f;
    // The fStart guard halves only a value that started above the range. Starting at 50 in
    // 110-190, the first loop doubles to 200, this loop is skipped, and the result is 0.
    while (fBpm > fMaxBpm && fStart > fMaxBpm)
        fBpm *= 0.5f;
    return fBpm >= fMinBpm && fBpm <= fMaxBpm ? fBpm : 0.f;
}
} // namespace

float CEngineDriver::fitTempoIntoRange(float fBpm, float fMinBpm, float fMaxBpm) noexcept
{
    // !(fBpm > 0) also rejects NaN; a refused range and no hint (minimum 0) leave the tempo as
    // given.
    if (!(fBpm > 0.f) || !std::isfinite(fBpm) || isFailure(checkTempoRange(fMinBpm, fMaxBpm)) ||
        fMinBpm == 0.f)
        return fBpm;
    if (fBpm >= fMinBpm && fBpm <= fMaxBpm)
        return fBpm;
    if (const float fByTwo = stepByTwo(fBpm, fMinBpm, fMaxBpm); fByTwo > 0.f)
        return fByTwo;
    // Triple metre: a third or three times, then powers of 2 in the same direction.
    const float fByThree = fBpm < fMinBpm ? fBpm * 3.f : fBpm / 3.f;
    if (fByThree >= fMinBpm && fByThree <= fMaxBpm)
        return fByThree;
    // When tripling from below still lands below, or dividing from above still lands above, powers
    // of 2 continue from there. 20 in 110-125: doubling jumps from 80 to 160, 60 is still below,
    // and doubling it gives 120. A jump across the range returns fBpm.
    const bool bSameDirection = (fBpm < fMinBpm) == (fByThree < fMinBpm);
    if (bSameDirection)
        if (const float fThenTwo = stepByTwo(fByThree, fMinBpm, fMaxBpm); fThenTwo > 0.f)
            return fThenTwo;
    return fBpm;
}
