/*
 * Runs the per-type validation step before a value is stored. Float and int values are clamped
 * into the parameter's minimum and maximum unless they hold one of those limits, strings are
 * always clamped, and bools never are; the result then goes through applyModifierOnSet, whose code
 * is returned.
 */
#include "ControllableLib/value/TypedParameterValues.h"

namespace kxoControllableLib
{
using kxoControllableAPI::ROLE_MAX;
using kxoControllableAPI::ROLE_MIN;

namespace
{
// A limit is not clamped, so it is not bounded by the other limit: with a maximum of 10, a minimum
// set to 12 stays 12.
bool isLimit(kxoControllableAPI::ParameterValueRole role)
{
    return role == ROLE_MIN || role == ROLE_MAX;
}
} // namespace

int FloatParameterValue::modifyAndValidate(const double& in, double* out)
{
    // Example: minimum 0, maximum 1, input 1.5 passes 1.0 on to the modifier.
    const double validated = isLimit(m_eRole) ? in : clampToRange(in);
    return applyModifierOnSet(validated, out);
}

int IntParameterValue::modifyAndValidate(const int& in, int* out)
{
    const int validated = isLimit(m_eRole) ? in : clampToRange(in);
    return applyModifierOnSet(validated, out);
}

int BoolParameterValue::modifyAndValidate(const bool& in, bool* out)
{
    return applyModifierOnSet(in, out);
}

int StringParameterValue::modifyAndValidate(const juce::String& in, juce::String* out)
{
    // Unlike float and int, a string minimum or maximum is clamped by the other limit in string
    // order.
    return applyModifierOnSet(clampToRange(in), out);
}
} // namespace kxoControllableLib
