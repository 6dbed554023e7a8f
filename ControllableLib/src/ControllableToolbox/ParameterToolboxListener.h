#pragma once
#include "ControllableLib/api/ParameterChangeListener.h"
#include "ControllableToolbox/ParameterValueProvider.h"

namespace kxoControllableToolbox
{
/** Parameter-to-UI half of a binding. Registered in the parameter's
    asynchronous list, so it runs on the message thread: changes made on other
    threads arrive after the type's 20 ms drain. Subclasses show choices, range
    and value in their component. */
class ParameterToolboxListener : public kxoControllableAPI::ParameterChangeListener
{
public:
    ParameterToolboxListener(kxoControllableAPI::Parameter* parameter, int entryIndex)
        : m_observed(parameter, entryIndex)
    {
    }

    void changeListenerCallback(kxoControllableAPI::ParameterPtr changedParameter) override;

    virtual void applyChoices(kxoControllableAPI::ParameterValueList& /*choices*/) {}
    virtual void applyMinMaxValue(kxoControllableAPI::ParameterValue& /*minValue*/,
                                  kxoControllableAPI::ParameterValue& /*maxValue*/)
    {
    }
    virtual void onValueChanged(kxoControllableAPI::ParameterValue& /*value*/) {}

    kxoControllableAPI::Parameter* getObservedParameter() const { return m_observed.getParameter(); }
    /** Null when the observed value-list entry does not exist. */
    kxoControllableAPI::ParameterValue* getObservedValue() const { return m_observed.getValue(); }

private:
    ParameterValueProvider m_observed;
};
} // namespace kxoControllableToolbox
