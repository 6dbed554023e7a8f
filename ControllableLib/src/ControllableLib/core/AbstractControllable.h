#pragma once
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableLib
{
/** Holds the parameter array and implements lookup and the debug listing.
    Destruction releases the parameters under the message-manager lock, so that
    no queued notification of the type timers runs while they go. */
class AbstractControllable : public kxoControllableAPI::Controllable
{
public:
    AbstractControllable() = default;
    ~AbstractControllable() override;

    kxoControllableAPI::Parameter* getParameter(const juce::String& name) override;
    juce::String getDebugInfo() override;

protected:
    juce::ReferenceCountedArray<kxoControllableAPI::Parameter> m_parameters;

    JUCE_DECLARE_NON_COPYABLE(AbstractControllable)
};

/** The controllable of an object that defines its own parameters. */
class BasicControllable : public AbstractControllable
{
public:
    juce::ReferenceCountedArray<kxoControllableAPI::Parameter>& getParameters() override
    {
        return m_parameters;
    }

    /** Marks @p parameter transient as told, appends it and returns it. */
    kxoControllableAPI::ParameterDef* addParameter(kxoControllableAPI::ParameterDef* parameter,
                                                   bool isTransient);
};

/** Gathers parameters that other objects define. */
class ReferencingControllable : public AbstractControllable
{
public:
    juce::ReferenceCountedArray<kxoControllableAPI::Parameter>& getParameters() override
    {
        return m_parameters;
    }

    void addParameter(kxoControllableAPI::Parameter* parameter);
};
} // namespace kxoControllableLib
