#include "ControllableLib/core/AbstractControllable.h"

#include "ControllableLib/core/Precondition.h"
#include <juce_events/juce_events.h>

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

AbstractControllable::~AbstractControllable()
{
    // Parameters go while the message thread is held, so that no queued
    // notification is drained for a parameter in the middle of its destruction.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        const juce::MessageManagerLock lock;
        m_parameters.clear();
    }
    else
    {
        m_parameters.clear();
    }
}

Parameter* AbstractControllable::getParameter(const juce::String& name)
{
    for (auto* parameter : getParameters())
        if (parameter != nullptr && parameter->getName() == name)
            return parameter;
    return nullptr;
}

juce::String AbstractControllable::getDebugInfo()
{
    auto& parameters = getParameters();
    juce::String text;
    text << "controllable defines " << parameters.size() << " parameters:\n";
    for (auto* parameter : parameters)
    {
        auto* value = parameter->getValue(); // null for a delegating parameter without target
        text << parameter->getName() << "=" << (value != nullptr ? value->getString() : juce::String())
             << "\n";
    }
    return text;
}

ParameterDef* BasicControllable::addParameter(ParameterDef* parameter, bool isTransient)
{
    KXO_PRECONDITION(parameter != nullptr);
    if (parameter == nullptr)
        return nullptr;
    parameter->setTransient(isTransient);
    m_parameters.add(parameter);
    return parameter;
}

void ReferencingControllable::addParameter(Parameter* parameter)
{
    KXO_PRECONDITION(parameter != nullptr);
    if (parameter != nullptr)
        m_parameters.add(parameter);
}
} // namespace kxoControllableLib
