// Parameters and strategies that go while another thread still works with them.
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

} // namespace
} // namespace ctrltest
