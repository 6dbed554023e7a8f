#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"

namespace kxoControllableAPI
{
/** Converts between the four value types (string, float as double, int, bool).
    Every conversion returns 0 or an error code. Stateless: callable from any thread.

    Subclasses that override some conversions must bring the others into scope
    (using Base::convert) or they are hidden. */
class ValueConverter : public virtual juce::ReferenceCountedObject
{
public:
    virtual ~ValueConverter() = default;

    virtual int convert(const juce::String& in, juce::String* out)
    {
        *out = in;
        return 0;
    }
    virtual int convert(const double& in, juce::String* out) = 0;
    virtual int convert(const int& in, juce::String* out) = 0;
    virtual int convert(const bool& in, juce::String* out) = 0;

    virtual int convert(const juce::String& in, double* out) = 0;
    virtual int convert(const double& in, double* out)
    {
        *out = in;
        return 0;
    }
    virtual int convert(const int& in, double* out) = 0;
    virtual int convert(const bool& in, double* out) = 0;

    virtual int convert(const juce::String& in, int* out) = 0;
    virtual int convert(const double& in, int* out) = 0;
    virtual int convert(const int& in, int* out)
    {
        *out = in;
        return 0;
    }
    virtual int convert(const bool& in, int* out) = 0;

    virtual int convert(const juce::String& in, bool* out) = 0;
    virtual int convert(const double& in, bool* out) = 0;
    virtual int convert(const int& in, bool* out) = 0;
    virtual int convert(const bool& in, bool* out)
    {
        *out = in;
        return 0;
    }

    /** The text shown for an undefined value. */
    virtual juce::String getUndefinedString() = 0;
};
} // namespace kxoControllableAPI
