/*
 * Implements a listener set, sorted by address, that is guarded by one lock, and whose dispatch
 * releases that lock around each callback. A dispatch links a Dispatch record on its own stack
 * into m_pDispatches and walks the listeners downward with nextBelow, so listeners added or
 * removed during a callback are found by identity. A removal loops, with the lock released, until
 * no other thread's record names the listener. Posted notifications start in sendChangeMessage,
 * which sets m_bMessagePending, and end in handleMessage or dispatchPendingMessages; both of these
 * reach sendSynchronousChangeMessage, which clears the flag.
 */
#include "ControllableLib/notify/ChangeListenerList.h"

#include "ControllableLib/api/ParameterChangeMessage.h"
#include "ControllableLib/core/Precondition.h"

#include <functional>

namespace kxoControllableLib
{
using kxoControllableAPI::Parameter;
using kxoControllableAPI::ParameterChangeListener;

bool ChangeListenerList::addChangeListener(ParameterChangeListener* listener)
{
    if (listener == nullptr)
        return false;
    const juce::ScopedLock sl(m_lock);
    // The check and the add happen under one lock, so when two threads add the same listener, one
    // gets true and the other false.
    if (m_listeners.contains(listener))
        return false;
    m_listeners.add(listener);
    return true;
}

bool ChangeListenerList::removeChangeListener(ParameterChangeListener* listener)
{
    const juce::ScopedLock sl(m_lock);
    const bool wasListening = m_listeners.contains(listener);
    m_listeners.removeValue(listener);
    // Null is never stored, so nothing can be calling it; passing null on would mean waiting for
    // callbacks to any listener.
    if (listener != nullptr)
        waitUntilNotCalledElsewhere(listener);
    return wasListening;
}

void ChangeListenerList::removeAllChangeListeners()
{
    const juce::ScopedLock sl(m_lock);
    m_listeners.clear();
    // Null asks for callbacks to any listener on other threads to finish.
    waitUntilNotCalledElsewhere(nullptr);
}

bool ChangeListenerList::contains(ParameterChangeListener* listener) const
{
    const juce::ScopedLock sl(m_lock);
    return m_listeners.contains(listener);
}

int ChangeListenerList::size() const
{
    const juce::ScopedLock sl(m_lock);
    return m_listeners.size();
}

ParameterChangeListener* ChangeListenerList::nextBelow(ParameterChangeListener* called) const
{
    // The set is sorted by address; find the first entry not below the one called.
    const std::less<ParameterChangeListener*> below;
    int lo = 0, hi = m_listeners.size();
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (below(m_listeners.getUnchecked(mid), called))
            lo = mid + 1;
        else
            hi = mid;
    }
    // Example with the set {A<B<C}: for called == C the search stops at index 2 and B is returned.
    // If C was removed meanwhile, the set is {A,B}, lo is 2 again and B is still returned. When
    // called is the lowest entry, lo is 0 and null ends the dispatch.
    return lo > 0 ? m_listeners.getUnchecked(lo - 1) : nullptr;
}

bool ChangeListenerList::isCalledElsewhere(ParameterChangeListener* listener) const
{
    const auto self = juce::Thread::getCurrentThreadId();
    for (auto* dispatch = m_pDispatches; dispatch != nullptr; dispatch = dispatch->next)
        if (dispatch->thread != self && dispatch->inCallback != nullptr &&
            (listener == nullptr || dispatch->inCallback == listener))
            return true;
    return false;
}

bool ChangeListenerList::isInCallbackHere() const
{
    const auto self = juce::Thread::getCurrentThreadId();
    for (auto* dispatch = m_pDispatches; dispatch != nullptr; dispatch = dispatch->next)
        if (dispatch->thread == self && dispatch->inCallback != nullptr)
            return true;
    return false;
}

void ChangeListenerList::waitUntilNotCalledElsewhere(ParameterChangeListener* listener)
{
    // From inside a callback of this list, waiting for another thread's callback could wait for
    // ever: that thread may be removing a listener that this thread is calling.
    if (isInCallbackHere())
        return;
    // Callbacks are short; the dispatching thread needs the lock to finish, so wait without it.
    while (isCalledElsewhere(listener))
    {
        const juce::ScopedUnlock unlock(m_lock);
        juce::Thread::yield();
    }
}

void ChangeListenerList::sendSynchronousChangeMessage(Parameter* parameter)
{
    // Declared before the lock, so released after it: the last reference may go only once the
    // list (which the parameter owns) is no longer touched.
    kxoControllableAPI::ParameterPtr keepAlive;
    const juce::ScopedLock sl(m_lock);
    // The flag is cleared first, even when nobody listens, so that sendChangeMessage can post
    // again.
    m_bMessagePending = false;
    if (m_listeners.isEmpty())
        return;
    keepAlive = parameter;
    Dispatch dispatch{juce::Thread::getCurrentThreadId(), nullptr, m_pDispatches};
    m_pDispatches = &dispatch;
    // Each step looks up the next listener under the lock, so a listener removed during a callback
    // is not reached.
    for (auto* listener = m_listeners.getLast(); listener != nullptr; listener = nextBelow(listener))
    {
        dispatch.inCallback = listener;
        {
            // While the lock is released, a removal on another thread sees dispatch.inCallback and
            // waits for this callback to return.
            const juce::ScopedUnlock unlock(m_lock);
            listener->changeListenerCallback(keepAlive);
        }
        // The field is reset between callbacks, so waiting removers stop matching this dispatch.
        dispatch.inCallback = nullptr;
    }
    // The record is found by search, not popped from the head, because other dispatches may have
    // linked records in front of it while the lock was released.
    for (auto** link = &m_pDispatches; *link != nullptr; link = &(*link)->next)
        if (*link == &dispatch)
        {
            *link = dispatch.next;
            break;
        }
}

void ChangeListenerList::sendChangeMessage(Parameter* parameter)
{
    const juce::ScopedLock sl(m_lock);
    if (m_bMessagePending || m_listeners.size() == 0)
        return;
    // Kept so that dispatchPendingMessages can deliver the notification before the posted message
    // arrives.
    m_pPendingParameter = parameter;
    postMessage(new kxoControllableAPI::ParameterChangeMessage(parameter));
    m_bMessagePending = true;
}

void ChangeListenerList::dispatchPendingMessages()
{
    Parameter* pending = nullptr;
    {
        const juce::ScopedLock sl(m_lock);
        if (!m_bMessagePending)
            return;
        // The parameter is copied under the lock, and the dispatch then runs with the lock
        // released.
        pending = m_pPendingParameter;
    }
    sendSynchronousChangeMessage(pending);
}

void ChangeListenerList::handleMessage(const juce::Message& message)
{
    auto* changeMessage = dynamic_cast<const kxoControllableAPI::ParameterChangeMessage*>(&message);
    // The check is also kept when preconditions are not enforced.
    KXO_PRECONDITION(changeMessage != nullptr);
    if (changeMessage != nullptr)
        sendSynchronousChangeMessage(changeMessage->getParameter());
}

void ParameterChangeListenerList::sendSynchronousChangeMessage()
{
    ChangeListenerList::sendSynchronousChangeMessage(m_pParameter);
}

void ParameterChangeListenerList::sendAsynchronousChangeMessage()
{
    // On the message thread the listeners are called at once instead of through a posted message.
    if (juce::MessageManager::existsAndIsCurrentThread())
        ChangeListenerList::sendSynchronousChangeMessage(m_pParameter);
    else
        sendChangeMessage(m_pParameter);
}
} // namespace kxoControllableLib
