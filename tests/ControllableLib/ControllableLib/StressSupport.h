#pragma once
// Helpers of the bounded stress tests that hammer one interleaving of threads for a short while.
// Each race runs for kRaceDuration: long enough to hit a window of a few instructions many times
// (also under ThreadSanitizer, which slows the threads down), short enough for every test run.
#include <atomic>
#include <chrono>
#include <thread>

#include "MessageLoop.h"

namespace stresstest
{
constexpr auto kRaceDuration = std::chrono::milliseconds(1500);

/** Busy-waits, to widen a window that another thread is meant to hit. */
inline void spinFor(std::chrono::microseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

/** Calls @p step again and again until @p duration has passed. */
template <typename Step>
void runFor(std::chrono::milliseconds duration, Step&& step)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        step();
}

/** Rounds in which a number of worker threads start an action at the same moment:
    the coordinating thread releases a round and waits until every worker arrived. */
class LockStep
{
public:
    explicit LockStep(int parties) : m_iParties(parties) {}

    /** Worker: waits for the round after @p seen; false once finished. */
    bool next(long& seen)
    {
        for (;;)
        {
            const long round = m_lRound.load();
            if (round > seen)
            {
                seen = round;
                return true;
            }
            if (m_bFinished.load())
                return false;
            std::this_thread::yield();
        }
    }
    /** Worker: done with this round. */
    void arrive() { ++m_iArrived; }

    /** Coordinator: starts a round and waits for every worker. */
    void release()
    {
        m_iArrived = 0;
        ++m_lRound;
        while (m_iArrived.load() < m_iParties)
            std::this_thread::yield();
    }
    void finish() { m_bFinished = true; }

private:
    const int m_iParties;
    std::atomic<long> m_lRound{0};
    std::atomic<int> m_iArrived{0};
    std::atomic<bool> m_bFinished{false};
};
} // namespace stresstest
