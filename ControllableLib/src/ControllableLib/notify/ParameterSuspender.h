#pragma once
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableLib
{
/** Holds back the notifications of a group of parameters during a bulk change
    and announces each changed parameter once at resumeAll (or destruction).
    A parameter suspended twice is held back once. Use on one thread, outside
    the audio thread. */
class ParameterSuspender
{
public:
    ParameterSuspender() = default;
    ~ParameterSuspender();

    void suspend(kxoControllableAPI::ParameterPtr parameter);
    void suspendAll(kxoControllableAPI::ControllablePtr controllable);
    void resumeAll();

private:
    juce::ReferenceCountedArray<kxoControllableAPI::Parameter> m_parameters;
    juce::ReferenceCountedArray<kxoControllableAPI::ChangeListenerStrategy> m_savedStrategies;

    JUCE_DECLARE_NON_COPYABLE(ParameterSuspender)
};
} // namespace kxoControllableLib
