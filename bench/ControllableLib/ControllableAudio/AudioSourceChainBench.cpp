// Pulling 512-sample stereo blocks: a bare memory source against the
// beat-click chain built on it (gain 0.5, metronome with a click every 11025
// samples), so the chain's own overhead (event search, cutting, parameter
// notifications) shows beside the work of its stages.
#include <vector>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "ControllableAudio/sources/GainAudioSource.h"
#include "ControllableAudio/sources/MemoryAudioSource.h"
#include "ControllableAudio/sources/MetronomeAudioSource.h"

using namespace kxoControllableAudio;

namespace
{
// kLength is ten seconds at 44.1 kHz, 441000 samples per channel.
constexpr int kBlock = 512;
constexpr int kLength = 44100 * 10;

/** JUCE's message manager and the parameter timers for the whole run. */
struct FrameworkScope
{
    // The JUCE initialiser member is built before this body runs and destroyed after the
    // destructor body. The timers therefore start and stop while JUCE is initialised.
    FrameworkScope() { kxoControllableAPI::ParameterType::initTimersForAllTypes(); }
    ~FrameworkScope() { kxoControllableAPI::ParameterType::stopTimersForAllTypes(); }
    juce::ScopedJuceInitialiser_GUI juce;
};

class EveryNSamples : public MetronomeTimingProvider
{
public:
    double getTimeOfNextEvent(double time) override
    {
        // Gives the next multiple of 11025 strictly after time. Time 0 gives 11025, 5000 gives
        // 11025, and 11025 gives 22050.
        return (double)((long long)(time / 11025.0) + 1) * 11025.0;
    }
};

MemoryAudioSource* makeMemorySource()
{
    auto* source = new MemoryAudioSource();
    auto* buffer = new juce::AudioBuffer<float>(2, kLength);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kLength; ++i)
            buffer->setSample(c, i, (float)((i % 200) - 100) / 200.0f);
    source->replaceSampleData(buffer, true);
    return source;
}

void BM_MemorySourceAlone(benchmark::State& state)
{
    FrameworkScope scope;
    // The reference-counted pointer holds the raw source from makeMemorySource for the run.
    juce::ReferenceCountedObjectPtr<MemoryAudioSource> source(makeMemorySource());
    juce::AudioBuffer<float> block(2, kBlock);
    for (auto _ : state)
    {
        source->getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, kBlock));
        benchmark::DoNotOptimize(block.getReadPointer(0));
    }
    // Items are samples per channel, so the reported rate is comparable between the two
    // benchmarks.
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_BeatClickChain(benchmark::State& state)
{
    FrameworkScope scope;
    AudioSourceChainPtr chain(
        new AudioSourceChain(new kxoControllableLib::ForwardToFirstStrategy(), nullptr));
    // The stages are added in order: root memory source, then gain at 0.5, then the metronome.
    chain->setRootSource(makeMemorySource(), true);
    auto* gain = new GainAudioSource();
    gain->getGain()->getValue()->setFloat(0.5);
    chain->addSource(gain, true);
    chain->addSource(new MetronomeAudioSource(new EveryNSamples()));
    chain->enablePositionableProxy();
    auto* front = chain->getAudioSource();
    // Prepared with the block size and sample rate before the first block is pulled.
    front->prepareToPlay(kBlock, 44100.0);
    juce::AudioBuffer<float> block(2, kBlock);
    for (auto _ : state)
    {
        front->getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, kBlock));
        benchmark::DoNotOptimize(block.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
} // namespace

BENCHMARK(BM_MemorySourceAlone);
BENCHMARK(BM_BeatClickChain);
BENCHMARK_MAIN();
