#pragma once
// The one driver of the beat analysis engine. Every program that analyses
// audio (the application's analysis source, the command-line analyser and its
// cache, language bindings, plug-ins) goes through this class, so the calling
// protocol and the error sentences exist once.
//
// Protocol (the application's, see ryvBEAT/ryvBEAT_If.h):
//   start(rate, channels)           CreateInstance(rate, channels, version, segment length)
//   feed(channels, n)  per block    PreAnalysis
//   finish()                        FinishPreAnalysis(true), with a tempo range the initial
//                                   estimate moved into it (SetInitialBPMEstimate),
//                                   Process(0, 0, false, false),
//                                   then the chosen beat list, its time-signature index and
//                                   first downbeat, the initial tempo and both overall tempi.
// finish() may be split into finishFirstPass() and process() to store the first
// pass in between (storeFirstPass); installFirstPass() replaces feeding and
// finishFirstPass() with a stored first pass.
//
// Failures never throw. They are kept as codes and read as one text
// (errorText), each sentence "CryvBEAT_If::<call>() failed with error code <n>. ",
// in the order they happened; only the first failing block counts. Too little
// material (kNotEnoughData at finishing, kNotReady at processing) is not a
// failure: the analysis ends quietly with empty results.
//
// Threads: one driver is used by one thread at a time (the analysis worker);
// it takes no locks. Separate drivers may run on separate threads.
//
// Allocation: start() creates the engine (which allocates its buffers);
// feed() allocates nothing, also when the engine fails, so it may run on a
// per-block path; finish()/process() allocate the beat list; errorText() and
// storeFirstPass() allocate the text and the copy they return.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "OnsetTracking/BeatMarksIf.h"
#include "ryvBEAT/ryvBEAT_If.h"

/** What one analysis is run with. */
struct stEngineSettings
{
    CryvBEAT_If::eryvBEATVersion_t eVersion = CryvBEAT_If::kEngineV3;
    /** The beat list collected, and the list the time signature and first
        downbeat refer to. */
    CryvBEAT_If::eTempoModes_t eBeatList = CryvBEAT_If::kTempoVariable;
    float fSegmentLengthInS = 30.f; // meter-estimation segment, seconds (version 3)
    /** Tempo range hint, beats per minute; both 0: no hint. When set, the
        initial estimate is moved into it by whole metrical factors before
        Process (see CEngineDriver::fitTempoIntoRange). */
    float fMinBpm = 0.f;
    float fMaxBpm = 0.f;
};

/** The first pass of one analysis as GetPreAnalysisResult hands it out, plus
    the initial tempo (the engine needs it back to reproduce the same beats)
    and the outcome of FinishPreAnalysis (kNotEnoughData is kept too: such a
    signal has no beats, and that is worth remembering). */
struct stFirstPass
{
    int finishResult = 0;
    std::vector<stBeatInfoEntry> onsets;
    std::array<stBeatGrid, 7> grids{};
    float state = 0.f;
    int downbeatPos = 0;      // samples
    int meterPeriod = 0;      // samples
    float initialTempo = 0.f; // beats per minute
};

/** Results of one analysis; all 0 and empty until finish() collected them. */
struct stEngineResults
{
    std::vector<stBeatInfo> beats; // the chosen list, marks half a beat apart
    int timeSignatureIdx = 0;      // marks (eighth notes) per bar; 0: no bar period found
    int firstDownbeat = 0;         // index of the first mark that is a downbeat
    float initialTempo = 0.f;      // beats per minute
    float overallTempo = 0.f;      // tracked list
    float overallTempoStraight = 0.f;
};

class CEngineDriver
{
public:
    /** How engines are made and released. Empty members mean
        CryvBEAT_If::CreateInstance / DestroyInstance; tests substitute engines
        that record or script the calls. */
    struct EngineFactory
    {
        std::function<int(CryvBEAT_If*&, int, int, CryvBEAT_If::eryvBEATVersion_t, float)> create;
        std::function<int(CryvBEAT_If*&)> destroy;
    };

