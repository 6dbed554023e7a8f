/*
 * Passes a parameter change to the subclass hooks in a fixed order: choices, then range, then
 * value. A component therefore has its steps and range before the value arrives.
 */
#include "ControllableToolbox/ParameterToolboxListener.h"

#include "ControllableLib/api/ParameterValue.h"
#include "ControllableLib/api/ParameterValueList.h"

namespace kxoControllableToolbox
{
using namespace kxoControllableAPI;

void ParameterToolboxListener::changeListenerCallback(ParameterPtr changedParameter)
{
    auto* parameter = getObservedParameter();
    // Calls for another parameter, or for one that is gone, are ignored; an empty choice list, an
    // undefined bound or an undefined value skips its hook.
    if (changedParameter.get() != parameter || parameter == nullptr)
        return;
    auto* choices = parameter->getChoices();
    if (choices != nullptr && choices->getSize() > 0)
        applyChoices(*choices);
    auto* minValue = parameter->getMinValue();
    auto* maxValue = parameter->getMaxValue();
    if (minValue != nullptr && maxValue != nullptr && !minValue->isUndefined() && !maxValue->isUndefined())
        applyMinMaxValue(*minValue, *maxValue);
    auto* value = getObservedValue();
    if (value != nullptr && !value->isUndefined())
        onValueChanged(*value);
}
} // namespace kxoControllableToolbox
