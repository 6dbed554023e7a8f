#pragma once
#include <juce_events/juce_events.h>

namespace kxoControllableLib
{
class ParameterTypeImpl;

/** The 20 ms message-thread timer that drains one type's queue. Starts itself. */
class AsyncUpdateTimer : public juce::Timer
{
public:
    explicit AsyncUpdateTimer(ParameterTypeImpl* type, int intervalMs = 20);
    ~AsyncUpdateTimer() override;
    void timerCallback() override;

private:
    ParameterTypeImpl* m_pType;
    int m_iIntervalMs;
};
} // namespace kxoControllableLib
