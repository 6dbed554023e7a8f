// Cost of setting a parameter value off the message thread, the path the audio
// thread takes: without listeners, with an asynchronous listener (the change
// is queued for the message thread) and with a synchronous listener as well.
// The benchmarks run on a worker thread while the main thread runs the JUCE
// message loop that drains the queues, as in the application.
#include "ControllableLib/ControllableLib.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace
{
using namespace kxoControllableAPI;
using namespace kxoControllableLib;

class NullListener : public ParameterChangeListener
{
public:
    void changeListenerCallback(ParameterPtr) override { benchmark::ClobberMemory(); }
};

enum Listening
{
    noListener,
    asyncListener,
    syncAndAsyncListener
};

// Well below the 65535 usable queue slots, so that no notification is lost.
constexpr int changesBetweenDrains = 20000;

void waitForDrain(LockFreeParameterFifo& queue)
{
    while (queue.getNumReady() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

template <typename Set>
void runSetPath(benchmark::State& state, ParameterType* type, Set set)
{
    ParameterDefPtr parameter = type->createParameter("benchmarked");
    NullListener sync, async;
    const auto listening = (Listening)state.range(0);
    if (listening != noListener)
        parameter->addChangeListener(&async, false);
    if (listening == syncAndAsyncListener)
        parameter->addChangeListener(&sync, true);
    auto& queue = dynamic_cast<ParameterTypeImpl*>(type)->getAsyncInformQueue();
    auto* value = parameter->getValue();

    int i = 0;
    for (auto _ : state)
    {
        set(value, ++i); // every call changes the value
        if (i % changesBetweenDrains == 0)
        {
            state.PauseTiming();
            waitForDrain(queue);
            state.ResumeTiming();
        }
    }
    waitForDrain(queue);
    parameter->removeChangeListener(&sync, true);
    parameter->removeChangeListener(&async, false);
}

void BM_SetFloat(benchmark::State& state)
{
    runSetPath(state, ParameterType::FLOAT.get(), [](ParameterValue* v, int i) { v->setFloat(i * 0.5); });
}

void BM_SetInt(benchmark::State& state)
{
    runSetPath(state, ParameterType::INT.get(), [](ParameterValue* v, int i) { v->setInt(i); });
}

void BM_SetBool(benchmark::State& state)
{
    runSetPath(state, ParameterType::BOOL.get(), [](ParameterValue* v, int i) { v->setBool((i & 1) != 0); });
}

/** The audio thread's usual read: through the handle's raw storage pointer. */
void BM_ReadRawStorage(benchmark::State& state)
{
    kxoControllableHandle::FloatParamDefHandle gain(ParameterType::FLOAT->createParameter("gain"));
    gain.defaultValue = 0.5;
    for (auto _ : state)
        benchmark::DoNotOptimize(*gain.getRawValuePtr());
}

/** The generic read through value, modifier check and virtual calls. */
void BM_ReadThroughValue(benchmark::State& state)
{
    ParameterDefPtr gain = ParameterType::FLOAT->createParameter("gain");
    for (auto _ : state)
        benchmark::DoNotOptimize(gain->getValue()->getFloat());
}

BENCHMARK(BM_SetFloat)->Arg(noListener)->Arg(asyncListener)->Arg(syncAndAsyncListener);
BENCHMARK(BM_SetInt)->Arg(noListener)->Arg(syncAndAsyncListener);
BENCHMARK(BM_SetBool)->Arg(noListener)->Arg(syncAndAsyncListener);
BENCHMARK(BM_ReadRawStorage);
BENCHMARK(BM_ReadThroughValue);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    ParameterType::initTimersForAllTypes();

    std::atomic<bool> finished{false};
    std::thread worker(
        [&]
        {
            benchmark::RunSpecifiedBenchmarks();
            finished = true;
        });
    while (!finished)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    worker.join();

    ParameterType::stopTimersForAllTypes();
    benchmark::Shutdown();
    return 0;
}
