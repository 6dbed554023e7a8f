/*
 * Lets a value keep its raw data in an external DynamicValueProvider instead of its own field. The
 * mixin holds the provider pointer and an ownership flag, and DynamicParameterValue redirects a
 * typed value's raw read and write through that provider. The aliases pair the mixin with each of
 * the four typed values.
 */
#pragma once
#include "ControllableLib/convert/DynamicValueProvider.h"
#include "ControllableLib/value/TypedParameterValues.h"

namespace kxoControllableLib
{
/** The provider link of a dynamic value. */
template <typename T>
class AbstractDynamicParameterValue
{
public:
    AbstractDynamicParameterValue(DynamicValueProvider<T>* provider, bool ownsProvider)
        : m_pProvider(provider), m_bOwnsProvider(ownsProvider)
    {
    }
    virtual ~AbstractDynamicParameterValue()
    {
        // A provider not owned is left to whoever created it.
        if (m_bOwnsProvider)
            delete m_pProvider;
    }

protected:
    DynamicValueProvider<T>* m_pProvider;
    bool m_bOwnsProvider;
};

/** A value whose raw value lives in a DynamicValueProvider; undefined exactly
    while it has no provider. */
template <typename T, typename ConcreteValue>
class DynamicParameterValue : public AbstractDynamicParameterValue<T>, public ConcreteValue
{
public:
    DynamicParameterValue(kxoControllableAPI::Parameter* parameter,
                          kxoControllableAPI::ParameterValueRole role, DynamicValueProvider<T>* provider,
                          bool ownsProvider)
        : AbstractDynamicParameterValue<T>(provider, ownsProvider), ConcreteValue(parameter, role)
    {
    }

    bool isUndefined() const override { return this->m_pProvider == nullptr; }

    T getRawValue() override
    {
        // Without a provider the read yields T's default (0, false or empty), while isUndefined
        // reports true.
        T value{};
        if (this->m_pProvider != nullptr)
            this->m_pProvider->getValue(this, &value);
        return value;
    }

protected:
    /** The provider's code; without a provider nothing can be stored (-1). */
    int storeRawValue(const T& value) override
    {
        if (this->m_pProvider == nullptr)
            return -1;
        // A non-zero code makes storeAndAnnounce leave the value unmarked and unannounced.
        return this->m_pProvider->setValue(this, value);
    }
};

using DynamicFloatParameterValue = DynamicParameterValue<double, FloatParameterValue>;
using DynamicIntParameterValue = DynamicParameterValue<int, IntParameterValue>;
using DynamicBoolParameterValue = DynamicParameterValue<bool, BoolParameterValue>;
using DynamicStringParameterValue = DynamicParameterValue<juce::String, StringParameterValue>;
} // namespace kxoControllableLib
