// Drives CryvBEAT_If with arbitrary creation arguments, audio, block sizes and call orders.
//
// The input bytes choose the engine version, sample rate, channel count and segment length,
// then a sequence of operations. Audio is either taken from the input bytes or synthesised
// from a few bytes (click trains, noise, tones, constants and non-finite values), so that
// short inputs still reach the meter estimation and the beat tracker.
//
// While the calls follow the documented protocol, the fuzzer also checks the documented
// answers (state table, index checks); out-of-protocol calls only have to survive.
#include "OnsetTracking/BeatMarksIf.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
// Keeps one run well under a second at common rates.
constexpr int kMaxTotalFrames = 1 << 21;
// Largest frame count for one PreAnalysis call; the repeat loop in runEngine can still stop a
// block series early at the frame budget.
constexpr int kMaxBlockFrames = 70000;
// At most this many operations per input; the loop in runEngine also ends as soon as the input
// bytes run out.
constexpr int kMaxOps = 48;

// RYV_FUZZ_TRACE=1 prints the calls, which turns a crashing input into a readable reproduction.
const bool gbTrace = std::getenv("RYV_FUZZ_TRACE") != nullptr;
// The do/while(false) wrapper makes the macro one statement, so it can sit under an if without
// braces; nothing is printed unless gbTrace is set.
#define RYV_TRACE(...)                                                                                       \
    do                                                                                                       \
    {                                                                                                        \
        if (gbTrace)                                                                                         \
            std::fprintf(stderr, __VA_ARGS__);                                                               \
    } while (false)

// Aborting turns a broken answer into a crash, which makes libFuzzer keep the input as a finding
// just as it would for a memory error.
void check(bool bCondition, const char* pcWhat)
{
    if (!bCondition)
    {
        std::fprintf(stderr, "contract violated: %s\n", pcWhat);
        std::abort();
    }
}

// The fuzzer's model of where the engine is in its protocol, which decides which answers can be
// checked; kUnknown switches the state-dependent checks off until the next Reset.
enum class eState
{
    kCollecting,
    kReady,
    kProcessed,
    kUnknown // after a call outside the protocol
};

// Half the time a table rate, including 11024 and 11025 on either side of the creation threshold
// checked in LLVMFuzzerTestOneInput; otherwise any rate in range, negative and zero included.
int pickSampleRate(FuzzedDataProvider& fdp)
{
    static const int aiRates[] = {8000, 11024, 11025, 16000, 22050, 44100, 48000, 96000, 192000, 384000};
    if (fdp.ConsumeBool())
        return fdp.PickValueInArray(aiRates);
    return fdp.ConsumeIntegralInRange<int>(-1000, 400000);
}

// Half the time a table value (negative, zero, tiny, very large, NaN, infinity), otherwise any
// length from -1 to 120 seconds.
float pickSegmentLength(FuzzedDataProvider& fdp)
{
    static const float afLengths[] = {-1.F,
                                      0.F,
                                      0.25F,
                                      1.F,
                                      2.F,
                                      5.F,
                                      10.F,
                                      30.F,
                                      60.F,
                                      1e9F,
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity()};
    if (fdp.ConsumeBool())
        return fdp.PickValueInArray(afLengths);
    return fdp.ConsumeFloatingPointInRange<float>(-1.F, 120.F);
}

// Zeros of both signs, subnormals, huge finite values, the float extremes, NaN and both
// infinities.
float pickOddFloat(FuzzedDataProvider& fdp)
{
    static const float afOdd[] = {0.F,
                                  -0.F,
                                  1e-40F,
                                  -1e-40F,
                                  1e30F,
                                  -1e30F,
                                  std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::lowest(),
                                  std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()};
    return fdp.PickValueInArray(afOdd);
}

// Fills one block (all channels) with a signal chosen by the input.
class CBlockMaker
{
public:
    // One sample vector per channel plus a matching pointer array, which is the float** layout
    // PreAnalysis takes.
    CBlockMaker(int iNumOfChannels, int iSampleRate)
        : m_iNumOfChannels(iNumOfChannels), m_iSampleRate(iSampleRate),
          m_vvfChannels(static_cast<size_t>(iNumOfChannels)),
          m_vpfChannels(static_cast<size_t>(iNumOfChannels))
    {
    }

