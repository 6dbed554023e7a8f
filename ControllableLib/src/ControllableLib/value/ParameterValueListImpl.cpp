/*
 * Keeps a parameter's values as counted entries created by the parameter's type, so each gets the
 * type's value class and this list's role. Adding builds a fresh entry and copies a value in, the
 * parameter's default or a given one, before appending; copyFrom rebuilds the whole list this way
 * under a ParameterSuspender.
 */
#include "ControllableLib/value/ParameterValueListImpl.h"

#include "ControllableLib/core/MultiThreadingContext.h"
#include "ControllableLib/core/Precondition.h"
#include "ControllableLib/notify/ParameterSuspender.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

ParameterValueListImpl::ParameterValueListImpl(Parameter* parameter, ParameterValueRole role)
    : m_eRole(role), m_pParameter(parameter)
{
    MultiThreadingContext::checkNotAudioThread("ParameterValueListImpl::ParameterValueListImpl()");
    KXO_PRECONDITION(parameter != nullptr);
}

ParameterValueListImpl::~ParameterValueListImpl() = default;

ParameterValuePtr ParameterValueListImpl::getValue(int index)
{
    KXO_PRECONDITION(index < m_values.size());
    // An index outside the list yields a null pointer from the array's operator[].
    return m_values[index];
}

int ParameterValueListImpl::setValue(int index, ParameterValue* value)
{
    // Returns 1 for an index outside the list; otherwise the entry keeps its identity and takes
    // the value through copyFrom, whose code is returned.
    if (!juce::isPositiveAndBelow(index, m_values.size()))
        return 1;
    return m_values.getObjectPointerUnchecked(index)->copyFrom(value);
}

ParameterValue* ParameterValueListImpl::createEntry()
{
    return m_pParameter->getType()->createValue(m_pParameter, m_eRole);
}

ParameterValue* ParameterValueListImpl::addValue()
{
    // A new entry starts undefined; copying the default gives it a value before it is appended.
    ParameterValuePtr entry = createEntry();
    if (auto* defaultValue = m_pParameter->getDefaultValue())
        entry->copyFrom(defaultValue);
    m_values.add(entry);
    return entry.get();
}

ParameterValue* ParameterValueListImpl::addValue(ParameterValue* value)
{
    ParameterValuePtr entry = createEntry();
    const int code = entry->copyFrom(value);
    KXO_PRECONDITION(code == 0);
    m_values.add(entry);
    return entry.get();
}

int ParameterValueListImpl::addFloat(double value)
{
    // The setter's code is returned, but the entry stays in the list even when the setter refused.
    return addValue()->setFloat(value);
}

int ParameterValueListImpl::addString(juce::String value)
{
    return addValue()->setString(value);
}

int ParameterValueListImpl::addInt(int value)
{
    return addValue()->setInt(value);
}

int ParameterValueListImpl::addBool(bool value)
{
    return addValue()->setBool(value);
}

int ParameterValueListImpl::removeValue(int index)
{
    // An index past the end returns 1; a negative one removes nothing and returns 0.
    if (index >= m_values.size())
        return 1;
    if (index >= 0)
        m_values.remove(index);
    return 0;
}

int ParameterValueListImpl::removeValue(ParameterValue* value)
{
    const int index = m_values.indexOf(value);
    if (index < 0)
        return 1;
    m_values.remove(index);
    return 0;
}

int ParameterValueListImpl::replaceWith(ParameterValueList* other)
{
    m_pParameter->replaceValueList(this, other);
    return 0;
}

int ParameterValueListImpl::copyFrom(ParameterValueList* other)
{
    KXO_PRECONDITION(other != nullptr);
    if (other == nullptr || other == this)
        return 0;
    // Keep the source entries alive even if copying changes the other list.
    const juce::ReferenceCountedArray<ParameterValue> sources(other->asArray());
    ParameterSuspender suspender;
    suspender.suspend(ParameterPtr(m_pParameter));
    m_values.clear();
    for (auto* source : sources)
        addValue(source);
    return 0;
}
} // namespace kxoControllableLib
