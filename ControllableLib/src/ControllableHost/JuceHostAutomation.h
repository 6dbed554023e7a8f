#pragma once
// The parameter framework's host calls for a juce::AudioProcessor (JUCE's plug-in
// module, which needs the graphics modules; hence a library of its own).

namespace kxoControllableHost
{
/** Makes automation handles reach the parameters of their juce::AudioProcessor.
    Call once on the message thread before enabling automation; repeated calls are
    harmless. */
void useJuceHostAutomation() noexcept;
} // namespace kxoControllableHost