    // Returns pointers into this object's buffers, valid only until the next call; every call
    // re-zeroes the buffers, so kinds without a case in the switch start from silence. Kind,
    // amplitude and period are consumed for every kind, kind 5 included.
    float** make(FuzzedDataProvider& fdp, int iNumOfFrames)
    {
        for (int c = 0; c < m_iNumOfChannels; ++c)
        {
            m_vvfChannels[static_cast<size_t>(c)].assign(static_cast<size_t>(iNumOfFrames), 0.F);
            m_vpfChannels[static_cast<size_t>(c)] = m_vvfChannels[static_cast<size_t>(c)].data();
        }
        const int iKind = fdp.ConsumeIntegralInRange<int>(0, 6);
        const float fAmp = fdp.ConsumeFloatingPointInRange<float>(0.F, 2.F);
        // std::max(2, ...) keeps the range non-empty whatever the rate; a period of 1 gives a
        // constant click level.
        const int iPeriod = fdp.ConsumeIntegralInRange<int>(1, std::max(2, m_iSampleRate));
        for (int c = 0; c < m_iNumOfChannels; ++c)
        {
            float* pf = m_vpfChannels[static_cast<size_t>(c)];
            // m_iClock counts samples across calls, so click trains and tones continue across
            // block boundaries instead of restarting.
            for (int i = 0; i < iNumOfFrames; ++i, ++m_iClock)
            {
                switch (iKind)
                {
                case 0: // silence
                    break;
                case 1: // click train
                    // Each click lasts 64 samples; with a period of 64 or less the signal is a
                    // constant fAmp.
                    pf[i] = (m_iClock % iPeriod) < 64 ? fAmp : 0.F;
                    break;
                case 2: // noise
                    // One linear congruential step; the unsigned arithmetic wraps modulo 2^32 by
                    // definition.
                    m_uSeed = m_uSeed * 1664525U + 1013904223U;
                    // The top 24 bits divided by 2^23 lie in [0, 2), so after subtracting 1 the
                    // noise lies in [-1, 1) before scaling by fAmp.
                    pf[i] = fAmp * (static_cast<float>(m_uSeed >> 8) / 8388608.F - 1.F);
                    break;
                case 3: // tone
                    // One sine cycle every iPeriod samples, phase taken from the shared clock.
                    pf[i] = fAmp * std::sin(6.2831853F * static_cast<float>(m_iClock % iPeriod) /
                                            static_cast<float>(iPeriod));
                    break;
                case 4: // constant
                    pf[i] = fAmp;
                    break;
                default:
                    break;
                }
            }
            // Rewinds the clock for every channel but the last, so all channels see the same clock
            // values and the clock advances by one block in total. Example: two channels, 512
            // frames, clock 1000: channel 0 runs to 1512 and is rewound to 1000, channel 1 ends at
            // 1512.
            if (c + 1 < m_iNumOfChannels)
                m_iClock -= iNumOfFrames;
        }
        // Overwrites the silence with raw floats while whole floats remain; frames past the end of
        // the input stay zero, and the bytes used here are lost to later operations.
        if (iKind == 5) // raw input bytes as samples
        {
            for (int c = 0; c < m_iNumOfChannels; ++c)
                for (int i = 0; i < iNumOfFrames && fdp.remaining_bytes() >= sizeof(float); ++i)
                    m_vpfChannels[static_cast<size_t>(c)][i] = fdp.ConsumeFloatingPoint<float>();
        }
        // The frames > 0 test is needed because the index range below would be 0 to -1 for an
        // empty block.
        if (iKind == 6 && iNumOfFrames > 0) // odd values sprinkled over a click train
        {
            const int iCount = fdp.ConsumeIntegralInRange<int>(1, 16);
            for (int k = 0; k < iCount; ++k)
            {
                // Any channel and frame, chosen independently, so the same sample may be
                // overwritten more than once.
                const int c = fdp.ConsumeIntegralInRange<int>(0, m_iNumOfChannels - 1);
                const int i = fdp.ConsumeIntegralInRange<int>(0, iNumOfFrames - 1);
                m_vpfChannels[static_cast<size_t>(c)][i] = pickOddFloat(fdp);
            }
        }
        return m_vpfChannels.data();
    }

private:
    int m_iNumOfChannels;
    int m_iSampleRate;
    // Shared by click and tone kinds; it never resets, not even on an engine Reset.
    int m_iClock = 0;
    // Noise generator state, also kept across blocks.
    uint32_t m_uSeed = 12345U;
    // Owns the samples; m_vpfChannels holds pointers into these vectors, refreshed on every make.
    std::vector<std::vector<float>> m_vvfChannels;
    std::vector<float*> m_vpfChannels;
};

