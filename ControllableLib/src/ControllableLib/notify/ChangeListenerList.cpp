#include "ControllableLib/notify/ChangeListenerList.h"

#include "ControllableLib/api/ParameterChangeMessage.h"
#include "ControllableLib/core/Precondition.h"

namespace kxoControllableLib
{
using kxoControllableAPI::Parameter;
using kxoControllableAPI::ParameterChangeListener;

void ChangeListenerList::addChangeListener(ParameterChangeListener* listener)
{
    if (listener == nullptr)
        return;
    const juce::ScopedLock sl(m_lock);
    m_listeners.add(listener);
}

void ChangeListenerList::removeChangeListener(ParameterChangeListener* listener)
{
    const juce::ScopedLock sl(m_lock);
    m_listeners.removeValue(listener);
}

void ChangeListenerList::removeAllChangeListeners()
{
    const juce::ScopedLock sl(m_lock);
    m_listeners.clear();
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

void ChangeListenerList::sendSynchronousChangeMessage(Parameter* parameter)
{
    const juce::ScopedLock sl(m_lock);
    m_bMessagePending = false;
    for (int i = m_listeners.size() - 1; i >= 0; --i)
    {
        auto* listener = m_listeners.getUnchecked(i);
        {
            const juce::ScopedUnlock unlock(m_lock);
            listener->changeListenerCallback(kxoControllableAPI::ParameterPtr(parameter));
        }
        // Listeners may have removed themselves or others meanwhile.
        i = juce::jmin(i, m_listeners.size());
    }
}

void ChangeListenerList::sendChangeMessage(Parameter* parameter)
{
    const juce::ScopedLock sl(m_lock);
    if (m_bMessagePending || m_listeners.size() == 0)
        return;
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
        pending = m_pPendingParameter;
    }
    sendSynchronousChangeMessage(pending);
}

void ChangeListenerList::handleMessage(const juce::Message& message)
{
    auto* changeMessage = dynamic_cast<const kxoControllableAPI::ParameterChangeMessage*>(&message);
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
    if (juce::MessageManager::existsAndIsCurrentThread())
        ChangeListenerList::sendSynchronousChangeMessage(m_pParameter);
    else
        sendChangeMessage(m_pParameter);
}
} // namespace kxoControllableLib
