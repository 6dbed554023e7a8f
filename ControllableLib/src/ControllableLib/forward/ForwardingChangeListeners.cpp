/*
 * Implements listeners that re-announce a source parameter's changes on a destination. The base
 * listener registers with the source on construction and keeps a reference to it until detach. The
 * destination is held as a raw pointer and gets informChangeListeners, optionally after its value
 * and list entries refresh their choice indices. The dynamic variant first makes its delegating
 * parameter resolve its target again.
 */
#include "ControllableLib/forward/ForwardingChangeListeners.h"

#include "ControllableLib/forward/DelegatingParameters.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

ForwardingChangeListener::ForwardingChangeListener(Parameter* source, Parameter* destination,
                                                   bool updateChoices)
    : m_source(source), m_pDestination(destination), m_bUpdateChoices(updateChoices)
{
    // A null source leaves the listener unregistered, and detach then does nothing.
    if (m_source != nullptr)
        m_source->addChangeListener(this, false);
}

ForwardingChangeListener::~ForwardingChangeListener()
{
    // Owners call detach first; this only covers an owner that forgot.
    detach();
}

void ForwardingChangeListener::detach()
{
    if (m_source != nullptr)
        m_source->removeChangeListener(this, false);
    // Clearing the source makes any later detach, such as the destructor's, do nothing.
    m_source = nullptr;
}

void ForwardingChangeListener::changeListenerCallback(ParameterPtr)
{
    if (m_pDestination == nullptr)
        return;
    // Choice indices are refreshed before announcing, so listeners read indices that match the
    // current choices.
    if (m_bUpdateChoices)
    {
        if (auto* value = m_pDestination->getValue())
            value->updateChoiceIndex();
        if (auto* list = m_pDestination->getValueList())
            for (auto* entry : list->asArray())
                entry->updateChoiceIndex();
    }
    m_pDestination->informChangeListeners(false, false);
}

DynamicForwardingChangeListener::DynamicForwardingChangeListener(Parameter* trigger,
                                                                 DynamicDelegatingParameter* parameter)
    : ForwardingChangeListener(trigger, parameter, false), m_pParameter(parameter)
{
}

void DynamicForwardingChangeListener::changeListenerCallback(ParameterPtr changedParameter)
{
    // The lookup must come before the announcement, or listeners would read the values of the
    // previous target.
    if (m_pParameter != nullptr)
        m_pParameter->getTarget();
    ForwardingChangeListener::changeListenerCallback(changedParameter);
}
} // namespace kxoControllableLib
