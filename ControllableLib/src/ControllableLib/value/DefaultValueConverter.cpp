/*
 * Implements the twelve conversions between text, double, int and bool. Each writes through the
 * out pointer and returns 0, so a caller such as ConvertingParameterValue never sees a refusal
 * from this converter.
 */
#include "ControllableLib/value/DefaultValueConverter.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kxoControllableLib
{
namespace
{
/** "%.9g" as in the C locale, whatever the process locale is. */
juce::String formatDouble(double value)
{
    // snprintf writes the process locale's decimal separator, so a separator other than '.' is
    // swapped back; %.9g writes at most one. Example: under a ',' locale 2.5 is written "2,5" and
    // becomes "2.5".
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.9g", value);
    const char* point = std::localeconv()->decimal_point;
    if (point != nullptr && std::strcmp(point, ".") != 0 && point[0] != '\0')
        if (char* found = std::strchr(buffer, point[0]))
            *found = '.';
    return juce::String(buffer);
}
} // namespace

int DefaultValueConverter::convert(const double& in, juce::String* out)
{
    *out = formatDouble(in);
    return 0;
}

int DefaultValueConverter::convert(const int& in, juce::String* out)
{
    *out = juce::String(in);
    return 0;
}

int DefaultValueConverter::convert(const bool& in, juce::String* out)
{
    *out = in ? "true" : "false";
    return 0;
}

// Text that is not a number gives 0.0 through getDoubleValue, yet the code is still 0.
int DefaultValueConverter::convert(const juce::String& in, double* out)
{
    *out = in.getDoubleValue();
    return 0;
}

int DefaultValueConverter::convert(const int& in, double* out)
{
    *out = (double)in;
    return 0;
}

int DefaultValueConverter::convert(const bool& in, double* out)
{
    *out = in ? 1.0 : 0.0;
    return 0;
}

int DefaultValueConverter::convert(const juce::String& in, int* out)
{
    *out = in.getIntValue();
    return 0;
}

int DefaultValueConverter::convert(const double& in, int* out)
{
    // Halves round away from zero (2.5 gives 3); out-of-range values saturate.
    if (std::isnan(in))
        *out = 0;
    else
        *out = (int)std::lround(juce::jlimit((double)std::numeric_limits<int>::min(),
                                             (double)std::numeric_limits<int>::max(), in));
    return 0;
}

int DefaultValueConverter::convert(const bool& in, int* out)
{
    *out = in ? 1 : 0;
    return 0;
}

// Anything else, such as "0", "2" or "0.5", reads as false.
int DefaultValueConverter::convert(const juce::String& in, bool* out)
{
    *out = in.equalsIgnoreCase("true") || in.equalsIgnoreCase("yes") || in.equalsIgnoreCase("on") ||
           in == "1" || in == "1.0";
    return 0;
}

// Example: 0.5 gives false and 0.51 gives true; NaN compares false and gives false.
int DefaultValueConverter::convert(const double& in, bool* out)
{
    *out = in > 0.5;
    return 0;
}

int DefaultValueConverter::convert(const int& in, bool* out)
{
    *out = in != 0;
    return 0;
}
} // namespace kxoControllableLib
