// Change notification across threads with a real JUCE message loop: the type
// queues and their timers, listener lists, strategies and the suspender.
#include "ParameterTestSupport.h"

namespace ctrltest
{
namespace
{
class Notification : public ParameterTest
{
};

// Each type owns one asynchronous inform queue; the cast assumes the type is a ParameterTypeImpl.
LockFreeParameterFifo& queueOf(ParameterType* type)
{
    return dynamic_cast<ParameterTypeImpl*>(type)->getAsyncInformQueue();
}

// On the message thread the asynchronous list is called directly as well, so nothing enters the
// queue.
TEST_F(Notification, MessageThreadChangeReachesBothListsBeforeTheSetterReturns)
{
    auto p = makeFloat("gain");
    CountingListener sync, async;
    p->addChangeListener(&sync, true);
    p->addChangeListener(&async, false);

    p->getValue()->setFloat(0.25);

    EXPECT_EQ(1, sync.calls);
    EXPECT_EQ(1, async.calls);
    EXPECT_EQ(p.get(), async.lastParameter);
    EXPECT_EQ(0, queueOf(ParameterType::FLOAT.get()).getNumReady());
    p->removeChangeListener(&sync, true);
    p->removeChangeListener(&async, false);
}

TEST_F(Notification, OtherThreadChangeIsSynchronousThereAndQueuedForTheMessageThread)
{
    auto p = makeFloat("gain");
    CountingListener sync, async;
    p->addChangeListener(&sync, true);
    p->addChangeListener(&async, false);

    // Recorded so the test can check the synchronous listener ran on the worker, not the message
    // thread.
    std::thread::id workerId;
    runOnOtherThread(
        [&]
        {
            workerId = std::this_thread::get_id();
            p->getValue()->setFloat(0.5);
        });

    EXPECT_EQ(1, sync.calls);
    EXPECT_EQ(workerId, sync.lastThread);
    EXPECT_FALSE(sync.onMessageThread);
    EXPECT_EQ(0, async.calls) << "asynchronous listeners wait for the type timer";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return async.calls == 1; }, 1000));
    // Two 20 ms timer periods, plus slack for a loaded two-core CI machine.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 100.0) << "within about two timer periods";
    EXPECT_TRUE(async.onMessageThread);
    EXPECT_EQ(1, sync.calls);
    p->removeChangeListener(&sync, true);
    p->removeChangeListener(&async, false);
}

TEST_F(Notification, NothingIsQueuedWithoutListeners)
{
    auto p = makeFloat("gain");
    // The queue count is compared with its value before rather than with zero, since other
    // parameters of the type share the queue.
    const int before = queueOf(ParameterType::FLOAT.get()).getNumReady();
    runOnOtherThread(
        [&]
        {
            for (int i = 1; i <= 100; ++i)
                p->getValue()->setFloat(i);
        });
    EXPECT_EQ(before, queueOf(ParameterType::FLOAT.get()).getNumReady());
}

// Both changes are queued from the worker, and doomed is released before the message thread
// drains, which must then skip its entry without calling its listener.
TEST_F(Notification, ParameterDestroyedWhileQueuedIsSkipped)
{
    auto doomed = makeFloat("doomed");
    auto survivor = makeFloat("survivor");
    CountingListener doomedListener, survivorListener;
    doomed->addChangeListener(&doomedListener, false);
    survivor->addChangeListener(&survivorListener, false);

    runOnOtherThread(
        [&]
        {
            doomed->getValue()->setFloat(1.0);
            survivor->getValue()->setFloat(1.0);
        });
    EXPECT_EQ(2, queueOf(ParameterType::FLOAT.get()).getNumReady());
    doomed = nullptr;

    ASSERT_TRUE(ryvtest::pumpUntil([&] { return survivorListener.calls == 1; }, 1000));
    EXPECT_EQ(0, doomedListener.calls);
    EXPECT_EQ(0, queueOf(ParameterType::FLOAT.get()).getNumReady());
    survivor->removeChangeListener(&survivorListener, false);
}

