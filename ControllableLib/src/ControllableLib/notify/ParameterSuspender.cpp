#include "ControllableLib/notify/ParameterSuspender.h"

#include "ControllableLib/core/Precondition.h"
#include "ControllableLib/notify/ChangeListenerStrategies.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

ParameterSuspender::~ParameterSuspender()
{
    resumeAll();
}

void ParameterSuspender::suspend(ParameterPtr parameter)
{
    KXO_PRECONDITION(parameter != nullptr);
    // Suspending again would save the postponing strategy as the one to restore, leaving the
    // parameter silent (and held by its own strategy) for ever.
    if (parameter == nullptr || m_parameters.contains(parameter.get()))
        return;
    m_savedStrategies.add(parameter->getUpdateStrategy());
    parameter->setUpdateStrategy(new PostponingChangeListenerStrategy(parameter));
    m_parameters.add(parameter);
}

void ParameterSuspender::suspendAll(ControllablePtr controllable)
{
    KXO_PRECONDITION(controllable != nullptr);
    if (controllable == nullptr)
        return;
    for (auto* parameter : controllable->getParameters())
        suspend(parameter);
}

void ParameterSuspender::resumeAll()
{
    juce::ReferenceCountedArray<ChangeListenerStrategy> postponing;
    for (int i = 0; i < m_parameters.size(); ++i)
    {
        auto* parameter = m_parameters.getObjectPointerUnchecked(i);
        postponing.add(parameter->getUpdateStrategy());
        parameter->setUpdateStrategy(m_savedStrategies.getObjectPointer(i));
    }
    m_parameters.clear();
    m_savedStrategies.clear();
    // Each changed parameter is announced once, now. A postponing strategy that an announcement
    // on another thread is still inside lives on a little (see StrategyRetirement) and announces
    // a change recorded meanwhile when it goes.
    for (auto* strategy : postponing)
        if (auto* postponed = dynamic_cast<PostponingChangeListenerStrategy*>(strategy))
            postponed->announceIfChanged();
    postponing.clear();
}
} // namespace kxoControllableLib
