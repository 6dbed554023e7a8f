/*
 * Shared helpers for the toolbox listeners. They count a parameter's choices, copy one choice into
 * a value, and convert a value or a double into the type the automation handle is sent.
 */
#include "ControllableToolbox/ChoiceSupport.h"

namespace kxoControllableToolbox
{
using namespace kxoControllableAPI;

int getNumChoices(Parameter* parameter)
{
    // A null parameter and a parameter without a choice list both give 0.
    if (parameter == nullptr || parameter->getChoices() == nullptr)
        return 0;
    return parameter->getChoices()->getSize();
}

int applyChoice(Parameter* parameter, ParameterValue* target, int choiceIndex)
{
    if (target == nullptr || choiceIndex < 0 || choiceIndex >= getNumChoices(parameter))
        return -1;
    // Skips the copy when the target is already on that choice, returning 0.
    if (!target->isUndefined() && target->getChoiceIndex() == choiceIndex)
        return 0;
    return target->copyFrom(parameter->getChoices()->getValue(choiceIndex).get());
}

void passToAutomation(AutomationHandle& automation, ParameterValue& value)
{
    auto* type = value.getParameter() != nullptr ? value.getParameter()->getType() : nullptr;
    // Values without a parameter type and undefined values are not passed. Types that are not
    // bool, int or float send nothing.
    if (type == nullptr || value.isUndefined())
        return;
    if (type->isBool())
        automation.setValueNotifyingHost(value.getBool());
    else if (type->isInt())
        automation.setValueNotifyingHost(value.getInt());
    else if (type->isFloat())
        automation.setValueNotifyingHost(value.getFloat());
}

void passToAutomation(AutomationHandle& automation, double value)
{
    auto* parameter = automation.getParameter();
    auto* type = parameter != nullptr ? parameter->getType() : nullptr;
    if (type == nullptr)
        return;
    // Bool uses a 0.5 threshold (0.5 gives false, 0.51 gives true). Int rounds (2.6 gives 3).
    // Every other type gets the double unchanged.
    if (type->isBool())
        automation.setValueNotifyingHost(value > 0.5);
    else if (type->isInt())
        automation.setValueNotifyingHost(juce::roundToInt(value));
    else
        automation.setValueNotifyingHost(value);
}
} // namespace kxoControllableToolbox