// 65536 changes from one worker: the synchronous list sees every one there, while the test expects
// the asynchronous list to see all but one and a single overrun report.
TEST_F(Notification, FullQueueReportsTheOverrunAndLosesOnlyThatNotification)
{
    auto p = makeFloat("busy");
    CountingListener sync, async;
    p->addChangeListener(&sync, true);
    p->addChangeListener(&async, false);
    constexpr int changes = 65536;

    runOnOtherThread(
        [&]
        {
            for (int i = 1; i <= changes; ++i)
                p->getValue()->setFloat(i);
        });

    testing::internal::CaptureStderr(); // the drain reports, on the message thread
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return async.calls == changes - 1; }, 5000));
    // Pumps a little longer so any late extra call or report would still show up.
    ryvtest::pumpFor(50);
    EXPECT_EQ(std::string("overrun in LockFreeParameterFifo, freespace is 0/65536\n"),
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(changes, sync.calls);
    EXPECT_EQ(changes - 1, async.calls);
    p->removeChangeListener(&sync, true);
    p->removeChangeListener(&async, false);
}

/** Removes itself from its parameter during the callback. */
class SelfRemovingListener : public CountingListener
{
public:
    // The base call comes first so this call is counted, and removal uses the same flag the
    // listener was registered with.
    void changeListenerCallback(ParameterPtr changedParameter) override
    {
        CountingListener::changeListenerCallback(changedParameter);
        changedParameter->removeChangeListener(this, synchronous);
    }
    bool synchronous = true;
};

// Self-removing and plain listeners are interleaved, so the second change reaches only the three
// plain ones: one call each for the first kind, two for the second.
TEST_F(Notification, ListenerRemovingItselfSkipsNobody)
{
    for (bool synchronous : {true, false})
    {
        auto p = makeFloat("gain");
        SelfRemovingListener selfRemoving[3];
        CountingListener plain[3];
        for (int i = 0; i < 3; ++i)
        {
            selfRemoving[i].synchronous = synchronous;
            p->addChangeListener(&selfRemoving[i], synchronous);
            p->addChangeListener(&plain[i], synchronous);
        }

        p->getValue()->setFloat(1.0);
        p->getValue()->setFloat(2.0);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(1, selfRemoving[i].calls);
            EXPECT_EQ(2, plain[i].calls);
            p->removeChangeListener(&plain[i], synchronous);
        }
        EXPECT_EQ(0, dynamic_cast<AbstractParameter*>(p.get())->getListenerCount());
    }
}

// While suspended, three changes reach no listener; leaving the scope announces the changed
// parameter once, leaves the untouched one silent and restores the original strategy.
TEST_F(Notification, SuspendedParameterIsAnnouncedOnceWhenChanged)
{
    auto changed = makeFloat("changed");
    auto untouched = makeFloat("untouched");
    CountingListener changedListener, untouchedListener;
    changed->addChangeListener(&changedListener, true);
    untouched->addChangeListener(&untouchedListener, true);
    juce::ReferenceCountedObjectPtr<BasicControllable> controllable = new BasicControllable();
    controllable->addParameter(changed.get(), false);
    controllable->addParameter(untouched.get(), false);
    auto* strategyBefore = changed->getUpdateStrategy();

    {
        ParameterSuspender suspender;
        suspender.suspendAll(controllable.get());
        for (double v : {1.0, 2.0, 3.0})
            changed->getValue()->setFloat(v);
        EXPECT_EQ(0, changedListener.calls);
    }

    EXPECT_EQ(1, changedListener.calls);
    EXPECT_EQ(0, untouchedListener.calls);
    EXPECT_EQ(strategyBefore, changed->getUpdateStrategy());
    changed->removeChangeListener(&changedListener, true);
    untouched->removeChangeListener(&untouchedListener, true);
}

