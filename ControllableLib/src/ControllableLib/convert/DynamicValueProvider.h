#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"
#include "ControllableLib/core/Precondition.h"

namespace kxoControllableLib
{
/** Supplies a value from outside a parameter (for example a controllable chosen
    at run time, or a raw value kept by another object). Not reference counted. */
template <typename T>
class DynamicValueProvider
{
public:
    virtual ~DynamicValueProvider() = default;

    /** @p askingValue may be null. Returns 0 or an error code. */
    virtual int getValue(kxoControllableAPI::ParameterValue* askingValue, T* out) = 0;
    /** Read-only providers keep this default, which refuses with -1. */
    virtual int setValue(kxoControllableAPI::ParameterValue* askingValue, T newValue)
    {
        juce::ignoreUnused(askingValue, newValue);
        KXO_PRECONDITION(false && "this provider is read-only");
        return -1;
    }
};

/** Delivers the sample rate a parameter converts with. */
class SampleRateProvider
{
public:
    virtual ~SampleRateProvider() = default;
    virtual double getSampleRate() const = 0;
};
} // namespace kxoControllableLib
