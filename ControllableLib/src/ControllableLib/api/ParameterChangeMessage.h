#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"
#include <juce_events/juce_events.h>

namespace kxoControllableAPI
{
/** A posted message that announces one changed parameter to a listener list. */
class ParameterChangeMessage : public juce::Message
{
public:
    explicit ParameterChangeMessage(Parameter* parameter) : m_pParameter(parameter) {}

    Parameter* getParameter() const { return m_pParameter; }

private:
    Parameter* m_pParameter; // the list that receives the message belongs to it
};
} // namespace kxoControllableAPI
