// What each stage of the analysis costs per second of audio, beside the FFTs that stage performs,
// so that a regression shows where it came from. All stages run over the same 30 seconds of a
// synthesised 44.1 kHz stereo song, in the blocks the engine uses.
//
// Counters:
//   perAudioS     CPU time per second of audio (the benchmark's CPU time / 30 s)
//   FFTsPerAudioS transforms the stage performs per second of audio (FFT rows: transforms timed)
//
// Read the rows in pairs: OnsetDetector beside OnsetFFTs, Chroma beside ChromaFFTs; the rest of a
// stage's time is its own arithmetic. EngineFirstPass is everything PreAnalysis and
// FinishPreAnalysis do (mixdown, onsets, the meter estimate of the segment); EngineProcess is
// beat tracking and the straight grid. Both engine rows run for version 3 and version 4; version
// 4's front end (its onset envelope) has its own pair of rows, V4Envelope beside V4EnvelopeFFTs,
// and the rest of its first pass is the whole-signal tempo and metrical-level decision.
#include "Downbeat/BassIntensity.h"
#include "Downbeat/Chroma.h"
#include "Downbeat/Downbeat.h"
#include "OnsetTracking/OnsetTracking.h"
#include "SilencedStdout.h"
#include "SynthMusic.h"
#include "kxoVecLib/kxoVecLib.h"
#include "kxoVecLib/kxofFFT.h"
#include "qParamEQ/ParametricEqIf.h"
#include "ryvBEAT/SpectralFluxEnvelope.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// 30 s at 44.1 kHz is 1,323,000 samples. A hop of 256 gives 44100 / 256 ≈ 172.3 onset transforms
// per audio second, and a hop of 1024 gives about 43.1 chroma transforms.
const int kSampleRate = 44100;
const float kfLengthInS = 30.F;
const int kEngineBlockSize = 512;   // what the application passes to the engine
const int kMeterBlockSize = 1024;   // what the engine passes to the meter estimator
const int kOnsetFrameLength = 2048; // onset detector at 44.1 kHz
const int kOnsetHop = 256;
const int kChromaFrameLength = 4096; // chroma at 44.1 kHz
const int kChromaHop = 1024;

// Input shared by every row. It holds the stereo song, a mono mixdown for the single-channel
// stages, and onset marks that are detected only once so the chroma, bass and meter rows need not
// pay for detection.
struct stMaterial
{
    ryvtest::stSong sSong;
    std::vector<float> afMono;
    std::vector<stBeatInfoEntry> asOnsets;
};

// Built lazily on the first call by a function-local static, so the synthesis and onset detection
// happen outside any timed loop and are never repeated. If the detector cannot be created,
// asOnsets stays empty, and the rows that need onsets skip with an error.
const stMaterial& GetMaterial()
{
    static const stMaterial sMaterial = []
    {
        stMaterial s;
        ryvtest::stSongSpec sSpec;
        sSpec.fPulseBpm = 120.F;
        sSpec.fLengthInS = kfLengthInS;
        sSpec.fStartInS = 0.F;
        sSpec.iSampleRate = kSampleRate;
        sSpec.iNumOfChannels = 2;
        s.sSong = ryvtest::SynthesiseSong(sSpec);
        const int iLength = s.sSong.GetLength();
        s.afMono.resize(static_cast<size_t>(iLength));
        // The mixdown is the plain sum of left and right, not their mean, so its peaks can reach
        // twice a channel's.
        for (int i = 0; i < iLength; ++i)
            s.afMono[static_cast<size_t>(i)] = s.sSong.aafChannels[0][static_cast<size_t>(i)] +
                                               s.sSong.aafChannels[1][static_cast<size_t>(i)];
        COnsetTracking* pCDetector = nullptr;
        if (COnsetTracking::CreateInstance(pCDetector, static_cast<float>(kSampleRate), 2) == 0)
        {
            float* apfChannels[2];
            // Feeds the detector in the application's 512-sample blocks, and the last block is
            // whatever is left. With 1,323,000 samples that is 2583 full blocks and a final one of
            // 504.
            for (int i = 0; i < iLength; i += kEngineBlockSize)
            {
                apfChannels[0] = s.sSong.aafChannels[0].data() + i;
                apfChannels[1] = s.sSong.aafChannels[1].data() + i;
                pCDetector->Process(apfChannels, std::min(kEngineBlockSize, iLength - i));
            }
            pCDetector->FinishProcessing();
            // The marks are copied into the vector while the detector still exists, because its
            // buffer goes away with DestroyInstance.
            s.asOnsets.assign(pCDetector->GetMarkBuffer(),
                              pCDetector->GetMarkBuffer() + pCDetector->GetNumOfOnsetMarks());
            COnsetTracking::DestroyInstance(pCDetector);
        }
        return s;
    }();
    return sMaterial;
}

