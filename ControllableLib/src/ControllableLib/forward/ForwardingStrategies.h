#pragma once
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableLib
{
/** Action codes of decideActionFor. */
enum ForwardingAction
{
    FORWARD_TO_FIRST = 2, ///< expose the first candidate's parameter
    FORWARD_TO_LAST = 3   ///< expose the last candidate's parameter
};

/** Decides which parameters of which controllables a dispatching controllable
    exposes, and wraps each in a decorator. Message thread. */
class ForwardingStrategy : public virtual juce::ReferenceCountedObject
{
public:
    virtual ~ForwardingStrategy() = default;

    /** Appends the exposed parameters of @p sources to @p out. */
    virtual void
    getParametersToForward(const juce::ReferenceCountedArray<kxoControllableAPI::Controllable>& sources,
                           juce::ReferenceCountedArray<kxoControllableAPI::Parameter>& out) = 0;
};

using ForwardingStrategyPtr = juce::ReferenceCountedObjectPtr<ForwardingStrategy>;

class DelegatingParameter;
class MultiTargetDelegatingParameter;

/** Exposes each distinct name once, with a decorator around the parameter of
    the controllable that decideActionFor selects. */
class AbstractForwardingStrategy : public ForwardingStrategy
{
public:
    void getParametersToForward(const juce::ReferenceCountedArray<kxoControllableAPI::Controllable>& sources,
                                juce::ReferenceCountedArray<kxoControllableAPI::Parameter>& out) override;
    virtual int decideActionFor(juce::String parameterName) = 0;
    virtual kxoControllableAPI::ControllablePtr
    findTargetFor(const juce::ReferenceCountedArray<kxoControllableAPI::Controllable>& candidates,
                  juce::String parameterName, juce::String exposedName);
    /** The name @p parameter is exposed under; here its own name. */
    virtual juce::String getNameFor(kxoControllableAPI::Parameter* parameter,
                                    kxoControllableAPI::Controllable* controllable);
    virtual DelegatingParameter* createDecorator(kxoControllableAPI::ParameterPtr parameter,
                                                 kxoControllableAPI::ControllablePtr controllable);
    virtual MultiTargetDelegatingParameter*
    createDecorator(kxoControllableAPI::ParameterPtr parameter,
                    const juce::ReferenceCountedArray<kxoControllableAPI::Controllable>& controllables);
};

/** The first controllable in priority order that defines a name wins. */
class ForwardToFirstStrategy : public AbstractForwardingStrategy
{
public:
    int decideActionFor(juce::String) override { return FORWARD_TO_FIRST; }
};

/** Names the controllables whose parameters are to be exposed, in priority order. */
class TargetProvider : public virtual juce::ReferenceCountedObject
{
public:
    virtual ~TargetProvider() = default;
    virtual juce::ReferenceCountedArray<kxoControllableAPI::Controllable> getTargets() = 0;
};
} // namespace kxoControllableLib
