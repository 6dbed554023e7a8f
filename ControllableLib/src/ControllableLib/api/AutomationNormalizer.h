#pragma once

namespace kxoControllableAPI
{
/** Maps a parameter value to the host's 0..1 range and back. Not reference
    counted; owned by whoever created it. Stateless after construction. */
class AutomationNormalizer
{
public:
    virtual ~AutomationNormalizer() = default;

    virtual float normalizeValue(const double& value, const double& minValue, double maxValue) = 0;
    virtual double denormalizeValue(const float& normalizedValue, const double& minValue,
                                    double maxValue) = 0;
};
} // namespace kxoControllableAPI
