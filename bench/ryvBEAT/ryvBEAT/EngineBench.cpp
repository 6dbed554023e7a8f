// Whole analysis (pre-analysis, finish, process, every query) of a synthesised 44.1 kHz stereo
// song by the version-3 engine and, beside it, the version-4 engine (second argument: the
// engine version value, 1 for version 3, 2 for version 4).
//
// Counters:
//   RTF            seconds of audio analysed per second of wall-clock time
//   RTFcpu         the same per second of the process's CPU time (fair on a loaded machine)
//   EngineHeapMB   the engine's peak heap use above what was allocated before it was created,
//                  sampled after every block and every stage (glibc's mallinfo2), in MiB
//   PeakRssMB      the process's peak resident set so far (VmHWM), in MiB; monotonic, so read the
//                  3-minute row first
//   Beats          number of tracked beat marks
//
// The song is 32 seconds of drums, bass and chords that are fed over and over, so the input itself
// costs the same memory whatever the length: whatever grows with the length is the engine's.
#include "SilencedStdout.h"
#include "SynthMusic.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{
const int kSampleRate = 44100;
const int kBlockSize = 512; // what the application's analysis chain passes

const ryvtest::stSong& GetLoop()
{
    static const ryvtest::stSong sLoop = []
    {
        ryvtest::stSongSpec sSpec;
        sSpec.fPulseBpm = 120.F;
        sSpec.fLengthInS = 32.F; // 16 bars: a whole number of chord cycles, so the loop is seamless
        sSpec.fStartInS = 0.F;
        sSpec.iSampleRate = kSampleRate;
        sSpec.iNumOfChannels = 2;
        return ryvtest::SynthesiseSong(sSpec);
    }();
    return sLoop;
}

size_t GetHeapInUse()
{
    const struct mallinfo2 sInfo = mallinfo2();
    return sInfo.uordblks + sInfo.hblkhd;
}

double GetPeakRssInMB()
{
    std::FILE* pFile = std::fopen("/proc/self/status", "r");
    if (!pFile)
        return 0;
    char acLine[256];
    double dKiB = 0;
    while (std::fgets(acLine, sizeof(acLine), pFile))
    {
        if (std::strncmp(acLine, "VmHWM:", 6) == 0)
            dKiB = std::atof(acLine + 6);
    }
    std::fclose(pFile);
    return dKiB / 1024.;
}

struct stRunResult
{
    int iNumOfBeats = 0;
    size_t iHeapPeak = 0;
};

// One analysis in the application's order; bTrackHeap samples the heap after every block.
stRunResult AnalyseLoopedSong(int iLengthInS, bool bTrackHeap, CryvBEAT_If::eryvBEATVersion_t eVersion)
{
    const ryvtest::stSong& sLoop = GetLoop();
    const int iLoopLength = sLoop.GetLength();
    const long long iTotal = static_cast<long long>(iLengthInS) * kSampleRate;
    const size_t iBaseline = bTrackHeap ? GetHeapInUse() : 0;
    stRunResult sResult;
    const auto sample = [&]
    {
        if (bTrackHeap)
            sResult.iHeapPeak =
                std::max(sResult.iHeapPeak, GetHeapInUse() - std::min(GetHeapInUse(), iBaseline));
    };

    CryvBEAT_If* pCEngine = nullptr;
    CryvBEAT_If::CreateInstance(pCEngine, kSampleRate, 2, eVersion, 30.F);
    if (!pCEngine)
        return sResult;
    sample();
    float* apfBlock[2];
    for (long long iPos = 0; iPos < iTotal;)
    {
        const int iLoopPos = static_cast<int>(iPos % iLoopLength);
        const int iNum =
            static_cast<int>(std::min<long long>({kBlockSize, iTotal - iPos, iLoopLength - iLoopPos}));
        apfBlock[0] = const_cast<float*>(sLoop.aafChannels[0].data()) + iLoopPos;
        apfBlock[1] = const_cast<float*>(sLoop.aafChannels[1].data()) + iLoopPos;
        pCEngine->PreAnalysis(apfBlock, iNum);
        iPos += iNum;
        sample();
    }
    pCEngine->FinishPreAnalysis(true);
    sample();
    pCEngine->Process(0.F, 0, false, false);
    sample();

    sResult.iNumOfBeats = pCEngine->GetNumBeatMarks(CryvBEAT_If::kTempoVariable);
    stBeatInfo sBeat;
    for (int i = 0; i < sResult.iNumOfBeats; ++i)
        pCEngine->GetBeatMark(&sBeat, i, CryvBEAT_If::kTempoVariable);
    const int iSignature = pCEngine->GetTimeSignatureIdx(CryvBEAT_If::kTempoVariable);
    benchmark::DoNotOptimize(pCEngine->GetFirstDownBeatEstimate(iSignature, CryvBEAT_If::kTempoVariable));
    benchmark::DoNotOptimize(pCEngine->GetInitialBPMEstimate());
    benchmark::DoNotOptimize(pCEngine->GetOverallTempo(CryvBEAT_If::kTempoVariable));
    benchmark::DoNotOptimize(pCEngine->GetOverallTempo(CryvBEAT_If::kTempoStraight));
    sample();
    CryvBEAT_If::DestroyInstance(pCEngine);
    return sResult;
}

