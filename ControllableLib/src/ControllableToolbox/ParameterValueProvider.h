#pragma once
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableToolbox
{
/** Finds the value a binding observes: the parameter's current value (index -1)
    or one entry of its value list. The entry is looked up on every call, so a
    list that grows or is replaced later is followed; an entry that does not
    exist (yet) yields null. Message thread. */
class ParameterValueProvider
{
public:
    ParameterValueProvider(kxoControllableAPI::Parameter* parameter, int entryIndex)
        : m_parameter(parameter), m_iEntryIndex(entryIndex)
    {
    }

    kxoControllableAPI::Parameter* getParameter() const { return m_parameter.get(); }

    /** The observed value, or null when the observed list entry does not exist. */
    kxoControllableAPI::ParameterValue* getValue() const
    {
        if (m_parameter == nullptr)
            return nullptr;
        if (m_iEntryIndex < 0)
            return m_parameter->getValue();
        auto* list = m_parameter->getValueList();
        if (list == nullptr || m_iEntryIndex >= list->getSize())
            return nullptr;
        return list->asArray().getObjectPointerUnchecked(m_iEntryIndex);
    }

private:
    kxoControllableAPI::ParameterPtr m_parameter;
    int m_iEntryIndex;
};
} // namespace kxoControllableToolbox
