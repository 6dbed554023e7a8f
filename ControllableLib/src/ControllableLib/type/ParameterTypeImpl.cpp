#include "ControllableLib/type/ParameterTypeImpl.h"

#include "ControllableLib/core/MultiThreadingContext.h"
#include "ControllableLib/core/Precondition.h"
#include "ControllableLib/core/ValueHoldingParameter.h"
#include "ControllableLib/notify/StrategyRetirement.h"
#include "ControllableLib/type/AsyncUpdateTimer.h"
#include "ControllableLib/value/DefaultValueConverter.h"
#include "ControllableLib/value/ParameterValueListImpl.h"
#include "ControllableLib/value/TypedParameterValues.h"

#include <cstdio>

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

AsyncUpdateTimer::AsyncUpdateTimer(ParameterTypeImpl* type, int intervalMs)
    : m_pType(type), m_iIntervalMs(intervalMs)
{
    startTimer(m_iIntervalMs);
}

AsyncUpdateTimer::~AsyncUpdateTimer()
{
    stopTimer();
}

void AsyncUpdateTimer::timerCallback()
{
    m_pType->timerCallback();
}

ParameterTypeImpl::ParameterTypeImpl() : m_defaultConverter(new DefaultValueConverter()) {}

ParameterTypeImpl::~ParameterTypeImpl()
{
    // A timer still running at program exit outlives the message manager;
    // deleting it then would touch a dead timer thread.
    if (auto* timer = m_pTimer.exchange(nullptr))
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            delete timer;
}

ParameterDef* ParameterTypeImpl::createParameter(juce::String name)
{
    KXO_PRECONDITION(hasTimer());
    return new ValueHoldingParameter(name, this);
}

ParameterValueList* ParameterTypeImpl::createValueList(Parameter* parameter, const ParameterValueRole role)
{
    return new ParameterValueListImpl(parameter, role);
}

void ParameterTypeImpl::asyncInform(Parameter* parameter)
{
    MultiThreadingContext::checkNotMessageThread("asyncInform");
    m_asyncInformQueue.push(parameter);
}

void ParameterTypeImpl::onParameterDeleted(Parameter* parameter)
{
    MultiThreadingContext::checkNotAudioThread("onParameterDeleted");
    // Queued entries hold their parameters counted: one that is being destroyed is queued nowhere,
    // so there is nothing to remove (and nothing to scan while the audio thread waits to push).
    juce::ignoreUnused(parameter);
}

void ParameterTypeImpl::clearAsyncInformQueue()
{
    MultiThreadingContext::checkNotAudioThread("clearAsyncInformQueue");
    m_asyncInformQueue.clear();
}

void ParameterTypeImpl::initTimer()
{
    if (++m_iTimerUseCount == 1)
        m_pTimer.store(new AsyncUpdateTimer(this));
}

void ParameterTypeImpl::stopTimer()
{
    const int remaining = --m_iTimerUseCount;
    KXO_PRECONDITION(remaining >= 0);
    if (remaining == 0)
    {
        delete m_pTimer.exchange(nullptr);
        // Nothing drains the queue any more: let go of the parameters it holds (at shutdown the
        // last references), without informing anyone, and of retired strategies.
        m_asyncInformQueue.clear();
        StrategyRetirement::releaseRetired();
    }
    else if (remaining < 0)
        m_iTimerUseCount = 0;
}

void ParameterTypeImpl::timerCallback()
{
    ParameterPtr parameter;
    while (hasTimer() && m_pTimer.load()->isTimerRunning() && m_asyncInformQueue.pop(parameter))
    {
        // Held by nothing but the entry just taken: it was released while queued, and goes now,
        // here on the message thread, without an announcement.
        if (parameter != nullptr && parameter->getReferenceCount() > 1)
            parameter->informChangeListeners(false, true);
        parameter = nullptr;
    }
    reportOverruns();
    StrategyRetirement::releaseRetired();
}

void ParameterTypeImpl::reportOverruns()
{
    // Counted by the writers, which may be the audio thread: reported here, on the message thread.
    int freeSpace = 0;
    const int lost = m_asyncInformQueue.takeOverruns(freeSpace);
    if (lost == 0)
        return;
    const int total = m_asyncInformQueue.getTotalSize();
    if (lost == 1)
        std::fprintf(stderr, "overrun in LockFreeParameterFifo, freespace is %d/%d\n", freeSpace, total);
    else
        std::fprintf(stderr, "overrun in LockFreeParameterFifo, freespace is %d/%d (%d notifications lost)\n",
                     freeSpace, total, lost);
}

ParameterDef* ParameterTypeBool::createParameter(juce::String name)
{
    auto* parameter = ParameterTypeImpl::createParameter(name);
    // Hold a count while defining, so that nothing can release the new object.
    parameter->incReferenceCount();
    parameter->getChoices()->addBool(false);
    parameter->getChoices()->addBool(true);
    parameter->getMinValue()->setBool(false);
    parameter->getMaxValue()->setBool(true);
    parameter->decReferenceCountWithoutDeleting();
    return parameter;
}

} // namespace kxoControllableLib

namespace kxoControllableAPI
{
// The shared type objects, created in this order at static initialisation.
const ParameterTypePtr ParameterType::FLOAT = new kxoControllableLib::ParameterTypeFloat(false);
const ParameterTypePtr ParameterType::STRING = new kxoControllableLib::ParameterTypeString(false);
const ParameterTypePtr ParameterType::INT = new kxoControllableLib::ParameterTypeInt(false);
const ParameterTypePtr ParameterType::BOOL = new kxoControllableLib::ParameterTypeBool(false);
const ParameterTypePtr ParameterType::MULTI_FLOAT = new kxoControllableLib::ParameterTypeFloat(true);
const ParameterTypePtr ParameterType::MULTI_STRING = new kxoControllableLib::ParameterTypeString(true);
const ParameterTypePtr ParameterType::MULTI_INT = new kxoControllableLib::ParameterTypeInt(true);
const ParameterTypePtr ParameterType::MULTI_BOOL = new kxoControllableLib::ParameterTypeBool(true);

namespace
{
const ParameterTypePtr* allTypes[] = {&ParameterType::FLOAT,       &ParameterType::STRING,
                                      &ParameterType::INT,         &ParameterType::BOOL,
                                      &ParameterType::MULTI_FLOAT, &ParameterType::MULTI_STRING,
                                      &ParameterType::MULTI_INT,   &ParameterType::MULTI_BOOL};
}

void ParameterType::initTimersForAllTypes()
{
    for (auto* type : allTypes)
        (*type)->initTimer();
}

void ParameterType::stopTimersForAllTypes()
{
    for (auto* type : allTypes)
        (*type)->stopTimer();
}
} // namespace kxoControllableAPI
