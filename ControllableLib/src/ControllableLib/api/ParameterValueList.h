#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"
#include "ControllableLib/api/ParameterValueRole.h"

namespace kxoControllableAPI
{
/** An ordered list of values of one role (choices or the value list of a
    multi-value parameter). Built and changed outside the audio thread. */
class ParameterValueList : public virtual juce::ReferenceCountedObject
{
public:
    virtual ~ParameterValueList() = default;

    virtual Parameter* getParameter() const = 0;
    virtual ParameterValueRole getRole() const = 0;
    virtual int getSize() const = 0;
    /** The entry at @p index, or null when out of range. */
    virtual ParameterValuePtr getValue(int index) = 0;
    /** Copies @p value into entry @p index; 1 when the index is not below the size. */
    virtual int setValue(int index, ParameterValue* value) = 0;
    /** Appends a copy of the parameter's default value. */
    virtual ParameterValue* addValue() = 0;
    /** Appends a copy of @p value. */
    virtual ParameterValue* addValue(ParameterValue* value) = 0;
    virtual int addFloat(double value) = 0;
    virtual int addString(juce::String value) = 0;
    virtual int addInt(int value) = 0;
    virtual int addBool(bool value) = 0;
    virtual int removeValue(int index) = 0;
    virtual int removeValue(ParameterValue* value) = 0;
    virtual void removeAllValues() = 0;
    virtual const juce::ReferenceCountedArray<ParameterValue>& asArray() const = 0;
    virtual int replaceWith(ParameterValueList* other) = 0;
    virtual int copyFrom(ParameterValueList* other) = 0;
};
} // namespace kxoControllableAPI
