/*
 * Routes the framework's host-automation calls to a juce::AudioProcessor. Each call looks up the
 * parameter by its index in the processor and forwards the gesture or the new value to it.
 * useJuceHostAutomation installs one static instance through setHostAutomation, and handles built
 * afterwards capture it with getHostAutomation.
 */
#include "ControllableHost/JuceHostAutomation.h"

#include "ControllableLib/convert/HostAutomation.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace kxoControllableHost
{
namespace
{
class JuceHostAutomation final : public kxoControllableLib::HostAutomation
{
public:
    void beginChangeGesture(juce::AudioProcessor& host, int parameterIndex) override
    {
        if (auto* parameter = find(host, parameterIndex))
            parameter->beginChangeGesture();
    }

    void endChangeGesture(juce::AudioProcessor& host, int parameterIndex) override
    {
        if (auto* parameter = find(host, parameterIndex))
            parameter->endChangeGesture();
    }

    void setValueNotifyingHost(juce::AudioProcessor& host, int parameterIndex, float normalizedValue) override
    {
        if (auto* parameter = find(host, parameterIndex))
            parameter->setValueNotifyingHost(normalizedValue);
    }

private:
    // Returns null for an index outside 0..size-1 (for example -1, or size itself), and every
    // forwarding method then does nothing instead of indexing out of range.
    static juce::AudioProcessorParameter* find(juce::AudioProcessor& host, int parameterIndex)
    {
        const auto& parameters = host.getParameters();
        return juce::isPositiveAndBelow(parameterIndex, parameters.size()) ? parameters[parameterIndex]
                                                                           : nullptr;
    }
};
} // namespace

void useJuceHostAutomation() noexcept
{
    // Stateless, so one instance for the whole program outlives every handle.
    static JuceHostAutomation hostAutomation;
    // The static is built on the first call only, so later calls install the same address again.
    kxoControllableLib::setHostAutomation(&hostAutomation);
}
} // namespace kxoControllableHost