// Version 0 answers 8 for the time signature at any time, so the not-ready answers are checked
// for versions 3 and 4 only.
bool gbVersion3 = true;

// Queries both tempo modes. Before the engine is ready it must report no beats and, for versions 3
// and 4, -1 for meter and downbeat. In every state, indices -1 and count must be refused without
// touching the record; after Process every index below the count must be accepted.
void checkQueries(CryvBEAT_If* pEngine, eState eNow, FuzzedDataProvider& fdp)
{
    for (CryvBEAT_If::eTempoModes_t eMode : {CryvBEAT_If::kTempoVariable, CryvBEAT_If::kTempoStraight})
    {
        const int iNumOfBeats = pEngine->GetNumBeatMarks(eMode);
        const int iTimeSig = pEngine->GetTimeSignatureIdx(eMode);
        // Includes indices below zero and far above any meter the engine knows, so out-of-range
        // arguments are exercised too.
        const int iTimeSigArg = fdp.ConsumeIntegralInRange<int>(-2, 40);
        const int iDownbeat = pEngine->GetFirstDownBeatEstimate(iTimeSigArg, eMode);
        RYV_TRACE("queries mode %d: beats %d, time sig %d, downbeat(%d) %d\n", eMode, iNumOfBeats, iTimeSig,
                  iTimeSigArg, iDownbeat);
        (void)pEngine->GetOverallTempo(eMode);
        check(iNumOfBeats >= 0, "negative beat count");
        if (eNow == eState::kCollecting)
        {
            check(iNumOfBeats == 0, "beats before the engine is ready");
            check(!gbVersion3 || iTimeSig == -1, "time-signature index before the engine is ready");
            check(!gbVersion3 || iDownbeat == -1, "downbeat before the engine is ready");
        }
        // Sentinel values no engine would write, so a refused call that still filled the record
        // shows up.
        stBeatInfo sUntouched{-7, -7.F, -7.F};
        stBeatInfo sBeat = sUntouched;
        check(pEngine->GetBeatMark(&sBeat, -1, eMode) == CryvBEAT_If::kInvalidParam, "index -1 accepted");
        check(pEngine->GetBeatMark(&sBeat, iNumOfBeats, eMode) == CryvBEAT_If::kInvalidParam,
              "index == count accepted");
        check(sBeat.position == sUntouched.position, "refused GetBeatMark wrote the record");
        if (eNow == eState::kProcessed)
        {
            for (int i = 0; i < iNumOfBeats; ++i)
                check(pEngine->GetBeatMark(&sBeat, i, eMode) == CryvBEAT_If::kNoError, "valid index refused");
        }
    }
    (void)pEngine->IsBPMEstimateReady();
    (void)pEngine->GetInitialBPMEstimate();
}

