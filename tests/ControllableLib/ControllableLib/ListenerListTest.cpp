// Listener lists while other threads and the listeners themselves change them: every listener is
// called once per change, none after its removal returned, and the listener count stays exact.
#include "ParameterTestSupport.h"
#include "StressSupport.h"

#include <functional>

namespace ctrltest
{
namespace
{
class ListenerList : public ParameterTest
{
};

/** Counts its calls and runs an optional hook in the callback. */
class HookListener : public ParameterChangeListener
{
public:
    // Counts before running the hook, so a hook that removes or adds listeners still leaves this
    // call counted.
    void changeListenerCallback(ParameterPtr changedParameter) override
    {
        ++calls;
        if (hook)
            hook(changedParameter);
    }

    // May be cleared from inside its own call, as the add-during-dispatch test does.
    std::function<void(ParameterPtr)> hook;
    // Atomic because callbacks can run on setter threads while the test thread reads the count.
    std::atomic<int> calls{0};
};

// Listeners are called from the highest address down; the arrays below are in address order.
TEST_F(ListenerList, AListenerRemovingAnotherCallsNobodyTwice)
{
    // Each case runs once with synchronous lists and once with asynchronous ones; on the message
    // thread both kinds are dispatched at once.
    for (bool synchronous : {true, false})
    {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        auto p = makeFloat("gain");
        HookListener listeners[3];
        for (auto& listener : listeners)
            p->addChangeListener(&listener, synchronous);
        // listeners[2] is called first and removes listeners[0] before the dispatch reaches it, so
        // listeners[0] gets no call while listeners[1] still gets exactly one.
        listeners[2].hook = [&](ParameterPtr q) { q->removeChangeListener(&listeners[0], synchronous); };

        p->getValue()->setFloat(1.0);

        EXPECT_EQ(1, listeners[2].calls);
        EXPECT_EQ(1, listeners[1].calls);
        EXPECT_EQ(0, listeners[0].calls);
        // listeners[0] was already removed by the hook, so only the other two are removed here.
        p->removeChangeListener(&listeners[1], synchronous);
        p->removeChangeListener(&listeners[2], synchronous);
    }
}

TEST_F(ListenerList, AListenerAddedDuringADispatchSkipsNobody)
{
    for (bool synchronous : {true, false})
    {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        auto p = makeFloat("gain");
        HookListener listeners[4];
        for (int i = 1; i < 4; ++i)
            p->addChangeListener(&listeners[i], synchronous);
        // listeners[3] is called first and adds listeners[0], the lowest address, in mid-dispatch;
        // the hook clears itself so the add happens once.
        listeners[3].hook = [&](ParameterPtr q)
        {
            q->addChangeListener(&listeners[0], synchronous);
            listeners[3].hook = nullptr;
        };

        p->getValue()->setFloat(1.0);

        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(1, listeners[i].calls) << "listener " << i;
        // Whether the new listener is reached in the same dispatch is left open; it must just not
        // be called twice.
        EXPECT_LE(listeners[0].calls, 1);
        for (auto& listener : listeners)
            p->removeChangeListener(&listener, synchronous);
    }
}

/** Holds the only reference to its parameter and lets it go in the callback. */
class DroppingListener : public ParameterChangeListener
{
public:
    // If held is the last reference, the parameter is destroyed while its own dispatch is still
    // running.
    void changeListenerCallback(ParameterPtr) override { held = nullptr; }
    ParameterPtr held;
};

TEST_F(ListenerList, AListenerMayDropTheLastReferenceToItsParameter)
{
    for (bool synchronous : {true, false})
    {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        const int livingBefore = AbstractParameter::getNumInstances();
        auto p = makeFloat("dropped");
        DroppingListener dropping;
        HookListener other; // called after the dropping one: lower address
        // Orders the two by address so registration order matches call order, the higher address
        // first, wherever the stack puts them.
        auto* first = std::max<ParameterChangeListener*>(&dropping, &other);
        auto* second = std::min<ParameterChangeListener*>(&dropping, &other);
        p->addChangeListener(first, synchronous);
        p->addChangeListener(second, synchronous);
        dropping.held = p;
        // The raw value pointer lets the test trigger a change after the test's own reference is
        // gone, leaving dropping.held as the only one.
        auto* value = p->getValue();
        p = nullptr;

        value->setFloat(1.0); // message thread: both lists are dispatched at once

        EXPECT_EQ(nullptr, dropping.held);
        EXPECT_EQ(1, other.calls);
        // The instance count returns to its starting value, so the parameter was destroyed once
        // the callback released it.
        EXPECT_EQ(livingBefore, AbstractParameter::getNumInstances());
    }
}

/** A listener that works a little in its callback and notices being called after deletion. */
class SlowListener : public ParameterChangeListener
{
public:
    // Static so the address of a deleted listener can still be compared after the delete.
    static std::atomic<const void*> deleted;
    static std::atomic<int> calledAfterDeletion;