    explicit CEngineDriver(EngineFactory factory = {});
    ~CEngineDriver();
    CEngineDriver(const CEngineDriver&) = delete;
    CEngineDriver& operator=(const CEngineDriver&) = delete;

    /** Starts a new analysis: releases the previous engine, clears results and
        errors, creates the engine. Returns the creation code; a failed
        creation is kept as the first error sentence and every later call does
        nothing. A factory that returns 0 without an instance (an unknown
        version) also counts as failed, with the code it returned. A refused
        tempo range hint (checkTempoRange) creates no engine and returns
        kInvalidParam; errorText() then says why. */
    int start(int iSampleRate, int iNumChannels, const stEngineSettings& settings = {});
    bool hasEngine() const noexcept { return m_pEngine != nullptr; }

    /** One block of de-interleaved audio, one pointer per channel given to
        start(), in order and without gaps. Returns the engine's code. */
    int feed(float** ppfChannels, int iNumSamples) noexcept;

    /** Installs a stored first pass instead of feeding and finishing. Returns
        0 when installed; otherwise the engine's refusal code, and the driver
        has started afresh so the caller can feed the audio instead. */
    int installFirstPass(const stFirstPass& firstPass);

    /** FinishPreAnalysis(true); returns its code. */
    int finishFirstPass();
    /** Copies the finished first pass; false when there is nothing storable
        (no engine, finishing failed, or the engine refused to hand it out). */
    bool storeFirstPass(stFirstPass& firstPass) const;
    /** Process(0, 0, false, false) and collects the results, unless the first
        pass ended with too little material. */
    void process();
    /** finishFirstPass() (unless a first pass was installed), then process(). */
    void finish();

    /** Releases the engine; the results stay. */
    void releaseEngine();

    const stEngineResults& results() const noexcept { return m_results; }
    bool failed() const noexcept;
    /** The error sentences of this analysis, empty when all went well. */
    std::string errorText() const;

    /** Bounds a tempo range hint must keep (beats per minute, inclusive). */
    static constexpr float kMinHintBpm = 30.f;
    static constexpr float kMaxHintBpm = 300.f;
    /** kNoError for a usable range hint (or none: both 0), else kInvalidParam:
        min >= max, or either bound outside 30-300. */
    static int checkTempoRange(float fMinBpm, float fMaxBpm) noexcept;
    /** Why a range hint is refused, one sentence; empty when it is usable. */
    static std::string tempoRangeError(float fMinBpm, float fMaxBpm);
    /** fBpm moved into [fMinBpm, fMaxBpm] by whole metrical factors: first by
        powers of 2 (doubling from below, halving from above, stopping at the
        first value in range); only when no power of 2 lands, by 3 times a
        power of 2 the same way. Unchanged when already in range, when nothing
        lands, or when fBpm is not a positive tempo. */
    static float fitTempoIntoRange(float fBpm, float fMinBpm, float fMaxBpm) noexcept;

    /** "CryvBEAT_If::<pcCall>() failed with error code <iCode>. " */
    static std::string errorSentence(const char* pcCall, int iCode);

    /** The engine library's version, "major.minor.patch.build", as results report it. */
    static std::string engineVersionText();

private:
    void collectResults();

    EngineFactory m_factory;
    stEngineSettings m_settings;
    int m_iSampleRate = 0;
    int m_iNumChannels = 0;
    CryvBEAT_If* m_pEngine = nullptr;
    bool m_bFirstPassInstalled = false;
    int m_iFinishResult = CryvBEAT_If::kNoError;

    // Failure codes in the order they can happen; kNoError when none.
    int m_iCreateError = CryvBEAT_If::kNoError;
    bool m_bCreateFailed = false;
    int m_iFeedError = CryvBEAT_If::kNoError;
    int m_iFinishError = CryvBEAT_If::kNoError;
    int m_iProcessError = CryvBEAT_If::kNoError;
    bool m_bRangeRefused = false;
    int m_iHintError = CryvBEAT_If::kNoError;

    stEngineResults m_results;
};