// Reads the pre-analysis result and hands it back through SetPreAnalysisResult, which must accept
// it; on success the model moves to kReady. Marks and grids are copied before the optional Reset
// so that what goes back in does not depend on engine storage that Reset may change.
void roundTripPreAnalysisResult(CryvBEAT_If* pEngine, FuzzedDataProvider& fdp, eState& eNow)
{
    stBeatInfoEntry* psMarks = nullptr;
    stBeatGrid* psGrids = nullptr;
    int iNumOfMarks = 0, iNumOfGrids = 0, iDownbeat = 0, iPeriod = 0;
    float fState = 0.F;
    const int iResult = pEngine->GetPreAnalysisResult(psMarks, &iNumOfMarks, psGrids, &iNumOfGrids, &fState,
                                                      &iDownbeat, &iPeriod);
    if (eNow == eState::kCollecting)
        check(iResult == CryvBEAT_If::kNotReady, "pre-analysis result before the engine is ready");
    if (iResult != CryvBEAT_If::kNoError)
        return;
    // A null mark pointer is accepted only together with a count of zero.
    check(iNumOfMarks >= 0 && (iNumOfMarks == 0 || psMarks), "onset marks handed out");
    check(psGrids != nullptr, "grid state handed out");
    std::vector<stBeatInfoEntry> vsMarks(psMarks, psMarks + iNumOfMarks);
    // The copy reads exactly 7 grids, the same count passed back to SetPreAnalysisResult below.
    std::vector<stBeatGrid> vsGrids(psGrids, psGrids + 7);
    if (fdp.ConsumeBool())
        pEngine->Reset();
    if (fdp.ConsumeBool())
    {
        // A stored result edited by its owner: the engine must not trust positions blindly.
        iDownbeat = fdp.ConsumeIntegral<int>();
        iPeriod = fdp.ConsumeIntegral<int>();
    }
    RYV_TRACE("SetPreAnalysisResult(%d marks, state %g, downbeat %d, period %d)\n", iNumOfMarks,
              static_cast<double>(fState), iDownbeat, iPeriod);
    check(pEngine->SetPreAnalysisResult(vsMarks.data(), iNumOfMarks, vsGrids.data(), 7, fState, iDownbeat,
                                        iPeriod) == CryvBEAT_If::kNoError,
          "stored pre-analysis result refused");
    // Whatever the state was before, a stored result makes the engine ready for Process.
    eNow = eState::kReady;
}

