#pragma once
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableLib
{
/** A strategy serving one parameter, which owns it (so no count is held back). */
class AbstractChangeListenerStrategy : public kxoControllableAPI::ChangeListenerStrategy
{
public:
    explicit AbstractChangeListenerStrategy(kxoControllableAPI::Parameter* parameter);

protected:
    kxoControllableAPI::Parameter* m_pParameter;
};

/** The default: informs the listeners on every change. Real-time safe. */
class InformOnChangeStrategy : public AbstractChangeListenerStrategy
{
public:
    using AbstractChangeListenerStrategy::AbstractChangeListenerStrategy;
    void onValueChanged() override;
};

/** Informs the listeners on every timer tick (message thread), changed or not. */
class TimerUpdateStrategy : public AbstractChangeListenerStrategy, private juce::Timer
{
public:
    /** @p intervalMs must be at least 1. */
    TimerUpdateStrategy(kxoControllableAPI::Parameter* parameter, int intervalMs);
    ~TimerUpdateStrategy() override;
    void onValueChanged() override {}

private:
    void timerCallback() override;
};

/** Never informs. */
class IgnoreUpdatesStrategy : public AbstractChangeListenerStrategy
{
public:
    using AbstractChangeListenerStrategy::AbstractChangeListenerStrategy;
    void onValueChanged() override {}
};
} // namespace kxoControllableLib

/** Records changes and informs the parameter once, when the strategy goes (on
    the thread that releases it), if anything changed. Holds its parameter. */
class PostponingChangeListenerStrategy : public kxoControllableAPI::ChangeListenerStrategy
{
public:
    explicit PostponingChangeListenerStrategy(kxoControllableAPI::ParameterPtr parameter);
    ~PostponingChangeListenerStrategy() override;
    void onValueChanged() override { m_bChanged = true; }
    /** Informs the parameter now if a change was recorded since the last call;
        a change recorded later is announced by the next call or the destructor. */
    void announceIfChanged();

private:
    kxoControllableAPI::ParameterPtr m_parameter;
    std::atomic<bool> m_bChanged{false};
};
