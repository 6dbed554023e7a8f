#pragma once
#include "ControllableLib/api/ParameterChangeListener.h"
#include <juce_events/juce_events.h>

namespace kxoControllableLib
{
/** A set of parameter change listeners with its own lock. The lock is released
    while each listener runs, so a listener may add or remove listeners (itself
    included) during its callback. Listeners are called from the highest index
    down. Adding, removing and synchronous dispatch work from any thread. */
class ChangeListenerList : public juce::MessageListener
{
public:
    ChangeListenerList() = default;
    ~ChangeListenerList() override = default;

    /** Ignores null; a listener is never held twice. */
    void addChangeListener(kxoControllableAPI::ParameterChangeListener* listener);
    void removeChangeListener(kxoControllableAPI::ParameterChangeListener* listener);
    void removeAllChangeListeners();
    bool contains(kxoControllableAPI::ParameterChangeListener* listener) const;
    int size() const;

    /** Calls every listener with @p parameter on the calling thread. Real-time
        safe as far as the listeners are. */
    void sendSynchronousChangeMessage(kxoControllableAPI::Parameter* parameter);
    /** Posts one message that later dispatches @p parameter on the message
        thread; does nothing while one is pending or when nobody listens. */
    void sendChangeMessage(kxoControllableAPI::Parameter* parameter);
    /** Dispatches a pending posted notification at once. */
    void dispatchPendingMessages();

    void handleMessage(const juce::Message& message) override;

protected:
    juce::SortedSet<kxoControllableAPI::ParameterChangeListener*> m_listeners;
    juce::CriticalSection m_lock;
    kxoControllableAPI::Parameter* m_pPendingParameter = nullptr;
    bool m_bMessagePending = false;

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
