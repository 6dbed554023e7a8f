#pragma once
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableLib
{
/** The standard conversions between string, float (double), int and bool:
    text to bool is true for "true", "yes", "on", "1" and "1.0" (any case);
    float to text uses "%.9g" in the C locale; float to int rounds to nearest;
    float to bool is true above 0.5. Stateless; every conversion returns 0. */
class DefaultValueConverter : public kxoControllableAPI::ValueConverter
{
public:
    using kxoControllableAPI::ValueConverter::convert;

    int convert(const double& in, juce::String* out) override;
    int convert(const int& in, juce::String* out) override;
    int convert(const bool& in, juce::String* out) override;
    int convert(const juce::String& in, double* out) override;
    int convert(const int& in, double* out) override;
    int convert(const bool& in, double* out) override;
    int convert(const juce::String& in, int* out) override;
    int convert(const double& in, int* out) override;
    int convert(const bool& in, int* out) override;
    int convert(const juce::String& in, bool* out) override;
    int convert(const double& in, bool* out) override;
    int convert(const int& in, bool* out) override;

    juce::String getUndefinedString() override { return m_sUndefinedString; }

protected:
    juce::String m_sUndefinedString;
};
} // namespace kxoControllableLib
