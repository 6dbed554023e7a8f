/*
 * Implements reads and writes of the typed value wrappers. Assigning a number writes through
 * setPrimitive. Assigning a raw value replaces the wrapped value in its parameter. Assigning
 * another wrapper installs a forwarding value that follows the other wrapper's value from then on.
 * List-entry wrappers read a missing entry as the type's zero value and drop writes to it.
 */
#include "ControllableLib/handle/ValueWrappers.h"

#include "ControllableLib/forward/ForwardingParameterValues.h"

namespace kxoControllableHandle
{
using namespace kxoControllableAPI;
using kxoControllableLib::ForwardingFloatParameterValue;
using kxoControllableLib::ForwardingIntParameterValue;

double FloatValueWrapper::getPrimitiveValue() const
{
    return m_value->getFloat();
}

FloatValueWrapper& FloatValueWrapper::operator=(double newValue)
{
    setPrimitive(newValue);
    return *this;
}

FloatValueWrapper& FloatValueWrapper::operator=(ParameterValue* newValue)
{
    replaceWrappedValue(newValue);
    return *this;
}

FloatValueWrapper& FloatValueWrapper::operator=(const FloatValueWrapper& other)
{
    // Self-assignment is skipped, because otherwise the forwarding value's target would be the
    // very value it replaces.
    if (&other != this)
        replaceWrappedValue(new ForwardingFloatParameterValue(getParameter(), other.getParameterValue()));
    return *this;
}

FloatValueWrapper& FloatValueWrapper::operator=(const IntValueWrapper& other)
{
    // With mixed types, the float value follows an int value and reads it through the target's
    // getFloat. No self check is needed, since the two wrappers are different objects.
    replaceWrappedValue(new ForwardingFloatParameterValue(getParameter(), other.getParameterValue()));
    return *this;
}

int IntValueWrapper::getPrimitiveValue() const
{
    return m_value->getInt();
}

IntValueWrapper& IntValueWrapper::operator=(int newValue)
{
    setPrimitive(newValue);
    return *this;
}

IntValueWrapper& IntValueWrapper::operator=(ParameterValue* newValue)
{
    replaceWrappedValue(newValue);
    return *this;
}

IntValueWrapper& IntValueWrapper::operator=(const IntValueWrapper& other)
{
    if (&other != this)
        replaceWrappedValue(new ForwardingIntParameterValue(getParameter(), other.getParameterValue()));
    return *this;
}

bool BoolValueWrapper::getPrimitiveValue() const
{
    return m_value->getBool();
}

BoolValueWrapper& BoolValueWrapper::operator=(bool newValue)
{
    setPrimitive(newValue);
    return *this;
}

juce::String StringValueWrapper::getPrimitiveValue() const
{
    return m_value->getString();
}

StringValueWrapper& StringValueWrapper::operator=(const juce::String& newValue)
{
    setPrimitive(newValue);
    return *this;
}

double FloatListValueWrapper::getPrimitiveValue() const
{
    // The entry is looked up by index on each call, and a null entry (no list, or none at that
    // index) reads as 0.0.
    auto* entry = getParameterValue();
    return entry != nullptr ? entry->getFloat() : 0.0;
}

FloatListValueWrapper& FloatListValueWrapper::operator=(double newValue)
{
    // A write to a missing entry is silently dropped.
    if (auto* entry = getParameterValue())
        entry->setFloat(newValue);
    return *this;
}

int IntListValueWrapper::getPrimitiveValue() const
{
    auto* entry = getParameterValue();
    return entry != nullptr ? entry->getInt() : 0;
}

bool BoolListValueWrapper::getPrimitiveValue() const
{
    auto* entry = getParameterValue();
    return entry != nullptr && entry->getBool();
}

juce::String StringListValueWrapper::getPrimitiveValue() const
{
    auto* entry = getParameterValue();
    return entry != nullptr ? entry->getString() : juce::String();
}
} // namespace kxoControllableHandle
