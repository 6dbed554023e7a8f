/*
 * Implements the value modifiers. The identity base passes every type through unchanged, the
 * logarithmic modifier maps a stored linear quantity to its logarithmic presentation, and the
 * samples-to-seconds modifier divides or multiplies by a sample rate it reads on each call.
 * modifyOnGet turns a stored value into the presented one and modifyOnSet does the reverse, and
 * each modify method returns 0. isApplicableFor decides, through isApplicableForMinAndMaxValue,
 * whether a modifier also acts on minimum and maximum values.
 */
#include "ControllableLib/convert/ValueModifiers.h"

#include "ControllableLib/core/Precondition.h"
#include <cmath>
#include <limits>

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

namespace
{
// Shared by every identity overload: it copies in to out and reports success.
template <typename T>
int copyThrough(const T& in, T* out)
{
    *out = in;
    return 0;
}

// The smallest stored value the logarithm sees: 1e-16 as a float constant.
constexpr double logFloor = (double)1e-16f;

/** Nearest int; results beyond the int range (a logarithm of 0) saturate. */
int saturatingRound(double value)
{
    // NaN has no nearest int, for example after taking the logarithm of a negative stored int, so
    // it maps to 0.
    if (std::isnan(value))
        return 0;
    // Clamping before lround keeps an infinite result, such as the logarithm of 0, at the int
    // limit.
    return (int)std::lround(juce::jlimit((double)std::numeric_limits<int>::min(),
                                         (double)std::numeric_limits<int>::max(), value));
}
} // namespace

int ValueModifierImpl::modifyOnGet(ParameterValue*, const double& in, double* out)
{
    return copyThrough(in, out);
}
int ValueModifierImpl::modifyOnSet(ParameterValue*, const double& in, double* out)
{
    return copyThrough(in, out);
}
int ValueModifierImpl::modifyOnGet(ParameterValue*, const juce::String& in, juce::String* out)
{
    return copyThrough(in, out);
}
int ValueModifierImpl::modifyOnSet(ParameterValue*, const juce::String& in, juce::String* out)
{
    return copyThrough(in, out);
}
int ValueModifierImpl::modifyOnGet(ParameterValue*, const int& in, int* out)
{
    return copyThrough(in, out);
}
int ValueModifierImpl::modifyOnSet(ParameterValue*, const int& in, int* out)
{
    return copyThrough(in, out);
}
int ValueModifierImpl::modifyOnGet(ParameterValue*, const bool& in, bool* out)
{
    return copyThrough(in, out);
}
int ValueModifierImpl::modifyOnSet(ParameterValue*, const bool& in, bool* out)
{
    return copyThrough(in, out);
}

bool ValueModifierImpl::isApplicableFor(ParameterValue* value)
{
    // Minimum and maximum values are modified only when the subclass allows it; a null value and
    // every other role are always modified.
    if (value != nullptr && (value->getRole() == ROLE_MIN || value->getRole() == ROLE_MAX))
        return isApplicableForMinAndMaxValue();
    return true;
}

LogarithmicValueModifier::LogarithmicValueModifier(double base, double factor, double reference)
    : m_dBase(base), m_dFactor(factor), m_dReference(reference)
{
    // factor and reference are divisors in the formulas below, and a base of 0 has no usable
    // logarithm.
    KXO_PRECONDITION(base != 0.0 && factor != 0.0 && reference != 0.0);
}

int LogarithmicValueModifier::modifyOnGet(ParameterValue*, const double& in, double* out)
{
    // Clamping keeps the logarithm finite for 0 and for negative stored values. With (10, 20, 1),
    // a stored 0 reads as 20 * log10(1e-16), about -320.
    const double floored = in < logFloor ? logFloor : in;
    *out = m_dFactor * std::log(floored / m_dReference) / std::log(m_dBase);
    return 0;
}

int LogarithmicValueModifier::modifyOnSet(ParameterValue*, const double& in, double* out)
{
    *out = m_dReference * std::pow(m_dBase, in / m_dFactor);
    return 0;
}

int LogarithmicValueModifier::modifyOnGet(ParameterValue*, const int& in, int* out)
{
    *out = saturatingRound(m_dFactor * std::log((double)in / m_dReference) / std::log(m_dBase));
    return 0;
}

int LogarithmicValueModifier::modifyOnSet(ParameterValue*, const int& in, int* out)
{
    *out = saturatingRound(m_dReference * std::pow(m_dBase, in / m_dFactor));
    return 0;
}

SamplesToSecondsModifier::SamplesToSecondsModifier(SampleRateProvider* provider)
    : m_pSampleRateProvider(provider)
{
    KXO_PRECONDITION(provider != nullptr);
}

int SamplesToSecondsModifier::modifyOnGet(ParameterValue*, const double& in, double* out)
{
    // The rate is read on every call, so a changed sample rate applies at once. At 48000, 96000
    // stored samples read as 2 seconds.
    const double rate = m_pSampleRateProvider != nullptr ? m_pSampleRateProvider->getSampleRate() : 0.0;
    KXO_PRECONDITION(rate != 0.0);
    *out = rate != 0.0 ? in / rate : 0.0;
    return 0;
}

int SamplesToSecondsModifier::modifyOnSet(ParameterValue*, const double& in, double* out)
{
    const double rate = m_pSampleRateProvider != nullptr ? m_pSampleRateProvider->getSampleRate() : 0.0;
    KXO_PRECONDITION(rate != 0.0);
    *out = in * rate;
    return 0;
}
} // namespace kxoControllableLib
