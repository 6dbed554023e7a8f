#pragma once
#include "ControllableLib/api/ParameterChangeListener.h"
#include <juce_events/juce_events.h>

namespace kxoControllableLib
{
/** A set of parameter change listeners with its own lock. The lock is released
    while each listener runs, so a listener may add or remove listeners (itself
    included) during its callback. Listeners are called from the highest index
    (the highest address) down; a dispatch finds the next listener by identity,
    so that changes of the set during a callback make nobody be called twice or
    skipped: a listener removed meanwhile is not called any more, one added
    meanwhile is called when it sorts below the one just called.

    Adding, removing and synchronous dispatch work from any thread. Removing a
    listener waits until a callback to it that runs on another thread has
    returned, so the caller may delete it right after. Removal from inside a
    callback of the same list does not wait (two threads doing so could wait
    for each other): a listener that removes itself there must not be deleted
    while another thread may still be calling it. */
class ChangeListenerList : public juce::MessageListener
{
public:
    ChangeListenerList() = default;
    ~ChangeListenerList() override = default;

    /** Ignores null; a listener is never held twice. True when it was added. */
    bool addChangeListener(kxoControllableAPI::ParameterChangeListener* listener);
    /** True when it was in the list. Returns once no other thread calls it. */
    bool removeChangeListener(kxoControllableAPI::ParameterChangeListener* listener);
    /** Returns once no other thread calls any listener of this list. */
    void removeAllChangeListeners();
    bool contains(kxoControllableAPI::ParameterChangeListener* listener) const;
    int size() const;

    /** Calls every listener with @p parameter on the calling thread, holding a
        counted reference to it throughout (a listener may drop the last other
        one). Real-time safe as far as the listeners are: nothing allocates. */
    void sendSynchronousChangeMessage(kxoControllableAPI::Parameter* parameter);
    /** Posts one message that later dispatches @p parameter on the message
        thread; does nothing while one is pending or when nobody listens. */
    void sendChangeMessage(kxoControllableAPI::Parameter* parameter);
    /** Dispatches a pending posted notification at once. */
    void dispatchPendingMessages();

    void handleMessage(const juce::Message& message) override;

protected:
    /** One dispatch in progress, on the stack of the dispatching thread and
        linked into the list while it runs (so that nothing is allocated). */
    struct Dispatch
    {
        juce::Thread::ThreadID thread;
        kxoControllableAPI::ParameterChangeListener* inCallback; // null between callbacks
        Dispatch* next;
    };

    /** The listener to call after @p called: the highest one below it. Lock held. */
    kxoControllableAPI::ParameterChangeListener*
    nextBelow(kxoControllableAPI::ParameterChangeListener* called) const;
    /** True while another thread's dispatch is inside a callback to @p listener
        (to any listener when null). Lock held. */
    bool isCalledElsewhere(kxoControllableAPI::ParameterChangeListener* listener) const;
    /** True while this thread is inside a callback of this list. Lock held. */
    bool isInCallbackHere() const;
    /** Waits, with the lock released, until isCalledElsewhere is false; at once
        when this thread is inside a callback of this list itself. Lock held. */
    void waitUntilNotCalledElsewhere(kxoControllableAPI::ParameterChangeListener* listener);

    juce::SortedSet<kxoControllableAPI::ParameterChangeListener*> m_listeners;
    juce::CriticalSection m_lock;
    kxoControllableAPI::Parameter* m_pPendingParameter = nullptr;
    bool m_bMessagePending = false;
    Dispatch* m_pDispatches = nullptr;

    JUCE_DECLARE_NON_COPYABLE(ChangeListenerList)
};

/** The listener list of one parameter. */
class ParameterChangeListenerList : public ChangeListenerList
{
public:
    explicit ParameterChangeListenerList(kxoControllableAPI::Parameter* parameter) : m_pParameter(parameter)
    {
    }

    void sendSynchronousChangeMessage();
    /** On the message thread a synchronous dispatch, elsewhere a posted message. */
    void sendAsynchronousChangeMessage();

private:
    kxoControllableAPI::Parameter* m_pParameter; // owns this list
};
} // namespace kxoControllableLib
