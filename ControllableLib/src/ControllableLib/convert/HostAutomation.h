#pragma once
// How automation handles reach a plug-in host. The parameter framework is built on
// JUCE's modules without graphics, and juce::AudioProcessor belongs to the plug-in
// module, which needs the graphics modules. So the framework only names the host;
// a program that really hands a juce::AudioProcessor to enableAutomation links
// ControllableHost and installs its calls once (useJuceHostAutomation).

namespace juce
{
class AudioProcessor;
}

namespace kxoControllableLib
{
/** The calls an automation handle makes on one parameter of its host. Called on the
    host's thread; an implementation ignores an index the host does not have. */
class HostAutomation
{
public:
    virtual ~HostAutomation() = default;
    virtual void beginChangeGesture(juce::AudioProcessor& host, int parameterIndex) = 0;
    virtual void endChangeGesture(juce::AudioProcessor& host, int parameterIndex) = 0;
    virtual void setValueNotifyingHost(juce::AudioProcessor& host, int parameterIndex,
                                       float normalizedValue) = 0;
};

/** Installs the host calls that automation handles created from now on use (null:
    none). The object must outlive every handle. Message thread, before automation
    is enabled. */
void setHostAutomation(HostAutomation* hostAutomation) noexcept;

/** The installed host calls, or null. */
HostAutomation* getHostAutomation() noexcept;
} // namespace kxoControllableLib
