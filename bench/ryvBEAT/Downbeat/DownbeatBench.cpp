// Meter estimation of one 30-second segment beside onset detection of the same 30 seconds:
// the engine runs both over every segment, so the estimator should cost less than the
// detector. Object creation (FFT planning) is left out of both.
#include <benchmark/benchmark.h>

#include <vector>

#include "Downbeat/Downbeat.h"
#include "MeterSynth.h"
#include "OnsetTracking/OnsetTracking.h"

namespace
{
constexpr int kSampleRate = 44100;
constexpr int kBlockSize = 1024; // the engine's block size

const metersynth::stSegment& segment()
{
    static const metersynth::stSegment sSeg = metersynth::makeSegment(kSampleRate, 30., 4, 60. / 128.);
    return sSeg;
}

// Runs the detector over the whole segment; returns its mark count.
int detectOnsets(COnsetTracking* pCDetector, std::vector<float>& afAudio)
{
    pCDetector->Reset();
    pCDetector->ResetOnsets();
    for (size_t i = 0; i < afAudio.size(); i += kBlockSize)
    {
        float* pfBlock = afAudio.data() + i;
        pCDetector->Process(&pfBlock, static_cast<int>(std::min<size_t>(kBlockSize, afAudio.size() - i)));
    }
    pCDetector->FinishProcessing();
    return pCDetector->GetNumOfOnsetMarks();
}

void BM_OnsetDetection30s(benchmark::State& state)
{
    std::vector<float> afAudio = segment().afAudio;
    COnsetTracking* pCDetector = nullptr;
    if (COnsetTracking::CreateInstance(pCDetector, static_cast<float>(kSampleRate), 1) != 0)
    {
        state.SkipWithError("no onset detector");
        return;
    }
    int iNumOfMarks = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(iNumOfMarks = detectOnsets(pCDetector, afAudio));
    state.counters["onsets"] = iNumOfMarks;
    COnsetTracking::DestroyInstance(pCDetector);
}
BENCHMARK(BM_OnsetDetection30s)->Unit(benchmark::kMillisecond);

// The estimator works on the detector's marks, as in the engine.
void BM_MeterEstimation30s(benchmark::State& state)
{
    std::vector<float> afAudio = segment().afAudio;
    std::vector<stBeatInfoEntry> asMarks;
    COnsetTracking* pCDetector = nullptr;
    if (COnsetTracking::CreateInstance(pCDetector, static_cast<float>(kSampleRate), 1) == 0)
    {
        const int iNumOfMarks = detectOnsets(pCDetector, afAudio);
        asMarks.assign(pCDetector->GetMarkBuffer(), pCDetector->GetMarkBuffer() + iNumOfMarks);
        COnsetTracking::DestroyInstance(pCDetector);
    }
    if (asMarks.size() < 4)
        asMarks = segment().asOnsets; // no usable detector: the synthesised beat onsets

    CDownbeat* pCDownbeat = nullptr;
    if (CDownbeat::CreateInstance(pCDownbeat, kSampleRate, 1, 0) != 0)
    {
        state.SkipWithError("no estimator");
        return;
    }
    CDownbeat::stDownbeatResult sResult = {};
    int iError = 0;
    for (auto _ : state)
    {
        pCDownbeat->SetOnsetMarks(asMarks.data(), static_cast<int>(asMarks.size()));
        pCDownbeat->SetAnalysisBounds(0, static_cast<int>(afAudio.size()));
        for (size_t i = 0; i < afAudio.size(); i += kBlockSize)
        {
            float* pfBlock = afAudio.data() + i;
            pCDownbeat->Analyse(&pfBlock, static_cast<int>(std::min<size_t>(kBlockSize, afAudio.size() - i)));
        }
        iError = pCDownbeat->Process();
        pCDownbeat->GetResults(&sResult);
        benchmark::DoNotOptimize(sResult);
    }
    state.counters["onsets"] = static_cast<double>(asMarks.size());
    state.counters["beatsPerBar"] = sResult.iBeatsPerBar;
    state.counters["error"] = iError;
    CDownbeat::DestroyInstance(pCDownbeat);
}
BENCHMARK(BM_MeterEstimation30s)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
