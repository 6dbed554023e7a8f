#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"

namespace kxoControllableAPI
{
/** Connects a parameter to one parameter index of a host (juce::AudioProcessor).
    The setters run on the host's thread. */
class AutomationHandle : public virtual juce::ReferenceCountedObject
{
public:
    virtual ~AutomationHandle() = default;

    virtual void beginParameterChangeGesture() = 0;
    virtual void endParameterChangeGesture() = 0;
    virtual void setValueNotifyingHost(const double& value) = 0;
    virtual void setValueNotifyingHost(const int& value) = 0;
    virtual void setValueNotifyingHost(bool value) = 0;
    virtual float getNormalizedValue() = 0;
    virtual void setNormalizedValue(const float& normalizedValue) = 0;
    virtual Parameter* getParameter() = 0;
    virtual juce::String getDisplayName() = 0;
};
} // namespace kxoControllableAPI