    void changeListenerCallback(ParameterPtr) override
    {
        stresstest::spinFor(std::chrono::microseconds(20));
        ++m_iCalls; // touches this object after the work
        // The churn thread publishes an address only after its removal returned, so a match here
        // is a call after removal.
        if (deleted.load() == this)
            ++calledAfterDeletion;
    }

private:
    int m_iCalls = 0;
};
std::atomic<const void*> SlowListener::deleted{nullptr};
std::atomic<int> SlowListener::calledAfterDeletion{0};

TEST_F(ListenerList, RemovalWaitsForACallbackInFlightOnAnotherThread)
{
    for (bool synchronous : {true, false})
    {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        auto p = makeFloat("gain");
        HookListener steady;
        p->addChangeListener(&steady, synchronous);
        // Reset per pass, since the counter is static and the pass before may have set it.
        SlowListener::calledAfterDeletion = 0;
        std::atomic<bool> stop{false};
        std::atomic<long> rounds{0};

        // A synchronous dispatch runs on the setting thread; an asynchronous one on the message
        // thread, here the test's main thread, which then sets the value itself.
        std::thread churn(
            [&]
            {
                while (!stop)
                {
                    // Cleared before the allocation, since new may return the address of the
                    // listener just deleted.
                    SlowListener::deleted = nullptr;
                    auto* listener = new SlowListener();
                    p->addChangeListener(listener, synchronous);
                    std::this_thread::yield();
                    p->removeChangeListener(listener, synchronous);
                    SlowListener::deleted = listener;
                    delete listener;
                    ++rounds;
                }
            });
        std::thread setter;
        if (synchronous)
            setter = std::thread(
                [&]
                {
                    for (int i = 0; !stop; ++i)
                    {
                        p->getValue()->setFloat(i);
                        if (i % 64 == 0) // leave the queue time to drain
                            std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                });
        stresstest::runFor(stresstest::kRaceDuration,
                           [&, i = 0]() mutable
                           {
                               if (!synchronous)
                                   p->getValue()->setFloat(++i);
                               else
                                   ryvtest::pumpFor(5);
                           });
        stop = true;
        churn.join();
        if (setter.joinable())
            setter.join();

        EXPECT_EQ(0, SlowListener::calledAfterDeletion.load());
        // More than ten add-remove rounds ensure the race was exercised at all.
        EXPECT_GT(rounds.load(), 10);
        // Every add was matched by a remove, so only steady remains.
        EXPECT_EQ(1, dynamic_cast<AbstractParameter*>(p.get())->getListenerCount());
        p->removeChangeListener(&steady, synchronous);
    }
}

// Two setters dispatch synchronously and the listener removes itself on both at once; if removal
// waited for the other thread's callback, each thread would wait on the other, so the test bounds
// the wait at five seconds.
TEST_F(ListenerList, ListenersRemovingThemselvesOnTwoThreadsAtOnceDoNotWaitForEachOther)
{
    auto p = makeFloat("gain");
    HookListener selfRemoving;
    selfRemoving.hook = [&](ParameterPtr q)
    {
        stresstest::spinFor(std::chrono::microseconds(20)); // both threads inside at once
        q->removeChangeListener(&selfRemoving, true);
    };
    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    auto setter = [&]
    {
        for (int i = 0; !stop; ++i)
        {
            p->getValue()->setFloat(i);
            if (i % 64 == 0) // leave the queue time to drain
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ++finished;
    };
    std::thread a(setter), b(setter);
    stresstest::runFor(stresstest::kRaceDuration,
                       [&]
                       {
                           // Re-added each round, since it removes itself on its first call.
                           p->addChangeListener(&selfRemoving, true);
                           ryvtest::pumpFor(1);
                       });
    stop = true;
    const bool done = ryvtest::pumpUntil([&] { return finished == 2; }, 5000);
    EXPECT_TRUE(done) << "the setting threads wait for each other";
    // On a hang the threads are detached so the test reports a failure instead of blocking in
    // join.
    if (!done)
    {
        a.detach();
        b.detach();
        return;
    }
    a.join();
    b.join();
    p->removeChangeListener(&selfRemoving, true);
}

TEST_F(ListenerList, TwoThreadsRemovingTheSameListenerKeepTheCountExact)
{
    auto p = makeFloat("gain");
    auto* parameter = dynamic_cast<AbstractParameter*>(p.get());
    HookListener stays, churned;
    p->addChangeListener(&stays, true);

    // Both threads add, then both remove, the same listener in lock step.
    stresstest::LockStep lockStep(2);
    // Each thread waits for the release, does its add or its remove, then arrives, so both always
    // act on the same step.
    auto both = [&]
    {
        long seen = 0;
        while (lockStep.next(seen))
        {
            p->addChangeListener(&churned, true);
            lockStep.arrive();
            if (!lockStep.next(seen))
                break;
            p->removeChangeListener(&churned, true);
            lockStep.arrive();
        }
    };
    std::thread a(both), b(both);
    int drifted = 0, round = 0;
    juce::String firstDrift;
    auto step = [&]
    {
        lockStep.release();
        // Even rounds are adds: two adds of the same listener must count it once, giving stays
        // plus churned, 2; after the two removes only stays remains, 1.
        const int expected = (round % 2 == 0) ? 2 : 1;
        const int counted = parameter->getListenerCount();
        // Only the first drift is described, to keep the failure message short.
        if (counted != expected && drifted++ == 0)
            firstDrift << "round " << round << ": " << counted << " counted";
        ++round;
    };
    stresstest::runFor(stresstest::kRaceDuration, step);
    if (round % 2 == 1)
        step(); // end with a removal
    // Ends the threads' next() loops so both can be joined.
    lockStep.finish();
    a.join();
    b.join();

    EXPECT_EQ(0, drifted) << firstDrift;
    ASSERT_EQ(1, parameter->getListenerCount());
    // A change from a thread other than the message thread dispatches the synchronous list on that
    // thread, so stays is reached before this returns.
    runOnOtherThread([&] { p->getValue()->setFloat(p->getValue()->getFloat() + 1.0); });
    EXPECT_GE(stays.calls, 1) << "a change off the message thread still reaches the remaining listener";
    p->removeChangeListener(&stays, true);
}
} // namespace
} // namespace ctrltest
