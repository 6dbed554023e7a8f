// Parameters and strategies that go while another thread still works with them: a parameter
// released by a worker while the message thread drains its type queue, a suspension ending while
// the audio thread sets the value, and the queue itself filled by several threads at once.
#include "ParameterTestSupport.h"
#include "StressSupport.h"

namespace ctrltest
{
namespace
{
class ConcurrentLifetime : public ParameterTest
{
};

/** An asynchronous listener that works a little, so that the drain spends time in it. */
class SlowAsyncListener : public ParameterChangeListener
{
public:
    void changeListenerCallback(ParameterPtr changedParameter) override
    {
        stresstest::spinFor(std::chrono::microseconds(50));
        lastName = changedParameter->getName(); // reads the parameter after the work
        ++calls;
    }
    std::atomic<int> calls{0};
    juce::String lastName;
};

TEST_F(ConcurrentLifetime, AParameterReleasedDuringTheDrainStaysWholeUntilTheDrainIsDone)
{
    const int livingBefore = AbstractParameter::getNumInstances();
    SlowAsyncListener listener;
    std::atomic<bool> stop{false};
    std::atomic<long> released{0};
    std::thread worker(
        [&]
        {
            while (!stop)
            {
                ParameterDefPtr p = ParameterType::FLOAT->createParameter("shortLived");
                p->addChangeListener(&listener, false);
                for (int i = 1; i <= 4; ++i)
                    p->getValue()->setFloat(i); // queued for the message thread
                std::this_thread::sleep_for(std::chrono::microseconds(
                    (released % 7) * 1000)); // land anywhere in the 20 ms drain cycle
                p = nullptr;                 // usually the last reference
                ++released;
            }
        });
    stresstest::runFor(stresstest::kRaceDuration, [] { ryvtest::pumpFor(5); });
    stop = true;
    worker.join();

    // Whatever the queue still holds is drained and released on the message thread.
    ASSERT_TRUE(
        ryvtest::pumpUntil([&] { return AbstractParameter::getNumInstances() == livingBefore; }, 2000));
    EXPECT_GT(released.load(), 10);
}

/** Only counts: it is called on two threads at once. */
class CallCounter : public ParameterChangeListener
{
public:
    void changeListenerCallback(ParameterPtr) override { ++calls; }
    std::atomic<int> calls{0};
};

TEST_F(ConcurrentLifetime, ASuspensionMayEndWhileTheAudioThreadSetsTheValue)
{
    auto p = makeFloat("gain");
    auto* original = p->getUpdateStrategy();
    CallCounter sync;
    p->addChangeListener(&sync, true);
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                p->getValue()->setFloat(i % 100);
                if (i % 64 == 0) // leave the queue time to drain
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    long suspensions = 0;
    stresstest::runFor(stresstest::kRaceDuration,
                       [&]
                       {
                           ParameterSuspender suspender;
                           suspender.suspend(p);
                           suspender.resumeAll();
                           if (++suspensions % 64 == 0)
                               ryvtest::pumpFor(1);
                       });
    stop = true;
    audio.join();
    ryvtest::pumpFor(30);

    EXPECT_EQ(original, p->getUpdateStrategy());
    EXPECT_TRUE(ryvtest::pumpUntil([] { return StrategyRetirement::getNumWaiting() == 0; }, 1000))
        << "strategies replaced during an announcement are released later, not kept";
    const int callsBefore = sync.calls;
    p->getValue()->setFloat(1000.0);
    EXPECT_EQ(callsBefore + 1, sync.calls) << "the restored strategy announces again";
    p->removeChangeListener(&sync, true);
}

TEST_F(ConcurrentLifetime, SeveralThreadsFillTheQueueAndEveryChangeArrivesOnce)
{
    constexpr int kThreads = 3;
    constexpr int kChangesPerThread = 3000;
    ParameterDefPtr parameters[kThreads];
    CountingListener listeners[kThreads];
    for (int t = 0; t < kThreads; ++t)
    {
        parameters[t] = ParameterType::INT->createParameter("counter");
        parameters[t]->addChangeListener(&listeners[t], false);
    }
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back(
            [&, t]
            {
                for (int i = 1; i <= kChangesPerThread; ++i)
                {
                    parameters[t]->getValue()->setInt(i);
                    if (i % 500 == 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
    std::atomic<int> joined{0};
    std::thread joiner(
        [&]
        {
            for (auto& writer : writers)
                writer.join();
            joined = 1;
        });
    ASSERT_TRUE(ryvtest::pumpUntil(
        [&]
        {
            for (auto& listener : listeners)
                if (listener.calls != kChangesPerThread)
                    return false;
            return joined.load() == 1;
        },
        10000));
    joiner.join();
    ryvtest::pumpFor(50);
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(kChangesPerThread, listeners[t].calls);
        parameters[t]->removeChangeListener(&listeners[t], false);
    }
}

TEST_F(ConcurrentLifetime, AFullQueueIsReportedFromTheDrainNotFromTheSettingThread)
{
    auto p = makeFloat("busy");
    CountingListener sync, async;
    p->addChangeListener(&sync, true);
    p->addChangeListener(&async, false);
    constexpr int changes = 65536 + 9; // ten more than the queue holds

    testing::internal::CaptureStderr();
    runOnOtherThread(
        [&]
        {
            for (int i = 1; i <= changes; ++i)
                p->getValue()->setFloat(i);
        });
    EXPECT_EQ(std::string(), testing::internal::GetCapturedStderr()) << "no output on the audio thread";

    testing::internal::CaptureStderr();
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return async.calls == 65535; }, 5000));
    ryvtest::pumpFor(50);
    EXPECT_EQ(std::string("overrun in LockFreeParameterFifo, freespace is 0/65536 (10 notifications lost)\n"),
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(changes, sync.calls);
    EXPECT_EQ(65535, async.calls);
    p->removeChangeListener(&sync, true);
    p->removeChangeListener(&async, false);
}
} // namespace
} // namespace ctrltest
