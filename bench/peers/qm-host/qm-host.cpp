// Runs the QM bar-and-beat tracker (Debian's libqm-dsp) over one audio file the way its Vamp
// plugin does, and prints tempo, beats and bar positions as one JSON object on stdout.
//
//     qm-host FILE [--beats-per-bar N]
//
// The tracker does not estimate the meter: it is told the beats per bar (default 4) and only
// places the downbeats. Exit status 0 on success, 1 when the file cannot be read, 2 on bad usage.

#include <sndfile.h>

#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/DownBeat.h>
#include <dsp/tempotracking/TempoTrackV2.h>
#include <maths/MathUtilities.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The plugin's fixed settings: an 11.61 ms step (512 samples at 44.1 kHz), frames of two steps,
// the complex spectral difference without whitening, and the tracker's default tempo prior.
constexpr double kStepSeconds = 0.01161;
constexpr double kDbRise = 3.0;
constexpr double kInputTempoBpm = 120.0;
constexpr double kAlpha = 0.9;
constexpr double kTightness = 4.0;
// The downbeat finder works on audio decimated to about 3 kHz.
constexpr double kDownBeatRateHz = 3000.0;
// The plugin drops the first two detection-function values (start-up transients).
constexpr size_t kDroppedDfValues = 2;

struct Audio
{
    std::vector<float> mono;
    int sampleRate = 0;
};

bool readMono(const char* path, Audio& audio)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr)
    {
        std::fprintf(stderr, "qm-host: %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    audio.sampleRate = info.samplerate;
    audio.mono.assign(static_cast<size_t>(got), 0.0f);
    // A Vamp host hands a one-channel plugin the mean of the channels.
    for (sf_count_t i = 0; i < got; ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < info.channels; ++c)
            sum += interleaved[static_cast<size_t>(i) * info.channels + c];
        audio.mono[static_cast<size_t>(i)] = sum / info.channels;
    }
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

int usage()
{
    std::fprintf(stderr, "usage: qm-host FILE [--beats-per-bar N]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4)
        return usage();
    int beatsPerBar = 4;
    if (argc == 4)
    {
        if (std::strcmp(argv[2], "--beats-per-bar") != 0)
            return usage();
        beatsPerBar = std::atoi(argv[3]);
        if (beatsPerBar < 1)
            return usage();
    }

    Audio audio;
    if (!readMono(argv[1], audio))
        return 1;
    const float rate = static_cast<float>(audio.sampleRate);
    const size_t step = static_cast<size_t>(rate * kStepSeconds + 0.0001);
    const size_t frameLength = 2 * step;

    DFConfig config{};
    config.stepSize = static_cast<unsigned int>(step);
    config.frameLength = static_cast<unsigned int>(frameLength);
    config.DFType = DF_COMPLEXSD;
    config.dbRise = kDbRise;
    config.adaptiveWhitening = false;
    config.whiteningRelaxCoeff = -1;
    config.whiteningFloor = -1;
    DetectionFunction detection(config);
    const int decimation = MathUtilities::nextPowerOfTwo(static_cast<int>(rate / kDownBeatRateHz));
    DownBeat downBeat(rate, static_cast<size_t>(decimation), step);
    downBeat.setBeatsPerBar(beatsPerBar);

    // Frames of two steps, advanced by one step and zero-padded at the end, as a Vamp host
    // feeds a time-domain plugin; the downbeat finder takes the first step of every frame.
    std::vector<double> frame(frameLength);
    std::vector<float> block(frameLength);
    std::vector<double> dfOutput;
    for (size_t start = 0; start < audio.mono.size(); start += step)
    {
        const size_t available = std::min(frameLength, audio.mono.size() - start);
        std::fill(block.begin(), block.end(), 0.0f);
        std::copy_n(audio.mono.begin() + static_cast<std::ptrdiff_t>(start), available, block.begin());
        std::copy(block.begin(), block.end(), frame.begin());
        dfOutput.push_back(detection.processTimeDomain(frame.data()));
        downBeat.pushAudioBlock(block.data());
    }

    std::vector<double> df;
    if (dfOutput.size() > kDroppedDfValues)
        df.assign(dfOutput.begin() + kDroppedDfValues, dfOutput.end());
    std::vector<double> beats;
    std::vector<int> downbeats;
    std::vector<double> tempi;
    if (!df.empty())
    {
        std::vector<double> beatPeriod(df.size(), 0.0);
        TempoTrackV2 tracker(rate, step);
        tracker.calculateBeatPeriod(df, beatPeriod, tempi, kInputTempoBpm, false);
        tracker.calculateBeats(df, beatPeriod, beats, kAlpha, kTightness);
        size_t downLength = 0;
        const float* downsampled = downBeat.getBufferedAudio(downLength);
        if (!beats.empty())
            downBeat.findDownBeats(downsampled, downLength, beats, downbeats);
    }

    std::printf("{\"sample_rate\": %d, \"beats_per_bar\": %d, \"tempo_bpm\": %.3f, \"beats\": [",
                audio.sampleRate, beatsPerBar, median(tempi));
    // Bar and beat numbers as the plugin labels them: a downbeat starts bar n at beat 1, and the
    // beats before the first downbeat count up to it.
    int bar = 0;
    int beat = 0;
    if (!downbeats.empty())
    {
        beat = beatsPerBar - downbeats[0] - 1;
        if (beat == beatsPerBar)
            beat = 0;
    }
    size_t nextDownbeat = 0;
    for (size_t i = 0; i < beats.size(); ++i)
    {
        if (nextDownbeat < downbeats.size() && static_cast<size_t>(downbeats[nextDownbeat]) == i)
        {
            beat = 0;
            ++bar;
            ++nextDownbeat;
        }
        else
        {
            ++beat;
        }
        const size_t sample = static_cast<size_t>(beats[i]) * step;
        std::printf("%s{\"time_s\": %.6f, \"bar\": %d, \"beat\": %d}", i ? ", " : "",
                    static_cast<double>(sample) / audio.sampleRate, bar, beat + 1);
    }
    std::printf("]}\n");
    return 0;
}
