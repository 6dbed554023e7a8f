/*
 * Converts parameter values to and from the text of a state file and applies them.
 * formatStateValue writes a value in its parameter's type. parseStateValue reads text into a
 * StateValue for a given type, and isWithinLimits checks it against the parameter's defined
 * minimum and maximum. applyStateValue then writes it with the typed setter and returns the
 * setter's code. Parsing is strict, so bad text is refused during validation before anything is
 * applied.
 */
#include "ControllableToolbox/StateValueText.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace kxoControllableToolbox
{
using namespace kxoControllableAPI;

namespace
{
// 17 significant digits identify every double exactly.
constexpr int kRoundTripDigits = 17;

juce::String formatDouble(double x)
{
    if (std::isnan(x))
        return "nan";
    if (std::isinf(x))
        return x > 0 ? "inf" : "-inf";
    std::ostringstream stream;
    // The classic locale keeps '.' as the decimal separator whatever the global locale is, so the
    // text reads back the same everywhere.
    stream.imbue(std::locale::classic());
    stream.precision(kRoundTripDigits);
    stream << x;
    return stream.str();
}

/** A finite number: "nan", "inf" and numbers too large for a double are no value a parameter can
    hold (a NaN even passes every range check, as it compares false). */
bool parseDouble(const juce::String& text, double& out)
{
    const auto trimmed = text.trim();
    // The character filter refuses "nan", "inf", hexadecimal and other text before the stream
    // reads it; "1e400" passes the filter but overflows and fails the later checks.
    if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789+-.eE"))
        return false;
    std::istringstream stream(trimmed.toStdString());
    stream.imbue(std::locale::classic());
    stream >> out;
    // Text left unread is refused: "1.5.2" reads 1.5, but peek then finds '.' instead of the end.
    return !stream.fail() && stream.peek() == std::char_traits<char>::eof() && std::isfinite(out);
}

bool parseInt(const juce::String& text, int& out)
{
    auto trimmed = text.trim();
    const bool negative = trimmed.startsWithChar('-');
    if (negative || trimmed.startsWithChar('+'))
        trimmed = trimmed.substring(1);
    // At most ten digits keeps the magnitude inside int64 for the range check; "-2147483648" is
    // accepted and "2147483648" is refused.
    if (trimmed.isEmpty() || trimmed.length() > 10 || !trimmed.containsOnly("0123456789"))
        return false;
    const juce::int64 magnitude = trimmed.getLargeIntValue();
    const juce::int64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = (int)value;
    return true;
}
} // namespace

juce::String formatStateValue(ParameterValue& value)
{
    auto* type = value.getParameter()->getType();
    if (type->isFloat())
        return formatDouble(value.getFloat());
    if (type->isInt())
        return juce::String(value.getInt());
    if (type->isBool())
        return value.getBool() ? "true" : "false";
    return value.getString();
}

bool parseStateValue(ParameterType& type, const juce::String& text, StateValue& out)
{
    out = StateValue{};
    out.isDefined = true;
    if (type.isFloat())
        return parseDouble(text, out.floatValue);
    if (type.isInt())
        return parseInt(text, out.intValue);
    if (type.isBool())
    {
        // Only the exact words count: "True" or "1" fails.
        out.boolValue = text == "true";
        return text == "true" || text == "false";
    }
    if (type.isString())
    {
        out.stringValue = text;
        return true;
    }
    // A type that is none of float, int, bool or string always fails to parse.
    return false;
}

bool isWithinLimits(Parameter& parameter, const StateValue& state)
{
    // An undefined state always passes, as there is nothing to compare.
    if (!state.isDefined)
        return true;
    auto* type = parameter.getType();
    auto* lo = parameter.getMinValue();
    auto* hi = parameter.getMaxValue();
    const bool hasLo = lo != nullptr && !lo->isUndefined();
    const bool hasHi = hi != nullptr && !hi->isUndefined();
    if (type->isFloat())
        return !(hasLo && state.floatValue < lo->getFloat()) && !(hasHi && state.floatValue > hi->getFloat());
    if (type->isInt())
        return !(hasLo && state.intValue < lo->getInt()) && !(hasHi && state.intValue > hi->getInt());
    // Strings are ordered by juce::String comparison; with a minimum of "b", the text "a" is
    // refused.
    if (type->isString())
        return !(hasLo && state.stringValue < lo->getString()) &&
               !(hasHi && hi->getString() < state.stringValue);
    return true; // booleans have no range
}

int applyStateValue(ParameterValue& value, const StateValue& state)
{
    // An undefined state clears the value instead of writing a typed default.
    if (!state.isDefined)
        return value.setUndefined();
    auto* type = value.getParameter()->getType();
    if (type->isFloat())
        return value.setFloat(state.floatValue);
    if (type->isInt())
        return value.setInt(state.intValue);
    if (type->isBool())
        return value.setBool(state.boolValue);
    // Any type other than float, int or bool is written as a string.
    return value.setString(state.stringValue);
}
} // namespace kxoControllableToolbox
