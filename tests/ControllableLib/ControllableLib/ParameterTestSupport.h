#pragma once
// Shared fixture and listeners of the parameter framework tests.
#include "ControllableLib/ControllableLib.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "MessageLoop.h"

namespace ctrltest
{
using namespace kxoControllableAPI;
using namespace kxoControllableLib;

/** Starts the type timers for each test, as the application does at start-up. */
class ParameterTest : public ::testing::Test
{
protected:
    void SetUp() override { ParameterType::initTimersForAllTypes(); }
    void TearDown() override
    {
        ryvtest::pumpFor(30); // let queued notifications of this test drain
        ParameterType::stopTimersForAllTypes();
    }

    static juce::ReferenceCountedObjectPtr<ParameterDef>
    makeFloat(const juce::String& name, ParameterType* type = ParameterType::FLOAT.get())
    {
        return type->createParameter(name);
    }
};

/** Counts callbacks and records the thread and parameter of the last one. */
class CountingListener : public ParameterChangeListener
{
public:
    void changeListenerCallback(ParameterPtr changedParameter) override
    {
        lastParameter = changedParameter.get();
        lastThread = std::this_thread::get_id();
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        ++calls;
    }

    std::atomic<int> calls{0};
    std::atomic<bool> onMessageThread{false};
    std::thread::id lastThread;
    Parameter* lastParameter = nullptr;
};

/** Runs @p work on a new thread and waits for it. */
template <typename Work>
void runOnOtherThread(Work&& work)
{
    std::thread worker(std::forward<Work>(work));
    worker.join();
}
} // namespace ctrltest
