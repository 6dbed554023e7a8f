#pragma once
#include "ControllableLib/convert/ShortcutValues.h"

#include <memory>

namespace juce
{
class AudioProcessor;
} // namespace juce

namespace kxoControllableLib
{
class HostAutomation;

/** Connects a float, int or bool parameter to one parameter index of a
    juce::AudioProcessor. Host writes (setNormalizedValue) go through a
    shortcut value: no clamping, no allocation, synchronous listeners informed.
    Writes towards the host go through the host calls installed when the handle
    was made (HostAutomation.h). */
class BasicAutomationHandle : public kxoControllableAPI::AutomationHandle
{
public:
    /** Without @p normalizer the handle makes one: bool, linear (no choices) or choice. */
    BasicAutomationHandle(juce::AudioProcessor* processor, int parameterIndex, juce::String displayName,
                          kxoControllableAPI::Parameter* parameter,
                          kxoControllableAPI::AutomationNormalizer* normalizer);
    ~BasicAutomationHandle() override;

    void beginParameterChangeGesture() override;
    void endParameterChangeGesture() override;
    void setValueNotifyingHost(const double& value) override;
    void setValueNotifyingHost(const int& value) override;
    void setValueNotifyingHost(bool value) override;
    float getNormalizedValue() override;
    void setNormalizedValue(const float& normalizedValue) override;
    kxoControllableAPI::Parameter* getParameter() override { return m_parameter; }
    juce::String getDisplayName() override { return m_sDisplayName; }

private:
    bool hasHost() const;
    float normalize(double value);
    void notifyHost(float normalizedValue);

    // The parameter owns this handle: a counted link back would keep both alive forever.
    kxoControllableAPI::Parameter* m_parameter;
    kxoControllableAPI::AutomationNormalizer* m_pNormalizer = nullptr;
    std::unique_ptr<kxoControllableAPI::AutomationNormalizer> m_ownedNormalizer;
    BoolShortcutValue m_boolShortcut;
    IntShortcutValue m_intShortcut;
    FloatShortcutValue m_floatShortcut;
    int m_iParameterIndex;
    juce::String m_sDisplayName;
    juce::AudioProcessor* m_pProcessor;
    HostAutomation* m_pHostAutomation;
};
} // namespace kxoControllableLib