// Suspending twice must still restore the strategy the parameter had before, not the suspended
// one, and the suspender must hold no reference after its scope.
TEST_F(Notification, SuspendingAParameterTwiceRestoresItOnResume)
{
    const int livingBefore = AbstractParameter::getNumInstances();
    {
        auto p = makeFloat("twice");
        CountingListener listener;
        p->addChangeListener(&listener, true);
        auto* strategyBefore = p->getUpdateStrategy();
        {
            ParameterSuspender suspender;
            suspender.suspend(p);
            suspender.suspend(p);
            p->getValue()->setFloat(1.0);
            EXPECT_EQ(0, listener.calls);
        }
        EXPECT_EQ(1, listener.calls) << "announced once at the end";
        EXPECT_EQ(strategyBefore, p->getUpdateStrategy());
        p->getValue()->setFloat(2.0);
        EXPECT_EQ(2, listener.calls) << "not silent after the suspension";
        p->removeChangeListener(&listener, true);
    }
    // Pumps messages so anything posted to the message thread has run before the instances are
    // counted.
    ryvtest::pumpFor(30);
    EXPECT_EQ(livingBefore, AbstractParameter::getNumInstances()) << "nothing keeps the parameter alive";
}

TEST_F(Notification, IgnoreAndTimerStrategies)
{
    auto p = makeFloat("gain");
    CountingListener sync, async;
    p->addChangeListener(&sync, true);
    p->addChangeListener(&async, false);

    // The ignore strategy silences both lists, whether the change comes from the message thread or
    // another one.
    p->setUpdateStrategy(new IgnoreUpdatesStrategy(p.get()));
    p->getValue()->setFloat(1.0);
    runOnOtherThread([&] { p->getValue()->setFloat(2.0); });
    ryvtest::pumpFor(50);
    EXPECT_EQ(0, sync.calls);
    EXPECT_EQ(0, async.calls);

    // A 100 ms timer over 520 ms gives about five ticks with no change at all; switching back to
    // inform-on-change stops the ticks before counting.
    p->setUpdateStrategy(new TimerUpdateStrategy(p.get(), 100));
    ryvtest::pumpFor(520);
    p->setUpdateStrategy(new InformOnChangeStrategy(p.get()));
    // About ten ticks a second without any change; timers on a loaded machine may slip.
    EXPECT_GE(async.calls, 3);
    EXPECT_LE(async.calls, 6);
    // Each tick reaches both lists, so their counts agree.
    EXPECT_EQ(sync.calls.load(), async.calls.load());
    p->removeChangeListener(&sync, true);
    p->removeChangeListener(&async, false);
}

// The list is used directly: a null listener is not added, and repeated sends before the message
// thread runs deliver a single call.
TEST_F(Notification, PostedDispatchCoalescesUntilHandled)
{
    auto p = makeFloat("gain");
    CountingListener listener;
    ParameterChangeListenerList list(p.get());
    list.addChangeListener(&listener);
    list.addChangeListener(nullptr);
    EXPECT_EQ(1, list.size());

    runOnOtherThread(
        [&]
        {
            list.sendAsynchronousChangeMessage();
            list.sendAsynchronousChangeMessage(); // one pending message is enough
        });
    EXPECT_EQ(0, listener.calls);
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return listener.calls == 1; }, 1000));
    ryvtest::pumpFor(30);
    EXPECT_EQ(1, listener.calls);
    EXPECT_TRUE(listener.onMessageThread);

    runOnOtherThread([&] { list.sendAsynchronousChangeMessage(); });
    // Delivers the pending message on the calling thread, so the count rises before any pumping.
    list.dispatchPendingMessages();
    EXPECT_EQ(2, listener.calls);
    list.removeAllChangeListeners();
    ryvtest::pumpFor(30);
    EXPECT_EQ(2, listener.calls);
}

