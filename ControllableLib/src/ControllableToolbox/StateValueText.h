#pragma once
// The text form of one parameter value in a state file, in the parameter's own
// type, and its strict parsing (state files are outside input).
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableToolbox
{
/** A value read from a state file, held in the type of its parameter. */
struct StateValue
{
    bool isDefined = false;
    double floatValue = 0.0;
    int intValue = 0;
    bool boolValue = false;
    juce::String stringValue;
};

/** The text of @p value in its parameter's type; @p value must be defined. */
juce::String formatStateValue(kxoControllableAPI::ParameterValue& value);

/** Parses @p text for a parameter of @p type. False when the text is not a
    complete value of that type (trailing characters, out-of-range integers,
    booleans other than "true"/"false", floats that are not finite). */
bool parseStateValue(kxoControllableAPI::ParameterType& type, const juce::String& text, StateValue& out);

/** False when @p state lies outside @p parameter's defined minimum or maximum
    (which setting it would silently clamp). Undefined states and booleans
    always lie within. */
bool isWithinLimits(kxoControllableAPI::Parameter& parameter, const StateValue& state);

/** Writes @p state into @p value (setUndefined when it is undefined). Returns
    the setter's code. */
int applyStateValue(kxoControllableAPI::ParameterValue& value, const StateValue& state);
} // namespace kxoControllableToolbox