void runEngine(CryvBEAT_If* pEngine, int iNumOfChannels, int iSampleRate, FuzzedDataProvider& fdp)
{
    CBlockMaker cMaker(iNumOfChannels, iSampleRate);
    eState eNow = eState::kCollecting;
    int iTotalFrames = 0;
    // Keeps the per-run cost bounded: many channels mean fewer frames.
    const int iFrameBudget = kMaxTotalFrames / std::max(1, iNumOfChannels / 2);
    // When set, audio and FinishPreAnalysis are also sent after the first pass; those calls only
    // have to survive, and they move the model to kUnknown.
    const bool bLenient = fdp.ConsumeBool();
    RYV_TRACE("lenient call order: %d\n", bLenient);

    for (int iOp = 0; iOp < kMaxOps && fdp.remaining_bytes() > 0; ++iOp)
    {
        // Values 0 to 2 all feed audio, so feeding is picked three times as often as any other
        // operation.
        const int iWhat = fdp.ConsumeIntegralInRange<int>(0, 9);
        const bool bCollecting = eNow == eState::kCollecting;
        switch (iWhat)
        {
        case 0:
        case 1:
        case 2:
        {
            if (!bCollecting && !bLenient)
                break;
            int iFrames = fdp.ConsumeIntegralInRange<int>(0, kMaxBlockFrames);
            // Half the time a block of 0 to 4 frames, so empty and tiny blocks are covered.
            if (fdp.ConsumeBool())
                iFrames = fdp.ConsumeIntegralInRange<int>(0, 4);
            const int iRepeat = fdp.ConsumeIntegralInRange<int>(1, 64);
            // The budget test stops the series once the next block would exceed it; iTotalFrames
            // counts only frames actually fed.
            for (int r = 0; r < iRepeat && iTotalFrames + iFrames <= iFrameBudget; ++r)
            {
                float** ppf = cMaker.make(fdp, iFrames);
                RYV_TRACE("PreAnalysis(%d frames)\n", iFrames);
                const int iResult = pEngine->PreAnalysis(ppf, iFrames);
                // Out of order (after the first pass ended) a refusal is a fine answer.
                check(iResult == CryvBEAT_If::kNoError || (!bCollecting && iResult == CryvBEAT_If::kNotReady),
                      "PreAnalysis failed");
                iTotalFrames += iFrames;
            }
            // Audio after the first pass leaves the engine in a state the model cannot predict.
            if (!bCollecting)
                eNow = eState::kUnknown;
            break;
        }
        case 3:
        {
            if (!bCollecting && !bLenient)
                break;
            const bool bUseMeterTempo = fdp.ConsumeBool();
            const int iResult = pEngine->FinishPreAnalysis(bUseMeterTempo);
            RYV_TRACE("FinishPreAnalysis(%d) = %d\n", bUseMeterTempo, iResult);
            if (bCollecting)
            {
                check(iResult == CryvBEAT_If::kNoError || iResult == CryvBEAT_If::kNotEnoughData,
                      "FinishPreAnalysis code");
                // kNotEnoughData keeps the engine collecting, so more audio and another
                // FinishPreAnalysis may follow.
                eNow = iResult == CryvBEAT_If::kNoError ? eState::kReady : eState::kCollecting;
            }
            else
                eNow = eState::kUnknown;
            break;
        }
        case 4:
        {
            float fAdapt = fdp.ConsumeBool() ? 0.F : fdp.ConsumeFloatingPointInRange<float>(-1.F, 2.F);
            // The start lies anywhere from minus one second of samples to 1000 frames past the
            // audio fed so far.
            int iStart =
                fdp.ConsumeBool() ? 0 : fdp.ConsumeIntegralInRange<int>(-iSampleRate, iTotalFrames + 1000);
            const bool bKeep = fdp.ConsumeBool();
            const bool bAdapt = fdp.ConsumeBool();
            const int iResult = pEngine->Process(fAdapt, iStart, bKeep, bAdapt);
            RYV_TRACE("Process(%g, %d, %d, %d) = %d\n", static_cast<double>(fAdapt), iStart, bKeep, bAdapt,
                      iResult);
            if (bCollecting)
                check(iResult == CryvBEAT_If::kNotReady, "Process before the engine is ready");
            check(iResult == CryvBEAT_If::kNoError || iResult == CryvBEAT_If::kNotReady, "Process code");
            // A success after an out-of-protocol call leaves the model at kUnknown.
            if (iResult == CryvBEAT_If::kNoError && eNow != eState::kUnknown)
                eNow = eState::kProcessed;
            break;
        }
        case 5:
            // Skipped at kUnknown because the state-dependent answers cannot be predicted there.
            if (eNow != eState::kUnknown)
                checkQueries(pEngine, eNow, fdp);
            break;
        case 6:
            RYV_TRACE("Reset()\n");
            // Reset must succeed from every state; afterwards the engine collects again and the
            // frame budget starts over.
            check(pEngine->Reset() == CryvBEAT_If::kNoError, "Reset failed");
            eNow = eState::kCollecting;
            iTotalFrames = 0;
            break;
        case 7:
        {
            const float fBpm =
                fdp.ConsumeBool() ? fdp.ConsumeFloatingPointInRange<float>(-10.F, 400.F) : pickOddFloat(fdp);
            RYV_TRACE("SetInitialBPMEstimate(%g)\n", static_cast<double>(fBpm));
            // Negative and non-finite tempi are refused; every other tempo is taken.
            const int iExpected =
                (std::isfinite(fBpm) && fBpm >= 0.F) ? CryvBEAT_If::kNoError : CryvBEAT_If::kInvalidParam;
            check(pEngine->SetInitialBPMEstimate(fBpm) == iExpected, "SetInitialBPMEstimate");
            (void)pEngine->CalculateInitialBPMEstimate();
            break;
        }
        case 8:
            // Skipped at kUnknown, where the readiness check inside cannot be decided.
            if (eNow != eState::kUnknown)
                roundTripPreAnalysisResult(pEngine, fdp, eNow);
            break;
        default:
            RYV_TRACE("SetBeatMusicOpt\n");
            // Either value is taken; nothing about the answer is checked.
            pEngine->SetBeatMusicOpt(fdp.ConsumeBool());
            break;
        }
    }
    // The application's closing sequence, whatever state the run ended in.
    (void)pEngine->FinishPreAnalysis(true);
    (void)pEngine->Process(0.F, 0, false, false);
    // Passed kUnknown so only the checks that hold in every state run on the final engine.
    checkQueries(pEngine, eState::kUnknown, fdp);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    FuzzedDataProvider fdp(pData, iSize);
    // Half of the runs go to version 3 (the application's engine), one in four to version 0, one in
    // eight to version 4 and one in eight to a number that names no version: the enumeration has a fixed int
    // type, so such a number reaches CreateInstance as it is and must come back as success without an
    // instance. The number lies well away from the versions so that a new one cannot take it.
    constexpr int kiUnknownVersion = 99;
    const int iVersionPick = fdp.ConsumeIntegralInRange<int>(0, 7);
    const int iVersion = iVersionPick >= 6   ? CryvBEAT_If::kEngineV0
                         : iVersionPick == 5 ? CryvBEAT_If::kEngineV4
                         : iVersionPick == 4 ? kiUnknownVersion
                                             : CryvBEAT_If::kEngineV3;
    const int iSampleRate = pickSampleRate(fdp);
    // Zero and -1 must make creation fail; 8 becomes 32 half the time to reach wide layouts.
    int iNumOfChannels = fdp.ConsumeIntegralInRange<int>(-1, 8);
    if (iNumOfChannels == 8 && fdp.ConsumeBool())
        iNumOfChannels = 32;
    const float fSegmentLength = pickSegmentLength(fdp);
    // Versions 3 and 4 answer -1 for the meter before they are ready.
    gbVersion3 = iVersion == CryvBEAT_If::kEngineV3 || iVersion == CryvBEAT_If::kEngineV4;
    RYV_TRACE("CreateInstance(rate %d, channels %d, version %d, segment %g s)\n", iSampleRate, iNumOfChannels,
              iVersion, static_cast<double>(fSegmentLength));

    // A non-null value that is never dereferenced, so the checks below can see whether
    // CreateInstance writes null on failure and for an unknown version.
    CryvBEAT_If* pEngine = reinterpret_cast<CryvBEAT_If*>(&iNumOfChannels); // must be nulled
    const int iResult =
        CryvBEAT_If::CreateInstance(pEngine, iSampleRate, iNumOfChannels,
                                    static_cast<CryvBEAT_If::eryvBEATVersion_t>(iVersion), fSegmentLength);
    if (iVersion != CryvBEAT_If::kEngineV0 && iVersion != CryvBEAT_If::kEngineV3 &&
        iVersion != CryvBEAT_If::kEngineV4)
    {
        check(iResult == CryvBEAT_If::kNoError && !pEngine, "unknown version");
        return 0;
    }
    // Other arguments, such as odd segment lengths, may make creation fail as well, so the next
    // check accepts kCreateFailed whenever it is returned.
    if (iSampleRate <= 11024 || iNumOfChannels <= 0)
        check(iResult == CryvBEAT_If::kCreateFailed, "bad rate or channel count accepted");
    if (iResult != CryvBEAT_If::kNoError)
    {
        check(iResult == CryvBEAT_If::kCreateFailed && !pEngine, "failed creation left a pointer");
        return 0;
    }
    check(pEngine != nullptr, "creation succeeded without an instance");
    runEngine(pEngine, iNumOfChannels, iSampleRate, fdp);
    // DestroyInstance must succeed and also null the caller's pointer.
    check(CryvBEAT_If::DestroyInstance(pEngine) == CryvBEAT_If::kNoError && !pEngine, "DestroyInstance");
    return 0;
}
