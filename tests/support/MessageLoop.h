#pragma once
// Pumps JUCE's message loop on the calling (message) thread until a condition
// holds or a time-out passes. Keeps message-thread tests fast: they wait only
// as long as the event they expect actually takes.
#include <chrono>
#include <functional>
#include <thread>

#include <juce_events/juce_events.h>

namespace ryvtest
{
/** Runs queued messages and timers until @p done returns true or @p timeoutMs
    passes. Returns the last value of @p done. Message thread only. */
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 2000)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        mm->runDispatchLoopUntil(5);
    }
    return true;
}

/** Runs the message loop for @p ms milliseconds. Message thread only. */
inline void pumpFor(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}
} // namespace ryvtest
