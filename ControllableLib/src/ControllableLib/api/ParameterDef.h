#pragma once
#include "ControllableLib/api/Parameter.h"

namespace kxoControllableAPI
{
/** The interface through which the owner of a parameter defines it. */
class ParameterDef : public Parameter
{
public:
    virtual void setDescription(juce::String description) = 0;
    virtual void setLongDescription(juce::String longDescription) = 0;
    virtual void setConverter(ValueConverter* converter) = 0;
    virtual void setModifier(ValueModifier* modifier) = 0;
    virtual void setTransient(bool isTransient) = 0;
};
} // namespace kxoControllableAPI
