#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"
#include "ControllableLib/api/ParameterValueRole.h"

namespace kxoControllableAPI
{
/** One value of a parameter (its current value, default, minimum, maximum, a
    choice or a list entry). Readable and writable in all four types; other
    types go through the parameter's converter. Setters return 0 or the error
    code of the converter, modifier or value provider.

    Setting a float, int or bool value is real-time safe: no allocation and no
    posted message; it may take the parameter's synchronous listener lock and
    its type's queue lock briefly. One thread writes a value at a time. */
class ParameterValue : public virtual juce::ReferenceCountedObject
{
public:
    virtual ~ParameterValue() = default;

    virtual bool isUndefined() const = 0;
    virtual juce::String getString() = 0;
    virtual double getFloat() = 0;
    virtual int getInt() = 0;
    virtual bool getBool() = 0;
    /** Index of the first equal choice, or -1. */
    virtual int getChoiceIndex() const = 0;
    virtual void updateChoiceIndex() = 0;
    virtual int setUndefined() = 0;
    virtual int setString(const juce::String& value) = 0;
    virtual int setFloat(const double& value) = 0;
    virtual int setInt(const int& value) = 0;
    virtual int setBool(const bool& value) = 0;
    virtual int copyFrom(ParameterValue* other) = 0;
    /** Makes the parameter use @p other in place of this value. */
    virtual int replaceWith(ParameterValue* other) = 0;
    virtual Parameter* getParameter() const = 0;
    virtual ParameterValueRole getRole() const = 0;
    virtual ValueConverter* getConverter() const = 0;
};
} // namespace kxoControllableAPI
