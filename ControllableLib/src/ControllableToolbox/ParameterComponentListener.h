#pragma once
#include "ControllableToolbox/ParameterValueProvider.h"

namespace kxoControllableToolbox
{
/** The part every component listener shares, whatever its value type: the
    connector detaches and deletes component listeners through it. */
class AbstractComponentListener
{
public:
    virtual ~AbstractComponentListener() = default;

    /** Unregisters from the component, if the component still exists. */
    virtual void removeFromComponent() = 0;
};

/** Value-type helpers: read and write a value in the type T a component edits. */
namespace typed
{
inline double get(kxoControllableAPI::ParameterValue& v, double)
{
    return v.getFloat();
}
inline int get(kxoControllableAPI::ParameterValue& v, int)
{
    return v.getInt();
}
inline bool get(kxoControllableAPI::ParameterValue& v, bool)
{
    return v.getBool();
}
inline juce::String get(kxoControllableAPI::ParameterValue& v, const juce::String&)
{
    return v.getString();
}
inline int set(kxoControllableAPI::ParameterValue& v, double x)
{
    return v.setFloat(x);
}
inline int set(kxoControllableAPI::ParameterValue& v, int x)
{
    return v.setInt(x);
}
inline int set(kxoControllableAPI::ParameterValue& v, bool x)
{
    return v.setBool(x);
}
inline int set(kxoControllableAPI::ParameterValue& v, const juce::String& x)
{
    return v.setString(x);
}
} // namespace typed

/** UI-to-parameter half of a binding: writes what the user did to the observed
    value (the parameter's value for entry index -1, else an entry of its value
    list). Message thread. */
template <typename T>
class ParameterComponentListener : public AbstractComponentListener
{
public:
    ParameterComponentListener(kxoControllableAPI::Parameter* parameter, int entryIndex)
        : m_target(parameter, entryIndex)
    {
    }

    kxoControllableAPI::Parameter* getTargetParameter() const { return m_target.getParameter(); }
    /** Null when the observed value-list entry does not exist. */
    kxoControllableAPI::ParameterValue* getTargetValue() const { return m_target.getValue(); }
    bool isTargetAutomated() const { return getTargetAutomation() != nullptr; }
    kxoControllableAPI::AutomationHandle* getTargetAutomation() const
    {
        auto* parameter = getTargetParameter();
        return parameter != nullptr ? parameter->getAutomationHandle() : nullptr;
    }

    /** Applies @p newValue unless the target already holds it. Returns the
        setter's code (0 when nothing had to be done, -1 without a target). */
    int componentValueChanged(const T& newValue)
    {
        auto* value = getTargetValue();
        if (value == nullptr)
            return -1;
        if (!value->isUndefined() && typed::get(*value, T{}) == newValue)
            return 0;
        return typed::set(*value, newValue);
    }

private:
    ParameterValueProvider m_target;
};
} // namespace kxoControllableToolbox
