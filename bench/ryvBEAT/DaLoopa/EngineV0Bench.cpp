// Version-0 analysis of a 3-minute 44.1 kHz stereo synthetic song beside version 3 on the same
// input, and the loop tempo estimator on its own 24-second excerpt. The "x_realtime" counter is
// seconds of audio analysed per second of CPU time on one core (the real-time factor; wall time
// is reported beside it but is only meaningful on an idle machine).
#include "DaLoopa/DaLoopa.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include "SynthMusic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
const int kiSampleRate = 44100;
const float kfSongSeconds = 180.F;
const int kiBlockSize = 512; // as the application feeds the engine

// The song of the version-3 engine's tests (four-four at 120 bpm, drums, bass and chords), stereo.
ryvtest::stSong& GetSong()
{
    static ryvtest::stSong sSong = []
    {
        ryvtest::stSongSpec sSpec;
        sSpec.fLengthInS = kfSongSeconds;
        sSpec.iSampleRate = kiSampleRate;
        return ryvtest::SynthesiseSong(sSpec);
    }();
    return sSong;
}

// The application's whole protocol: pre-analysis in blocks, finish, process, queries, release.
void AnalyseSong(benchmark::State& state, CryvBEAT_If::eryvBEATVersion_t eVersion)
{
    ryvtest::stSong& sSong = GetSong();
    const int iLength = sSong.GetLength();
    float fTempo = 0.F;
    int iNumOfBeats = 0;
    for (auto _ : state)
    {
        CryvBEAT_If* pCEngine = nullptr;
        if (CryvBEAT_If::CreateInstance(pCEngine, kiSampleRate, 2, eVersion, 30.F) != 0 || !pCEngine)
        {
            state.SkipWithError("engine creation failed");
            return;
        }
        for (int iStart = 0; iStart < iLength; iStart += kiBlockSize)
        {
            std::vector<float*> apfChannels = sSong.GetChannelPointers(iStart);
            pCEngine->PreAnalysis(apfChannels.data(), std::min(kiBlockSize, iLength - iStart));
        }
        if (pCEngine->FinishPreAnalysis(true) == 0 && pCEngine->Process(0.F, 0, false, false) == 0)
        {
            iNumOfBeats = pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable);
            stBeatInfo sBeat;
            for (int i = 0; i < iNumOfBeats; i++)
                pCEngine->GetBeatMark(&sBeat, i, CryvBEAT_If::kTempoVariable);
            const int iIdx = pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable);
            benchmark::DoNotOptimize(pCEngine->GetFirstDownBeatEstimate(iIdx, CryvBEAT_If::kTempoVariable));
            fTempo = pCEngine->GetOverallTempo(CryvBEAT_If::kTempoVariable);
        }
        CryvBEAT_If::DestroyInstance(pCEngine);
    }
    state.counters["x_realtime"] = benchmark::Counter(kfSongSeconds * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    state.counters["bpm"] = fTempo;
    state.counters["beats"] = iNumOfBeats;
}

void BM_EngineV0_3min(benchmark::State& state)
{
    AnalyseSong(state, CryvBEAT_If::kEngineV0);
}

void BM_EngineV3_3min(benchmark::State& state)
{
    AnalyseSong(state, CryvBEAT_If::kEngineV3);
}

// The estimator alone on the 24 seconds that version 0 hands it.
void BM_DaLoopa_24s(benchmark::State& state)
{
    const ryvtest::stSong& sSong = GetSong();
    const int iLength = 24 * kiSampleRate;
    std::vector<float> afMono(sSong.aafChannels[0].begin(), sSong.aafChannels[0].begin() + iLength);
    float fBpm = 0.F;
    for (auto _ : state)
    {
        CDaLoopa* pCDaLoopa = nullptr;
        CDaLoopa::CreateInstance(pCDaLoopa, 3, 2048, 256, iLength, kiSampleRate);
        pCDaLoopa->Process(afMono.data());
        fBpm = pCDaLoopa->GetBPM();
        CDaLoopa::DestroyInstance(pCDaLoopa);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(24.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bpm"] = fBpm;
}
} // namespace

BENCHMARK(BM_EngineV0_3min)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineV3_3min)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DaLoopa_24s)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
