// Parameters and strategies that go while another thread still works with them: a parameter
// released by a worker while the message thread drains its type queue, and a suspension ending
// while the audio thread sets the value.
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

TEST_F(ConcurrentLifetime, ASuspensionMayEndWhileTheAudioThreadSetsTheValue)
{
    auto p = makeFloat("gain");
    auto* original = p->getUpdateStrategy();
    CountingListener sync;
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
    const int callsBefore = sync.calls;
    p->getValue()->setFloat(1000.0);
    EXPECT_EQ(callsBefore + 1, sync.calls) << "the restored strategy announces again";
    p->removeChangeListener(&sync, true);
}

} // namespace
} // namespace ctrltest