// Timers are counted per use: the fixture's start plus one more init needs two stops before the
// type loses its timer.
TEST_F(Notification, TimerUseCountKeepsTimersWhileAnyUserRemains)
{
    auto* type = dynamic_cast<ParameterTypeImpl*>(ParameterType::INT.get());
    EXPECT_TRUE(type->hasTimer());
    ParameterType::initTimersForAllTypes();
    ParameterType::stopTimersForAllTypes();
    EXPECT_TRUE(type->hasTimer());
    ParameterType::stopTimersForAllTypes();
    EXPECT_FALSE(type->hasTimer());
    const int failuresBefore = getPreconditionFailureCount();
    // Creating without a timer counts one precondition failure, yet still returns a parameter.
    ParameterDefPtr early = type->createParameter("early"); // created all the same
    EXPECT_EQ(failuresBefore + 1, getPreconditionFailureCount());
    EXPECT_NE(nullptr, early);
    early = nullptr;
    // Restores the timers for the tests that follow.
    ParameterType::initTimersForAllTypes();
}

TEST_F(Notification, ClearedQueueIsDrainedAsNulls)
{
    auto p = makeFloat("gain");
    CountingListener listener;
    p->addChangeListener(&listener, false);
    runOnOtherThread([&] { p->getValue()->setFloat(3.0); });
    // Clearing keeps the entry count at 1, but the message thread drains the entry without
    // reaching the listener.
    ParameterType::FLOAT->clearAsyncInformQueue();
    EXPECT_EQ(1, queueOf(ParameterType::FLOAT.get()).getNumReady());
    ASSERT_TRUE(
        ryvtest::pumpUntil([&] { return queueOf(ParameterType::FLOAT.get()).getNumReady() == 0; }, 1000));
    EXPECT_EQ(0, listener.calls);
    p->removeChangeListener(&listener, false);
}
} // namespace
} // namespace ctrltest

namespace ctrltest
{
namespace
{
class ThreadChecks : public ParameterTest
{
};

TEST_F(ThreadChecks, MisuseIsReportedAndTheOperationContinues)
{
    ParameterDefPtr made;
    std::string printed;
    runOnOtherThread(
        [&]
        {
            // Marks the worker as the audio thread, so creating a parameter there prints one
            // message per constructor reached, while still returning a parameter.
            MultiThreadingContext::audioThreadId = juce::Thread::getCurrentThreadId();
            testing::internal::CaptureStdout();
            made = ParameterType::FLOAT->createParameter("onAudioThread");
            printed = testing::internal::GetCapturedStdout();
            // Reset so later code on any thread is not taken for the audio thread.
            MultiThreadingContext::audioThreadId = nullptr;
        });
    ASSERT_NE(nullptr, made);
    EXPECT_NE(std::string::npos,
              printed.find("AbstractParameter::AbstractParameter was called by the audio-thread!\n"));
    EXPECT_NE(
        std::string::npos,
        printed.find("AbstractParameterValue::AbstractParameterValue was called by the audio-thread!\n"));
    EXPECT_NE(
        std::string::npos,
        printed.find("ParameterValueListImpl::ParameterValueListImpl() was called by the audio-thread!\n"));

    CountingListener listener;
    made->addChangeListener(&listener, false);
    testing::internal::CaptureStdout();
    ParameterType::FLOAT->asyncInform(made.get()); // misuse: queued all the same
    EXPECT_EQ(std::string("asyncInform was called by the message-thread!\n"),
              testing::internal::GetCapturedStdout());
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return listener.calls == 1; }, 1000));

    // With the unit-test flag set the same call prints nothing but still queues, so the listener
    // reaches two calls.
    MultiThreadingContext::isUnitTest = true;
    testing::internal::CaptureStdout();
    ParameterType::FLOAT->asyncInform(made.get());
    EXPECT_EQ(std::string(), testing::internal::GetCapturedStdout());
    MultiThreadingContext::isUnitTest = false;
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return listener.calls == 2; }, 1000));
    made->removeChangeListener(&listener, false);
}
} // namespace
} // namespace ctrltest
