#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"

namespace kxoControllableAPI
{
/** An object that exposes a list of named, typed parameters.
    Lookups are message-thread operations; the returned pointers stay valid while
    the controllable lists the parameter. */
class Controllable : public virtual juce::ReferenceCountedObject
{
public:
    virtual ~Controllable() = default;

    virtual juce::ReferenceCountedArray<Parameter>& getParameters() = 0;
    /** The first parameter whose name equals @p name (case-sensitive), or null. */
    virtual Parameter* getParameter(const juce::String& name) = 0;
    /** "controllable defines N parameters:\n" followed by one "name=value\n" line per parameter. */
    virtual juce::String getDebugInfo() = 0;
};
} // namespace kxoControllableAPI