// kIsIterationInvariantRate turns 30 into 30 × iterations / CPU time, which is audio seconds per
// CPU second. kInvert flips that to CPU seconds per audio second. For example, 25 ms per iteration
// gives 1200, inverted to about 833 µs.
void SetPerAudioSecond(benchmark::State& state, double dFFTsPerAudioS = 0.)
{
    // An inverted rate: CPU seconds per second of audio, shown with a unit (e.g. 820us).
    state.counters["perAudioS"] = benchmark::Counter(
        kfLengthInS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Stages with no transforms pass 0 and so get no FFTsPerAudioS column.
    if (dFFTsPerAudioS > 0.)
        state.counters["FFTsPerAudioS"] = dFFTsPerAudioS;
}

void BM_OnsetDetector(benchmark::State& state)
{
    const stMaterial& s = GetMaterial();
    COnsetTracking* pCDetector = nullptr;
    if (COnsetTracking::CreateInstance(pCDetector, static_cast<float>(kSampleRate), 2) != 0)
    {
        state.SkipWithError("no onset detector");
        return;
    }
    const int iLength = s.sSong.GetLength();
    std::vector<float*> apfChannels(2);
    for (auto _ : state)
    {
        // Both resets run at the start of every iteration, so each pass analyses the song from
        // scratch and never adds marks to those of the previous pass.
        pCDetector->Reset();
        pCDetector->ResetOnsets();
        for (int i = 0; i < iLength; i += kEngineBlockSize)
        {
            apfChannels[0] = const_cast<float*>(s.sSong.aafChannels[0].data()) + i;
            apfChannels[1] = const_cast<float*>(s.sSong.aafChannels[1].data()) + i;
            pCDetector->Process(apfChannels.data(), std::min(kEngineBlockSize, iLength - i));
        }
        pCDetector->FinishProcessing();
        benchmark::DoNotOptimize(pCDetector->GetNumOfOnsetMarks());
    }
    // The nominal transform rate is one per hop: 44100 / 256 ≈ 172.3 per second.
    SetPerAudioSecond(state, static_cast<double>(kSampleRate) / kOnsetHop);
    COnsetTracking::DestroyInstance(pCDetector);
}
BENCHMARK(BM_OnsetDetector)->Unit(benchmark::kMillisecond);

// The transforms alone (with their magnitudes), as many as the stage makes of the same audio.
void RunFFTs(benchmark::State& state, int iFrameLength, int iHop, CkxofFFT_If::_Fft_Windows_ eWindow)
{
    kxoVecLibDispatcher();
    const stMaterial& s = GetMaterial();
    CkxofFFT_If* pCFFT = nullptr;
    if (kxofFFTCreateInstance(pCFFT, iFrameLength, 1, eWindow) != 0)
    {
        state.SkipWithError("no FFT");
        return;
    }
    std::vector<float> afSpectrum(static_cast<size_t>(iFrameLength));
    std::vector<float> afMagnitude(static_cast<size_t>(iFrameLength / 2));
    // Only whole frames are transformed; starts run 0, hop, 2·hop and so on while frame start +
    // frame length ≤ the mixdown length. For 1,323,000 samples, 2048 and 256, iLast is 1,320,952,
    // which gives 5160 frames.
    const int iLast = static_cast<int>(s.afMono.size()) - iFrameLength;
    for (auto _ : state)
    {
        for (int i = 0; i <= iLast; i += iHop)
        {
            // One spectrum buffer and one magnitude buffer are reused for every frame. The
            // magnitudes cover frameLength / 2 bins.
            pCFFT->kxofFFT(afSpectrum.data(), const_cast<float*>(s.afMono.data()) + i);
            kxofCompAbs(afMagnitude.data(), afSpectrum.data(), iFrameLength / 2);
        }
        // Marks the magnitudes as used so the optimiser cannot drop the loop whose result is
        // otherwise discarded.
        benchmark::DoNotOptimize(afMagnitude.data());
    }
    SetPerAudioSecond(state, static_cast<double>(kSampleRate) / iHop);
    kxofFFTDestroyInstance(pCFFT);
}

void BM_OnsetFFTs(benchmark::State& state)
{
    RunFFTs(state, kOnsetFrameLength, kOnsetHop, CkxofFFT_If::kWindowBlackman);
}
BENCHMARK(BM_OnsetFFTs)->Unit(benchmark::kMillisecond);

// Chroma of every inter-onset interval, as the meter estimator asks for it.
void BM_Chroma(benchmark::State& state)
{
    const stMaterial& s = GetMaterial();
    CChroma* pCChroma = nullptr;
    // At least two onsets are needed to form one interval.
    if (CChroma::CreateInstance(pCChroma, kSampleRate, 1) != 0 || s.asOnsets.size() < 2)
    {
        state.SkipWithError("no chroma extractor or no onsets");
        return;
    }
    float afChroma[12];
    for (auto _ : state)
    {
        // The extractor is reset once per pass, not per interval. GetResults below is what closes
        // each interval.
        pCChroma->Reset();
        for (size_t k = 0; k + 1 < s.asOnsets.size(); ++k)
        {
            // Each interval [onset k, onset k+1) is fed in 1024-sample blocks with a shorter tail.
            // Onsets at 22050 and 44100 give 21 full blocks and one of 546. Audio before the first
            // onset and after the last is never fed.
            for (int i = s.asOnsets[k].position; i < s.asOnsets[k + 1].position; i += kMeterBlockSize)
            {
                float* pfBlock = const_cast<float*>(s.afMono.data()) + i;
                pCChroma->Analyze(&pfBlock, std::min(kMeterBlockSize, s.asOnsets[k + 1].position - i));
            }
            pCChroma->GetResults(afChroma);
        }
        benchmark::DoNotOptimize(afChroma);
    }
    // Reports the nominal chroma rate of 44100 / 1024 ≈ 43.1 transforms per second.
    SetPerAudioSecond(state, static_cast<double>(kSampleRate) / kChromaHop);
    CChroma::DestroyInstance(pCChroma);
}
BENCHMARK(BM_Chroma)->Unit(benchmark::kMillisecond);

void BM_ChromaFFTs(benchmark::State& state)
{
    RunFFTs(state, kChromaFrameLength, kChromaHop, CkxofFFT_If::kWindowHann);
}
BENCHMARK(BM_ChromaFFTs)->Unit(benchmark::kMillisecond);

// The 100 Hz low-pass that the bass level is measured after (no FFT).
void BM_Equaliser(benchmark::State& state)
{
    const stMaterial& s = GetMaterial();
    CParametricEqIf* pCEq = nullptr;
    if (CParametricEqIf::CreateInstance(pCEq, static_cast<float>(kSampleRate), 1) != 0)
    {
        state.SkipWithError("no equaliser");
        return;
    }
    pCEq->SetType(CParametricEqIf::kLowPass);
    pCEq->SetParam(CParametricEqIf::kParamFrequency, 100.F);
    // 0.70710677 is 1/√2, the Q of a second-order Butterworth response.
    pCEq->SetParam(CParametricEqIf::kParamQ, 0.70710677F);
    std::vector<float> afBlock(kMeterBlockSize);
    float* pfBlock = afBlock.data();
    for (auto _ : state)
    {
        pCEq->Reset();
        for (size_t i = 0; i < s.afMono.size(); i += kMeterBlockSize)
        {
            const int iNum = static_cast<int>(std::min<size_t>(kMeterBlockSize, s.afMono.size() - i));
            // Process is called with the same pointer as input and output, so each block is first
            // copied into a scratch buffer to keep the shared mixdown intact. The copy is part of
            // the timed cost.
            std::copy(s.afMono.begin() + static_cast<long>(i), s.afMono.begin() + static_cast<long>(i) + iNum,
                      afBlock.begin());
            pCEq->Process(&pfBlock, &pfBlock, iNum);
        }
        benchmark::DoNotOptimize(afBlock.data());
    }
    SetPerAudioSecond(state);
    CParametricEqIf::DestroyInstance(pCEq);
}
BENCHMARK(BM_Equaliser)->Unit(benchmark::kMillisecond);

// Bass level at every onset: mixdown, the equaliser above and the sliding window (no FFT).
void BM_BassIntensity(benchmark::State& state)
{
    const stMaterial& s = GetMaterial();
    CBassIntensity* pCBass = nullptr;
    if (CBassIntensity::CreateInstance(pCBass, kSampleRate, 1, 100.F, .08F) != 0 || s.asOnsets.empty())
    {
        state.SkipWithError("no bass extractor or no onsets");
        return;
    }
    std::vector<int> aiOnsets;
    for (const stBeatInfoEntry& sOnset : s.asOnsets)
        aiOnsets.push_back(sOnset.position);
    // One level slot more than there are onsets.
    std::vector<float> afLevels(aiOnsets.size() + 1);
    const int iLength = static_cast<int>(s.afMono.size());
    for (auto _ : state)
    {
        // Reset and SetPointers are repeated each pass so the extractor starts with the same onset
        // list and output array every time.
        pCBass->Reset();
        pCBass->SetPointers(aiOnsets.data(), afLevels.data());
        pCBass->InitSegment(iLength, 0, 0, static_cast<int>(aiOnsets.size()) - 1);
        for (int i = 0; i < iLength; i += kMeterBlockSize)
        {
            float* pfBlock = const_cast<float*>(s.afMono.data()) + i;
            pCBass->FeedInBuffer(&pfBlock, std::min(kMeterBlockSize, iLength - i));
        }
        benchmark::DoNotOptimize(afLevels.data());
    }
    SetPerAudioSecond(state);
    CBassIntensity::DestroyInstance(pCBass);
}
BENCHMARK(BM_BassIntensity)->Unit(benchmark::kMillisecond);

// The whole meter estimate of the segment: chroma and bass above plus the periodicity analysis.
void BM_MeterEstimator(benchmark::State& state)
{
    // The estimator needs at least four onsets, and the row skips otherwise.
    const stMaterial& s = GetMaterial();
    CDownbeat* pCDownbeat = nullptr;
    if (CDownbeat::CreateInstance(pCDownbeat, kSampleRate, 1, 0) != 0 || s.asOnsets.size() < 4)
    {
        state.SkipWithError("no meter estimator or no onsets");
        return;
    }
    // A mutable copy, because SetOnsetMarks takes a non-const pointer and the shared material is
    // const.
    std::vector<stBeatInfoEntry> asOnsets = s.asOnsets;
    const int iLength = static_cast<int>(s.afMono.size());
    CDownbeat::stDownbeatResult sResult = {};
    for (auto _ : state)
    {
        // Marks and bounds are set again on every iteration, as the engine does per segment, so
        // each pass is a complete estimate.
        pCDownbeat->SetOnsetMarks(asOnsets.data(), static_cast<int>(asOnsets.size()));
        pCDownbeat->SetAnalysisBounds(0, iLength);
        for (int i = 0; i < iLength; i += kMeterBlockSize)
        {
            float* pfBlock = const_cast<float*>(s.afMono.data()) + i;
            pCDownbeat->Analyse(&pfBlock, std::min(kMeterBlockSize, iLength - i));
        }
        pCDownbeat->Process();
        pCDownbeat->GetResults(&sResult);
        benchmark::DoNotOptimize(sResult);
    }
    // Only the chroma transforms are counted as this stage's FFTs.
    SetPerAudioSecond(state, static_cast<double>(kSampleRate) / kChromaHop);
    CDownbeat::DestroyInstance(pCDownbeat);
}
BENCHMARK(BM_MeterEstimator)->Unit(benchmark::kMillisecond);

// Version 4's front end: per frame a flux transform, and a pitch-class transform every
// kiChromaFactor-th frame.
int V4Hop()
{
    // The hop is read once from a throwaway envelope and cached. A failed creation yields 0.
    static const int iHop = []
    {
        CSpectralFluxEnvelope* pCEnvelope = nullptr;
        if (CSpectralFluxEnvelope::CreateInstance(pCEnvelope, kSampleRate, 2) != 0)
            return 0;
        const int iResult = pCEnvelope->GetHop();
        CSpectralFluxEnvelope::DestroyInstance(pCEnvelope);
        return iResult;
    }();
    return iHop;
}

double V4FFTsPerAudioS()
{
    // The count is one flux transform per frame plus one pitch-class transform every
    // kiChromaFactor-th frame. With a hop of 512 and a factor of 4 it would be 86.1 + 21.5 ≈
    // 107.7. A hop of 0 gives 0, so no FFT column is shown.
    const double dFrames = V4Hop() > 0 ? static_cast<double>(kSampleRate) / V4Hop() : 0.;
    return dFrames + dFrames / CSpectralFluxEnvelope::kiChromaFactor;
}

void BM_V4Envelope(benchmark::State& state)
{
    const stMaterial& s = GetMaterial();
    CSpectralFluxEnvelope* pCEnvelope = nullptr;
    if (CSpectralFluxEnvelope::CreateInstance(pCEnvelope, kSampleRate, 2) != 0)
    {
        state.SkipWithError("no envelope");
        return;
    }
    const int iLength = s.sSong.GetLength();
    std::vector<float*> apfChannels(2);
    for (auto _ : state)
    {
        // Reset each pass so the frame count does not keep growing across iterations.
        pCEnvelope->Reset();
        for (int i = 0; i < iLength; i += kEngineBlockSize)
        {
            apfChannels[0] = const_cast<float*>(s.sSong.aafChannels[0].data()) + i;
            apfChannels[1] = const_cast<float*>(s.sSong.aafChannels[1].data()) + i;
            pCEnvelope->Process(apfChannels.data(), std::min(kEngineBlockSize, iLength - i));
        }
        benchmark::DoNotOptimize(pCEnvelope->GetNumOfFrames());
    }
    SetPerAudioSecond(state, V4FFTsPerAudioS());
    CSpectralFluxEnvelope::DestroyInstance(pCEnvelope);
}
BENCHMARK(BM_V4Envelope)->Unit(benchmark::kMillisecond);

void BM_V4EnvelopeFFTs(benchmark::State& state)
{
    kxoVecLibDispatcher();
    const stMaterial& s = GetMaterial();
    const int iHop = V4Hop();
    // The lengths the envelope picks at this rate: a power of two near 23 ms, and four times that.
    const int iFrameLength = 1024;
    const int iChromaLength = CSpectralFluxEnvelope::kiChromaFactor * iFrameLength;
    CkxofFFT_If* pCFlux = nullptr;
    CkxofFFT_If* pCChroma = nullptr;
    // A hop below 1 means the envelope could not be created. The row then skips, which also keeps
    // the frame loop from never advancing.
    if (iHop < 1 || kxofFFTCreateInstance(pCFlux, iFrameLength, 1, CkxofFFT_If::kWindowHann) != 0 ||
        kxofFFTCreateInstance(pCChroma, iChromaLength, 1, CkxofFFT_If::kWindowHann) != 0)
    {
        state.SkipWithError("no FFT");
        return;
    }
    // One spectrum buffer is sized for the larger transform and shared by both.
    std::vector<float> afSpectrum(static_cast<size_t>(iChromaLength));
    std::vector<float> afMagnitude(static_cast<size_t>(iChromaLength / 2));
    // The limit is set by the longer chroma frame, so every frame start leaves room for both
    // transforms of that frame.
    const int iLast = static_cast<int>(s.afMono.size()) - iChromaLength;
    for (auto _ : state)
    {
        int iFrame = 0;
        for (int i = 0; i <= iLast; i += iHop, ++iFrame)
        {
            float* pfFrame = const_cast<float*>(s.afMono.data()) + i;
            pCFlux->kxofFFT(afSpectrum.data(), pfFrame);
            kxofCompAbs(afMagnitude.data(), afSpectrum.data(), iFrameLength / 2);
            // The pitch-class transform runs on frames 0, kiChromaFactor, 2·kiChromaFactor and so
            // on, over the same start sample as that frame's flux transform.
            if (iFrame % CSpectralFluxEnvelope::kiChromaFactor == 0)
            {
                pCChroma->kxofFFT(afSpectrum.data(), pfFrame);
                kxofCompAbs(afMagnitude.data(), afSpectrum.data(), iChromaLength / 2);
            }
        }
        benchmark::DoNotOptimize(afMagnitude.data());
    }
    SetPerAudioSecond(state, V4FFTsPerAudioS());
    kxofFFTDestroyInstance(pCFlux);
    kxofFFTDestroyInstance(pCChroma);
}
BENCHMARK(BM_V4EnvelopeFFTs)->Unit(benchmark::kMillisecond);

// Engine creation (the FFT plans, buffers) is outside both engine rows.
void BM_EngineFirstPass(benchmark::State& state)
{
    // Silenced for the whole row, so the diagnostic lines the engine prints during its first pass
    // do not break up the results table.
    const CSilencedStdout CSilence;
    const stMaterial& s = GetMaterial();
    const int iLength = s.sSong.GetLength();
    std::vector<float*> apfChannels(2);
    for (auto _ : state)
    {
        // Creation and destruction sit between PauseTiming and ResumeTiming. Only PreAnalysis and
        // FinishPreAnalysis are timed.
        state.PauseTiming();
        CryvBEAT_If* pCEngine = nullptr;
        CryvBEAT_If::CreateInstance(pCEngine, kSampleRate, 2,
                                    static_cast<CryvBEAT_If::eryvBEATVersion_t>(state.range(0)), 30.F);
        state.ResumeTiming();
        if (!pCEngine)
        {
            state.SkipWithError("no engine");
            // break rather than return lets the loop end in the way the library expects after
            // SkipWithError.
            break;
        }
        for (int i = 0; i < iLength; i += kEngineBlockSize)
        {
            apfChannels[0] = const_cast<float*>(s.sSong.aafChannels[0].data()) + i;
            apfChannels[1] = const_cast<float*>(s.sSong.aafChannels[1].data()) + i;
            pCEngine->PreAnalysis(apfChannels.data(), std::min(kEngineBlockSize, iLength - i));
        }
        pCEngine->FinishPreAnalysis(true);
        state.PauseTiming();
        CryvBEAT_If::DestroyInstance(pCEngine);
        state.ResumeTiming();
    }
    // Only kEngineV3 is counted as onset plus chroma transforms, about 172.3 + 43.1 ≈ 215.4 per
    // second. Any other argument takes the version-4 count.
    SetPerAudioSecond(state, state.range(0) == CryvBEAT_If::kEngineV3
                                 ? static_cast<double>(kSampleRate) / kOnsetHop +
                                       static_cast<double>(kSampleRate) / kChromaHop
                                 : V4FFTsPerAudioS());
}
BENCHMARK(BM_EngineFirstPass)
    ->ArgName("engine")
    ->Arg(CryvBEAT_If::kEngineV3)
    ->Arg(CryvBEAT_If::kEngineV4)
    ->Unit(benchmark::kMillisecond);

void BM_EngineProcess(benchmark::State& state)
{
    const CSilencedStdout CSilence;
    const stMaterial& s = GetMaterial();
    const int iLength = s.sSong.GetLength();
    std::vector<float*> apfChannels(2);
    CryvBEAT_If* pCEngine = nullptr;
    // The engine is created and given its first pass once, outside timing, so each iteration
    // measures only Process on the same pre-analysed audio.
    CryvBEAT_If::CreateInstance(pCEngine, kSampleRate, 2,
                                static_cast<CryvBEAT_If::eryvBEATVersion_t>(state.range(0)), 30.F);
    if (!pCEngine)
    {
        state.SkipWithError("no engine");
        return;
    }
    for (int i = 0; i < iLength; i += kEngineBlockSize)
    {
        apfChannels[0] = const_cast<float*>(s.sSong.aafChannels[0].data()) + i;
        apfChannels[1] = const_cast<float*>(s.sSong.aafChannels[1].data()) + i;
        pCEngine->PreAnalysis(apfChannels.data(), std::min(kEngineBlockSize, iLength - i));
    }
    pCEngine->FinishPreAnalysis(true);
    const float fInitialBpm = pCEngine->GetInitialBPMEstimate();
    for (auto _ : state)
    {
        // The estimate read after the first pass is set again before each Process, so every timed
        // pass starts from the same value.
        pCEngine->SetInitialBPMEstimate(fInitialBpm);
        pCEngine->Process(0.F, 0, false, false);
        benchmark::DoNotOptimize(pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoStraight));
    }
    // No FFT column, since only the time of Process is measured here.
    SetPerAudioSecond(state);
    CryvBEAT_If::DestroyInstance(pCEngine);
}
BENCHMARK(BM_EngineProcess)
    ->ArgName("engine")
    ->Arg(CryvBEAT_If::kEngineV3)
    ->Arg(CryvBEAT_If::kEngineV4)
    ->Unit(benchmark::kMillisecond);
} // namespace

// Supplies main, which runs every registered row and prints the table.
BENCHMARK_MAIN();
