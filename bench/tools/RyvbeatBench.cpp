// Batch throughput of ryvbeat analyze on 1 and 2 worker threads, and the time
// one file takes with and without its first pass in the cache.
//
// Real (wall-clock) time is what counts here: the batch's point is to keep both
// cores busy. Input: four synthesised 60 s stereo click tracks at 44.1 kHz
// (different tempi, so the engine really works on each).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

#include "BatchAnalysis.h"
#include "ClickTrack.h"

namespace
{
using namespace ryvbeat;

constexpr double kRate = 44100.0;
constexpr double kSeconds = 60.0;

class NullWriter : public ResultWriter
{
public:
    void write(const AnalysisResult& result) override { benchmark::DoNotOptimize(result.beats.data()); }
};

/** The generated songs, made once per process and removed at exit. */
struct Songs
{
    juce::TemporaryFile temp{"ryvbeatBench"};
    juce::File dir = temp.getFile();
    std::vector<std::string> paths;

    Songs()
    {
        dir.createDirectory();
        const double adBpm[] = {96.0, 110.0, 124.0, 138.0};
        for (double dBpm : adBpm)
        {
            const auto file = dir.getChildFile("song" + juce::String(static_cast<int>(dBpm)) + ".wav");
            ryvtest::writeAudioFile(file, ryvtest::makeClickTrack(kRate, dBpm, kSeconds, 2), kRate);
            paths.push_back(file.getFullPathName().toStdString());
        }
    }
    ~Songs() { dir.deleteRecursively(); }
};

Songs& songs()
{
    static Songs instance;
    return instance;
}

void BM_Batch(benchmark::State& state)
{
    const int iJobs = static_cast<int>(state.range(0));
    const auto& paths = songs().paths;
    AnalysisOptions options;
    for (auto _ : state)
    {
        NullWriter writer;
        const auto summary = runBatch(paths, options, iJobs, writer, nullptr, {});
        if (summary.failed != 0)
            state.SkipWithError("analysis failed");
    }
    state.counters["files_per_s"] =
        benchmark::Counter(double(paths.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Batch)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(2.0);

void BM_AnalyseOneFile(benchmark::State& state)
{
    const bool bCached = state.range(0) != 0;
    const auto& path = songs().paths[0];
    const auto cacheDir = songs().dir.getChildFile("cache");
    cacheDir.deleteRecursively();
    const AnalysisCache cache(cacheDir);
    std::string why;
    cache.prepare(why);
    AnalysisOptions options;
    options.cache = bCached ? &cache : nullptr;
    if (bCached)
        FileAnalyser(options).analyse(path); // fills the cache
    for (auto _ : state)
    {
        const auto result = FileAnalyser(options).analyse(path);
        if (result.failed() || (bCached && result.cache != CacheUse::hit))
            state.SkipWithError("unexpected analysis outcome");
        benchmark::DoNotOptimize(result.beats.data());
    }
    state.SetLabel(bCached ? "cached" : "uncached");
}
BENCHMARK(BM_AnalyseOneFile)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
} // namespace

/** The engine prints a line per meter estimate to stdout; those go to
    /dev/null so that the benchmark's table stays readable. */
int main(int argc, char** argv)
{
    std::fflush(stdout);
    const int iSavedFd = ::dup(STDOUT_FILENO);
    const int iNull = ::open("/dev/null", O_WRONLY);
    if (iSavedFd < 0 || iNull < 0)
        return 1;
    ::dup2(iNull, STDOUT_FILENO);
    ::close(iNull);
    std::ofstream table("/proc/self/fd/" + std::to_string(iSavedFd));
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&table);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
