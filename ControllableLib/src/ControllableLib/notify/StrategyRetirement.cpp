#include "ControllableLib/notify/StrategyRetirement.h"

namespace kxoControllableLib
{
using kxoControllableAPI::ChangeListenerStrategy;

std::atomic<int> StrategyRetirement::s_iAnnouncements{0};

namespace
{
juce::CriticalSection& waitingLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::Array<ChangeListenerStrategy*>& waiting()
{
    static juce::Array<ChangeListenerStrategy*> strategies;
    return strategies;
}

std::atomic<int> numWaiting{0};

void release(const juce::Array<ChangeListenerStrategy*>& strategies)
{
    // A postponing strategy announces a late change here, so no list lock may be held.
    for (auto* strategy : strategies)
        strategy->decReferenceCount();
}
} // namespace

void StrategyRetirement::retire(ChangeListenerStrategy* strategy)
{
    if (strategy == nullptr)
        return;
    {
        const juce::ScopedLock sl(waitingLock());
        waiting().add(strategy);
        numWaiting = waiting().size();
    }
    releaseRetired();
}

void StrategyRetirement::releaseRetired()
{
    if (numWaiting.load() == 0 || s_iAnnouncements.load(std::memory_order_seq_cst) != 0)
        return;
    juce::Array<ChangeListenerStrategy*> released;
    {
        const juce::ScopedLock sl(waitingLock());
        // Checked again under the lock: only strategies retired before this check may go.
        if (s_iAnnouncements.load(std::memory_order_seq_cst) != 0)
            return;
        released.swapWith(waiting());
        numWaiting = 0;
    }
    release(released);
}

int StrategyRetirement::getNumWaiting()
{
    return numWaiting.load();
}
} // namespace kxoControllableLib
