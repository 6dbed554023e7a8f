#pragma once
#include "ControllableLib/ControllableAPI.h"
#include "ControllableLib/convert/DynamicValueProvider.h"

namespace kxoControllableLib
{
/** The identity modifier; base of the others. Applies to minimum and maximum. */
class ValueModifierImpl : public kxoControllableAPI::ValueModifier
{
public:
    int modifyOnGet(kxoControllableAPI::ParameterValue*, const double& in, double* out) override;
    int modifyOnSet(kxoControllableAPI::ParameterValue*, const double& in, double* out) override;
    int modifyOnGet(kxoControllableAPI::ParameterValue*, const juce::String& in, juce::String* out) override;
    int modifyOnSet(kxoControllableAPI::ParameterValue*, const juce::String& in, juce::String* out) override;
    int modifyOnGet(kxoControllableAPI::ParameterValue*, const int& in, int* out) override;
    int modifyOnSet(kxoControllableAPI::ParameterValue*, const int& in, int* out) override;
    int modifyOnGet(kxoControllableAPI::ParameterValue*, const bool& in, bool* out) override;
    int modifyOnSet(kxoControllableAPI::ParameterValue*, const bool& in, bool* out) override;
    bool isApplicableFor(kxoControllableAPI::ParameterValue* value) override;
    bool isApplicableForMinAndMaxValue() override { return true; }
};

/** Stores a linear quantity and presents factor * log_base(stored / reference);
    with (10, 20, 1) it stores linear gain and presents decibels. Stored values
    below 1e-16 read as if they were 1e-16 (-320 dB). */
class LogarithmicValueModifier : public ValueModifierImpl
{
public:
    /** None of the three may be 0. */
    LogarithmicValueModifier(double base, double factor, double reference);

    using ValueModifierImpl::modifyOnGet;
    using ValueModifierImpl::modifyOnSet;
    int modifyOnGet(kxoControllableAPI::ParameterValue*, const double& in, double* out) override;
    int modifyOnSet(kxoControllableAPI::ParameterValue*, const double& in, double* out) override;
    int modifyOnGet(kxoControllableAPI::ParameterValue*, const int& in, int* out) override;
    int modifyOnSet(kxoControllableAPI::ParameterValue*, const int& in, int* out) override;

private:
    double m_dBase;
    double m_dFactor;
    double m_dReference;
};

/** Stores samples and presents seconds at the provider's sample rate. */
class SamplesToSecondsModifier : public ValueModifierImpl
{
public:
    /** @p provider must not be null and must outlive the modifier. */
    explicit SamplesToSecondsModifier(SampleRateProvider* provider);

    using ValueModifierImpl::modifyOnGet;
    using ValueModifierImpl::modifyOnSet;
    int modifyOnGet(kxoControllableAPI::ParameterValue*, const double& in, double* out) override;
    int modifyOnSet(kxoControllableAPI::ParameterValue*, const double& in, double* out) override;

private:
    SampleRateProvider* m_pSampleRateProvider;
};
} // namespace kxoControllableLib
