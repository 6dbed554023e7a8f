/*
 * Builds the parameter set a dispatching controllable exposes. getParametersToForward first
 * collects each distinct exposed name once across the sources, in source order. For each name,
 * findTargetFor uses decideActionFor to pick which source holding that parameter wins, and
 * createDecorator wraps that source's parameter. getNameFor drives both duplicate detection and
 * the decorator's name, so a subclass that renames parameters changes both together.
 */
#include "ControllableLib/forward/ForwardingStrategies.h"

#include "ControllableLib/core/Precondition.h"
#include "ControllableLib/forward/DelegatingParameters.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

void AbstractForwardingStrategy::getParametersToForward(
    const juce::ReferenceCountedArray<Controllable>& sources, juce::ReferenceCountedArray<Parameter>& out)
{
    // These are parallel arrays: index i pairs a source parameter name with its exposed name. For
    // example, sources A{gain,pan} and B{gain,mix} yield gain, pan and mix, and B's gain is
    // skipped as a duplicate.
    juce::StringArray parameterNames, exposedNames;
    for (auto* source : sources)
        for (auto* parameter : source->getParameters())
        {
            const juce::String exposedName = getNameFor(parameter, source);
            if (exposedNames.contains(exposedName))
                continue;
            parameterNames.add(parameter->getName());
            exposedNames.add(exposedName);
        }

    for (int i = 0; i < parameterNames.size(); ++i)
    {
        // Candidates are matched by source parameter name, not exposed name, and kept in source
        // order, so FORWARD_TO_FIRST picks the earliest source that holds it.
        juce::ReferenceCountedArray<Controllable> candidates;
        for (auto* source : sources)
            if (source->getParameter(parameterNames[i]) != nullptr)
                candidates.add(source);
        ControllablePtr target = findTargetFor(candidates, parameterNames[i], exposedNames[i]);
        KXO_PRECONDITION(target != nullptr);
        if (target == nullptr)
            continue;
        out.add(createDecorator(ParameterPtr(target->getParameter(parameterNames[i])), target));
    }
}

ControllablePtr
AbstractForwardingStrategy::findTargetFor(const juce::ReferenceCountedArray<Controllable>& candidates,
                                          juce::String parameterName, juce::String)
{
    // Only the two known actions are handled. Any other code from decideActionFor yields null, and
    // the caller then skips that name.
    switch (decideActionFor(parameterName))
    {
    case FORWARD_TO_FIRST:
        return candidates.getFirst();
    case FORWARD_TO_LAST:
        return candidates.getLast();
    default:
        KXO_PRECONDITION(false && "unknown forwarding action");
        return nullptr;
    }
}

juce::String AbstractForwardingStrategy::getNameFor(Parameter* parameter, Controllable*)
{
    return parameter->getName();
}

DelegatingParameter* AbstractForwardingStrategy::createDecorator(ParameterPtr parameter,
                                                                 ControllablePtr controllable)
{
    return new DelegatingParameter(getNameFor(parameter.get(), controllable.get()), parameter.get());
}

MultiTargetDelegatingParameter*
AbstractForwardingStrategy::createDecorator(ParameterPtr parameter,
                                            const juce::ReferenceCountedArray<Controllable>& controllables)
{
    const juce::String name = getNameFor(parameter.get(), controllables.getFirst().get());
    juce::ReferenceCountedArray<Parameter> targets;
    for (auto* controllable : controllables)
    {
        auto* target = controllable->getParameter(parameter->getName());
        KXO_PRECONDITION(target != nullptr);
        if (target != nullptr)
            targets.add(target);
    }
    return new MultiTargetDelegatingParameter(name, targets);
}
} // namespace kxoControllableLib
