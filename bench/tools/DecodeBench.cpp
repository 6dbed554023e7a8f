// Decoding alone, as the analyser reads a compressed file: open (with the packet count), then
// every sample into float blocks of 65536 frames, no engine. Beside the whole-process time of
// `ryvbeat analyze` on the same file this gives decoding's share (bench/speed/README.md).
//
// Input: up to three files named in RYV_DECODE_BENCH_FILES (colon-separated), else a 60 s stereo click
// track at 44.1 kHz made once per process as MP3 (lame, 192 kbit/s), M4A (FFmpeg's AAC,
// 192 kbit/s) and Opus (160 kbit/s). CPU time per file; "x realtime" is audio seconds per
// CPU second.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "ClickTrack.h"
#include "FfmpegAudioFormat.h"

namespace
{
constexpr double kRate = 44100.0;
constexpr double kSeconds = 60.0;

struct Inputs
{
    juce::TemporaryFile temp{"ryvDecodeBench"};
    std::vector<juce::File> files;

    Inputs()
    {
        if (const char* pcNamed = std::getenv("RYV_DECODE_BENCH_FILES"))
        {
            for (const auto& name : juce::StringArray::fromTokens(pcNamed, ":", ""))
                files.push_back(juce::File::getCurrentWorkingDirectory().getChildFile(name));
            return;
        }
        const auto dir = temp.getFile();
        dir.createDirectory();
        const auto wav = dir.getChildFile("song.wav");
        ryvtest::writeAudioFile(wav, ryvtest::makeClickTrack(kRate, 126.0, kSeconds), kRate);
        const std::string in = "'" + wav.getFullPathName().toStdString() + "'";
        const std::string out = "'" + dir.getFullPathName().toStdString() + "/song";
        const std::string ffmpeg = "ffmpeg -nostdin -v error -y -i " + in;
        for (const auto& [command, name] :
             {std::pair<std::string, const char*>{"lame --quiet -b 192 " + in + " " + out + ".mp3'",
                                                  "song.mp3"},
              {ffmpeg + " -c:a aac -b:a 192k " + out + ".m4a'", "song.m4a"},
              {ffmpeg + " -c:a libopus -b:a 160k " + out + ".opus'", "song.opus"}})
            if (std::system(command.c_str()) == 0)
                files.push_back(dir.getChildFile(name));
    }
    ~Inputs() { temp.getFile().deleteRecursively(); }
};

Inputs& inputs()
{
    static Inputs made;
    return made;
}

void decodeWhole(benchmark::State& state)
{
    if (size_t(state.range(0)) >= inputs().files.size())
    {
        state.SkipWithError("no such input (RYV_DECODE_BENCH_FILES names fewer, or an encoder is missing)");
        return;
    }
    const auto& file = inputs().files[size_t(state.range(0))];
    state.SetLabel(file.getFileName().toStdString());
    double dSeconds = 0.0;
    for (auto _ : state)
    {
        std::string why;
        auto reader = ryvdecode::openWithFfmpeg(file, why);
        if (reader == nullptr)
        {
            state.SkipWithError(why.c_str());
            return;
        }
        constexpr int kChunk = 65536;
        juce::AudioBuffer<float> chunk(int(reader->numChannels), kChunk);
        for (juce::int64 iPos = 0; iPos < reader->lengthInSamples; iPos += kChunk)
            reader->read(&chunk, 0, int(std::min<juce::int64>(kChunk, reader->lengthInSamples - iPos)), iPos,
                         true, true);
        benchmark::DoNotOptimize(chunk.getReadPointer(0));
        dSeconds += double(reader->lengthInSamples) / reader->sampleRate;
    }
    state.counters["x realtime"] = benchmark::Counter(dSeconds, benchmark::Counter::kIsRate);
}

} // namespace

/** Opening alone: probing, the decoder's first frame and the packet count that gives the length. */
void openOnly(benchmark::State& state)
{
    if (size_t(state.range(0)) >= inputs().files.size())
    {
        state.SkipWithError("no such input");
        return;
    }
    const auto& file = inputs().files[size_t(state.range(0))];
    state.SetLabel(file.getFileName().toStdString());
    for (auto _ : state)
    {
        std::string why;
        auto reader = ryvdecode::openWithFfmpeg(file, why);
        benchmark::DoNotOptimize(reader.get());
    }
}

// The inputs are made on first use, after main has started, not while benchmarks register.
BENCHMARK(decodeWhole)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(openOnly)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
