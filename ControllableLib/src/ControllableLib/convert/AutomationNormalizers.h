#pragma once
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableLib
{
/** (v - lo) / (hi - lo); normalized values within the snap threshold of 0.5
    denormalize to the centre of the range. */
class LinearAutomationNormalizer : public kxoControllableAPI::AutomationNormalizer
{
public:
    LinearAutomationNormalizer(kxoControllableAPI::Parameter* parameter, float snapThreshold);
    float normalizeValue(const double& value, const double& minValue, double maxValue) override;
    double denormalizeValue(const float& normalizedValue, const double& minValue, double maxValue) override;

private:
    float m_fSnapThreshold;
};

/** ln(v / lo) / ln(hi / lo) with the ratio taken from the parameter at construction. */
class LogarithmicAutomationNormalizer : public kxoControllableAPI::AutomationNormalizer
{
public:
    /** A float parameter with minimum above 0 and maximum above the minimum. */
    LogarithmicAutomationNormalizer(kxoControllableAPI::Parameter* parameter, float snapThreshold);
    float normalizeValue(const double& value, const double& minValue, double maxValue) override;
    double denormalizeValue(const float& normalizedValue, const double& minValue, double maxValue) override;

private:
    float m_fSnapThreshold;
    double m_dBase = 1.0;
};

/** Square root of the linear position: finer control near the minimum. */
class SqrtAutomationNormalizer : public kxoControllableAPI::AutomationNormalizer
{
public:
    explicit SqrtAutomationNormalizer(kxoControllableAPI::Parameter* parameter);
    float normalizeValue(const double& value, const double& minValue, double maxValue) override;
    double denormalizeValue(const float& normalizedValue, const double& minValue, double maxValue) override;
};

/** Choice index / (number of choices - 1). */
class ChoiceAutomationNormalizer : public kxoControllableAPI::AutomationNormalizer
{
public:
    /** The parameter needs at least one choice and must outlive the normalizer. */
    explicit ChoiceAutomationNormalizer(kxoControllableAPI::Parameter* parameter);
    float normalizeValue(const double& value, const double& minValue, double maxValue) override;
    double denormalizeValue(const float& normalizedValue, const double& minValue, double maxValue) override;

private:
    kxoControllableAPI::Parameter* m_pParameter;
};

/** The value itself (0 or 1). */
class BoolAutomationNormalizer : public kxoControllableAPI::AutomationNormalizer
{
public:
    explicit BoolAutomationNormalizer(kxoControllableAPI::Parameter* parameter);
    float normalizeValue(const double& value, const double& minValue, double maxValue) override;
    double denormalizeValue(const float& normalizedValue, const double& minValue, double maxValue) override;
};
} // namespace kxoControllableLib
