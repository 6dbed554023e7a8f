#pragma once
// Shared steps of the listeners that edit a parameter through its choices or
// hand a value to the parameter's host automation.
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableToolbox
{
/** Number of choices of @p parameter (0 for null). */
int getNumChoices(kxoControllableAPI::Parameter* parameter);

/** Copies choice @p choiceIndex of @p parameter into @p target unless the
    target already shows that choice. Returns the copy's code, 0 when nothing
    had to be done, and -1 for a missing target or an index out of range. */
int applyChoice(kxoControllableAPI::Parameter* parameter, kxoControllableAPI::ParameterValue* target,
                int choiceIndex);

/** Passes @p value to @p automation in the parameter's own type (float, int or
    bool; the handle serves no other type). */
void passToAutomation(kxoControllableAPI::AutomationHandle& automation,
                      kxoControllableAPI::ParameterValue& value);
void passToAutomation(kxoControllableAPI::AutomationHandle& automation, double value);
} // namespace kxoControllableToolbox
