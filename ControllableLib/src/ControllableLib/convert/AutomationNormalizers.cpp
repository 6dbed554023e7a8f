/*
 * Implements five mappings between a parameter's value and the host's 0..1 range: linear,
 * logarithmic, square-root, choice index and bool. Every constructor first rejects a null or
 * value-list parameter. Normalizing checks that the result lies in 0..1. When denormalizing, the
 * linear and logarithmic mappings snap values near 0.5 to exactly 0.5. The logarithmic normalizer
 * fixes its ratio from the parameter at construction, and the choice normalizer reads the
 * parameter's choices on every call.
 */
#include "ControllableLib/convert/AutomationNormalizers.h"

#include "ControllableLib/core/Precondition.h"
#include <cmath>

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

namespace
{
void checkNotValueList(Parameter* parameter)
{
    KXO_PRECONDITION(parameter != nullptr && !parameter->getType()->isValueList());
}

float checkedNormalized(float normalized)
{
    KXO_PRECONDITION(normalized >= 0.0f && normalized <= 1.0f);
    return normalized;
}

// With threshold 0 only an exact 0.5 snaps; with 0.02 anything from 0.48 to 0.52 becomes 0.5.
float snapToCentre(float normalized, float threshold)
{
    return std::abs(normalized - 0.5f) <= threshold ? 0.5f : normalized;
}
} // namespace

LinearAutomationNormalizer::LinearAutomationNormalizer(Parameter* parameter, float snapThreshold)
    : m_fSnapThreshold(snapThreshold)
{
    checkNotValueList(parameter);
}

float LinearAutomationNormalizer::normalizeValue(const double& value, const double& minValue, double maxValue)
{
    KXO_PRECONDITION(maxValue > minValue);
    // Example: min 0, max 10 and value 2.5 give 0.25.
    return checkedNormalized((float)((value - minValue) / (maxValue - minValue)));
}

double LinearAutomationNormalizer::denormalizeValue(const float& normalizedValue, const double& minValue,
                                                    double maxValue)
{
    KXO_PRECONDITION(maxValue > minValue);
    // Example: min 0, max 10 and threshold 0.02; 0.51 snaps to 0.5 and yields 5, while 0.25 yields
    // 2.5.
    return minValue + snapToCentre(normalizedValue, m_fSnapThreshold) * (maxValue - minValue);
}

LogarithmicAutomationNormalizer::LogarithmicAutomationNormalizer(Parameter* parameter, float snapThreshold)
    : m_fSnapThreshold(snapThreshold)
{
    checkNotValueList(parameter);
    if (parameter == nullptr)
        return;
    KXO_PRECONDITION(parameter->getType()->isFloat());
    const double lo = parameter->getMinValue()->getFloat();
    const double hi = parameter->getMaxValue()->getFloat();
    KXO_PRECONDITION(lo > 0.0 && hi > lo);
    // The check is repeated so that m_dBase is set only from a valid range; otherwise it keeps its
    // initial 1.0.
    if (lo > 0.0 && hi > lo)
        m_dBase = hi / lo;
}

float LogarithmicAutomationNormalizer::normalizeValue(const double& value, const double& minValue,
                                                      double maxValue)
{
    KXO_PRECONDITION(maxValue > minValue);
    // Uses the ratio fixed at construction, not maxValue. Example: lo 20 and hi 20000 give ratio
    // 1000, and value 200 gives ln 10 / ln 1000 = 1/3.
    return checkedNormalized((float)(std::log(value / minValue) / std::log(m_dBase)));
}

double LogarithmicAutomationNormalizer::denormalizeValue(const float& normalizedValue, const double& minValue,
                                                         double maxValue)
{
    KXO_PRECONDITION(maxValue > minValue);
    // Inverse of normalizeValue: with lo 20 and ratio 1000, 1/3 gives 20 * 1000^(1/3) = 200.
    return minValue * std::pow(m_dBase, (double)snapToCentre(normalizedValue, m_fSnapThreshold));
}

SqrtAutomationNormalizer::SqrtAutomationNormalizer(Parameter* parameter)
{
    checkNotValueList(parameter);
}

float SqrtAutomationNormalizer::normalizeValue(const double& value, const double& minValue, double maxValue)
{
    KXO_PRECONDITION(maxValue > minValue);
    // Example: a value a quarter of the way up the range gives sqrt(0.25) = 0.5.
    return checkedNormalized((float)std::sqrt((value - minValue) / (maxValue - minValue)));
}

double SqrtAutomationNormalizer::denormalizeValue(const float& normalizedValue, const double& minValue,
                                                  double maxValue)
{
    KXO_PRECONDITION(maxValue > minValue);
    const double n = normalizedValue;
    // Squares without snapping, undoing normalizeValue: 0.5 maps back to a quarter of the way up
    // the range.
    return minValue + n * n * (maxValue - minValue);
}

ChoiceAutomationNormalizer::ChoiceAutomationNormalizer(Parameter* parameter) : m_pParameter(parameter)
{
    checkNotValueList(parameter);
    // Both directions index into the choices, so an empty list would leave nothing to map to.
    KXO_PRECONDITION(parameter != nullptr && parameter->getChoices()->getSize() > 0);
}

float ChoiceAutomationNormalizer::normalizeValue(const double& value, const double&, double)
{
    const auto& choices = m_pParameter->getChoices()->asArray();
    constexpr double matchTolerance = 1e-5; // choices are compared as their float values
    int index = -1;
    // First pass: the lowest index whose choice lies within 1e-5 of the value. The loop stops as
    // soon as one is found.
    for (int i = 0; i < choices.size() && index < 0; ++i)
        if (std::abs(choices.getObjectPointerUnchecked(i)->getFloat() - value) <= matchTolerance)
            index = i;
    // Fallback: the last choice that lies below the value. Example: choices 1, 2, 4 and value 3
    // give index 1, so the result is 1 / 2 = 0.5.
    if (index < 0)
        for (int i = 0; i < choices.size(); ++i)
            if (choices.getObjectPointerUnchecked(i)->getFloat() < value)
                index = i;
    KXO_PRECONDITION(index >= 0);
    if (index < 0)
        return 0.0f;
    // A single choice cannot be spread over 0..1, so it always maps to 0, which also avoids
    // dividing by zero.
    if (choices.size() < 2)
        return 0.0f;
    return checkedNormalized((float)index / (float)(choices.size() - 1));
}

double ChoiceAutomationNormalizer::denormalizeValue(const float& normalizedValue, const double&, double)
{
    const auto& choices = m_pParameter->getChoices()->asArray();
    if (choices.isEmpty())
        return 0.0;
    // Rounds to the nearest index and clamps it. Example: 3 choices and 0.4 give round(0.8) = 1,
    // the second choice.
    const int index =
        juce::jlimit(0, choices.size() - 1, juce::roundToInt(normalizedValue * (choices.size() - 1)));
    return choices.getObjectPointerUnchecked(index)->getFloat();
}

BoolAutomationNormalizer::BoolAutomationNormalizer(Parameter* parameter)
{
    checkNotValueList(parameter);
}

float BoolAutomationNormalizer::normalizeValue(const double& value, const double&, double)
{
    // Expects 0 or 1 already, so the result equals the value.
    return checkedNormalized((float)value);
}

double BoolAutomationNormalizer::denormalizeValue(const float& normalizedValue, const double&, double)
{
    // Returns the normalized value unchanged; BasicAutomationHandle applies its own 0.5 threshold
    // to bool values.
    return normalizedValue;
}
} // namespace kxoControllableLib
