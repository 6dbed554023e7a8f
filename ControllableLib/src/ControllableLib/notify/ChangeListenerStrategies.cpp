/*
 * Implements strategies that decide when a parameter's listeners are informed: on each change, on
 * each timer tick, never, or once when a postponing strategy is asked or destroyed. Each of them
 * informs through informChangeListeners(false, false) on its parameter.
 */
#include "ControllableLib/notify/ChangeListenerStrategies.h"

#include "ControllableLib/core/Precondition.h"

namespace kxoControllableLib
{
AbstractChangeListenerStrategy::AbstractChangeListenerStrategy(kxoControllableAPI::Parameter* parameter)
    : m_pParameter(parameter)
{
    KXO_PRECONDITION(parameter != nullptr);
}

void InformOnChangeStrategy::onValueChanged()
{
    if (m_pParameter != nullptr)
        m_pParameter->informChangeListeners(false, false);
}

TimerUpdateStrategy::TimerUpdateStrategy(kxoControllableAPI::Parameter* parameter, int intervalMs)
    : AbstractChangeListenerStrategy(parameter)
{
    KXO_PRECONDITION(intervalMs >= 1);
    // If execution gets past the precondition with a smaller interval, jmax raises it to 1 ms.
    startTimer(juce::jmax(1, intervalMs));
}

TimerUpdateStrategy::~TimerUpdateStrategy()
{
    stopTimer();
}

void TimerUpdateStrategy::timerCallback()
{
    if (m_pParameter != nullptr)
        m_pParameter->informChangeListeners(false, false);
}
} // namespace kxoControllableLib

PostponingChangeListenerStrategy::PostponingChangeListenerStrategy(kxoControllableAPI::ParameterPtr parameter)
    : m_parameter(std::move(parameter))
{
    KXO_PRECONDITION(m_parameter != nullptr);
}

PostponingChangeListenerStrategy::~PostponingChangeListenerStrategy()
{
    // A change recorded but not yet announced is announced here.
    announceIfChanged();
}

void PostponingChangeListenerStrategy::announceIfChanged()
{
    // exchange reads and clears the flag in one step, so each recorded change is announced by this
    // call or by a later one.
    if (m_bChanged.exchange(false) && m_parameter != nullptr)
        m_parameter->informChangeListeners(false, false);
}