// The first engine of a process also plans its FFTs (the accelerated FFT measures the fastest
// algorithm once per size); this is that one-time cost.
void BM_FirstEngineCreation(benchmark::State& state)
{
    for (auto _ : state)
    {
        CryvBEAT_If* pCEngine = nullptr;
        CryvBEAT_If::CreateInstance(pCEngine, kSampleRate, 2, CryvBEAT_If::kEngineV3, 30.F);
        CryvBEAT_If::DestroyInstance(pCEngine);
    }
}

void BM_WholeAnalysis(benchmark::State& state)
{
    const int iLengthInS = static_cast<int>(state.range(0));
    const auto eVersion = static_cast<CryvBEAT_If::eryvBEATVersion_t>(state.range(1));
    GetLoop(); // synthesised outside the timing
    {
        // FFT planning happens once per process; keep it out of the per-file figure.
        CryvBEAT_If* pCEngine = nullptr;
        CryvBEAT_If::CreateInstance(pCEngine, kSampleRate, 2, eVersion, 30.F);
        CryvBEAT_If::DestroyInstance(pCEngine);
    }
    // The engine prints one diagnostic line per meter estimate; keep the benchmark's table clean.
    const CSilencedStdout CSilence;
    stRunResult sResult;
    const std::clock_t iCpuStart = std::clock();
    for (auto _ : state)
        sResult = AnalyseLoopedSong(iLengthInS, false, eVersion);
    const double dCpuSeconds = static_cast<double>(std::clock() - iCpuStart) / CLOCKS_PER_SEC;
    const double dAudioSeconds = static_cast<double>(iLengthInS) * static_cast<double>(state.iterations());
    state.counters["RTF"] = benchmark::Counter(dAudioSeconds, benchmark::Counter::kIsRate);
    state.counters["RTFcpu"] = dCpuSeconds > 0. ? dAudioSeconds / dCpuSeconds : 0.;
    state.counters["Beats"] = sResult.iNumOfBeats;

    // A separate, untimed run measures memory.
    const stRunResult sMemory = AnalyseLoopedSong(iLengthInS, true, eVersion);
    state.counters["EngineHeapMB"] = static_cast<double>(sMemory.iHeapPeak) / (1024. * 1024.);
    state.counters["PeakRssMB"] = GetPeakRssInMB();
}

BENCHMARK(BM_FirstEngineCreation)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeAnalysis)
    ->ArgNames({"seconds", "version"})
    ->Args({180, CryvBEAT_If::kEngineV3})
    ->Args({1800, CryvBEAT_If::kEngineV3})
    ->Args({180, CryvBEAT_If::kEngineV4})
    ->Args({1800, CryvBEAT_If::kEngineV4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
} // namespace

BENCHMARK_MAIN();
