/*
 * Implements the behaviour that all parameters share. It registers living names and an instance
 * count, keeps two listener lists with one shared count, runs the inform path that depends on the
 * calling thread, swaps a counted update strategy atomically and holds the automation handle. It
 * also creates copies and views through the parameter's type. createCopy duplicates values and
 * lists into a fresh parameter. createView instead replaces the four values of a fresh parameter
 * with forwarding values onto this one, so the view reads and writes this parameter's storage.
 */
#include "ControllableLib/core/AbstractParameter.h"

#include "ControllableLib/convert/BasicAutomationHandle.h"
#include "ControllableLib/core/MultiThreadingContext.h"
#include "ControllableLib/core/Precondition.h"
#include "ControllableLib/forward/ForwardingParameterValues.h"
#include "ControllableLib/notify/ChangeListenerStrategies.h"
#include "ControllableLib/notify/StrategyRetirement.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

// A name appears once for each living instance that carries it, so duplicates are expected and
// logLivingParameters counts them.
juce::StringArray AbstractParameter::m_asLivingParameterNames;
juce::CriticalSection AbstractParameter::m_livingNamesLock;
std::atomic<int> AbstractParameter::m_iInstanceCounter{0};

AbstractParameter::AbstractParameter(const juce::String& name)
    : m_sName(name), m_asyncListeners(this), m_syncListeners(this)
{
    MultiThreadingContext::checkNotAudioThread("AbstractParameter::AbstractParameter");
    KXO_PRECONDITION(name.isNotEmpty());
    {
        const juce::ScopedLock sl(m_livingNamesLock);
        m_asLivingParameterNames.add(name);
    }
    // Every parameter starts with an inform-on-change strategy; setUpdateStrategy takes the
    // counted reference that the destructor later releases.
    setUpdateStrategy(new InformOnChangeStrategy(this));
    ++m_iInstanceCounter;
}

AbstractParameter::~AbstractParameter()
{
    MultiThreadingContext::checkNotAudioThread("AbstractParameter::~AbstractParameter");
    {
        const juce::ScopedLock sl(m_livingNamesLock);
        // Removes only one entry of this name; other living instances with the same name keep
        // theirs.
        m_asLivingParameterNames.remove(m_asLivingParameterNames.indexOf(m_sName));
    }
    --m_iInstanceCounter;
    m_asyncListeners.removeAllChangeListeners();
    m_syncListeners.removeAllChangeListeners();
    // Nobody announces through a parameter that is being destroyed: release at once.
    if (auto* strategy = m_pUpdateStrategy.exchange(nullptr))
        strategy->decReferenceCount();
    // Drops the counted reference to the handle while the parameter is still whole; the handle
    // holds only a raw pointer back to it.
    m_automationHandle = nullptr;
}

void AbstractParameter::addChangeListener(ParameterChangeListener* listener, bool synchronous)
{
    KXO_PRECONDITION(listener != nullptr);
    // The list tells under its own lock whether it changed, so the count follows it exactly even
    // when two threads add or remove the same listener at once.
    auto& list = synchronous ? m_syncListeners : m_asyncListeners;
    // This count lets informChangeListeners skip all work off the message thread while it is 0.
    if (list.addChangeListener(listener))
        ++m_iListenerCount;
}

void AbstractParameter::removeChangeListener(ParameterChangeListener* listener, bool synchronous)
{
    auto& list = synchronous ? m_syncListeners : m_asyncListeners;
    if (list.removeChangeListener(listener))
        --m_iListenerCount;
}

void AbstractParameter::informChangeListeners(bool, bool asyncOnly)
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    // Off the message thread with no listeners, nothing is called or queued; on the message thread
    // the lists are always visited.
    if (!onMessageThread && m_iListenerCount.load() == 0)
        return;
    // A listener may drop the last other reference to this parameter; both dispatches below still
    // need it. Without listeners nobody can, and a parameter still being built (not yet counted)
    // must not be counted here.
    ParameterPtr keepAlive;
    if (m_iListenerCount.load() > 0)
        keepAlive = this;
    if (!asyncOnly)
        m_syncListeners.sendSynchronousChangeMessage();
    if (!onMessageThread)
    {
        // A parameter without a type gets no asynchronous notification for this change.
        auto* type = getType();
        KXO_PRECONDITION(type != nullptr);
        if (type != nullptr)
            type->asyncInform(this);
        return;
    }
    MultiThreadingContext::checkNotAudioThread("AbstractParameter::informChangeListeners");
    m_asyncListeners.sendAsynchronousChangeMessage();
}

void AbstractParameter::setUpdateStrategy(ChangeListenerStrategy* strategy)
{
    // Counting the new strategy before the swap keeps it alive from the moment any thread can load
    // it. The old pointer, even a null one, goes to StrategyRetirement instead of being released
    // at once.
    if (strategy != nullptr)
        strategy->incReferenceCount();
    StrategyRetirement::retire(m_pUpdateStrategy.exchange(strategy, std::memory_order_seq_cst));
}

bool AbstractParameter::hasAsyncInformPending()
{
    // exchange reads and clears the flag in one step, so of two concurrent callers only one sees
    // true.
    return m_bAsyncInformPending.exchange(false);
}

AutomationHandle* AbstractParameter::enableAutomation(juce::AudioProcessor* processor, int parameterIndex,
                                                      juce::String displayName,
                                                      AutomationNormalizer* normalizer)
{
    // Assigning releases any earlier handle; the new handle receives this parameter as a raw
    // pointer.
    m_automationHandle = new BasicAutomationHandle(processor, parameterIndex, displayName, this, normalizer);
    return m_automationHandle.get();
}

void AbstractParameter::disableAutomation()
{
    KXO_PRECONDITION(m_automationHandle != nullptr);
    m_automationHandle = nullptr;
}

namespace
{
/** Appends a copy of each entry of @p source to the emptied @p target. */
void rebuildList(ParameterValueList* source, ParameterValueList* target)
{
    // A missing list on either side leaves the copy's list as it was built.
    if (source == nullptr || target == nullptr)
        return;
    target->removeAllValues();
    // copyFrom fills each new entry, so the source and the copy share no list entries.
    for (auto* entry : source->asArray())
        target->addValue()->copyFrom(entry);
}

template <typename ForwardingValue>
void installForwardingValues(Parameter* source, Parameter* view)
{
    // The two arrays are index-aligned, so the value, minimum, maximum and default of the view
    // each forward to the same role on this parameter.
    ParameterValue* targets[] = {source->getValue(), source->getMinValue(), source->getMaxValue(),
                                 source->getDefaultValue()};
    ParameterValue* replaced[] = {view->getValue(), view->getMinValue(), view->getMaxValue(),
                                  view->getDefaultValue()};
    for (int i = 0; i < 4; ++i)
        view->replaceValue(replaced[i], new ForwardingValue(view, targets[i]));
}
} // namespace

Parameter* AbstractParameter::createCopy(const juce::String& name)
{
    auto* copy = getType()->createParameter(name);
    // A temporary reference keeps the fresh copy alive while values are copied in. Releasing it
    // without deleting returns the copy with no counted owner, so the caller must take a
    // reference.
    copy->incReferenceCount();
    copy->getValue()->copyFrom(getValue());
    copy->getMinValue()->copyFrom(getMinValue());
    copy->getMaxValue()->copyFrom(getMaxValue());
    copy->getDefaultValue()->copyFrom(getDefaultValue());
    rebuildList(getChoices(), copy->getChoices());
    rebuildList(getValueList(), copy->getValueList());
    copy->decReferenceCountWithoutDeleting();
    return copy;
}

Parameter* AbstractParameter::createView(const juce::String& name, ParameterType* type)
{
    if (type == nullptr)
        type = getType();
    auto* view = type->createParameter(name);
    view->incReferenceCount();
    // The kind of forwarding value follows the view's type, which may differ from this parameter's
    // type.
    if (type->isFloat())
        installForwardingValues<ForwardingFloatParameterValue>(this, view);
    else if (type->isString())
        installForwardingValues<ForwardingStringParameterValue>(this, view);
    else if (type->isInt())
        installForwardingValues<ForwardingIntParameterValue>(this, view);
    else if (type->isBool())
        installForwardingValues<ForwardingBoolParameterValue>(this, view);
    else
        KXO_PRECONDITION(false && "view type is none of float, string, int, bool");
    // As in createCopy, the view is returned without a counted owner.
    view->decReferenceCountWithoutDeleting();
    return view;
}

int AbstractParameter::getNumInstances()
{
    return m_iInstanceCounter.load();
}

juce::StringArray AbstractParameter::getLivingParameterNames()
{
    const juce::ScopedLock sl(m_livingNamesLock);
    return m_asLivingParameterNames;
}

void AbstractParameter::logLivingParameters()
{
    // Works on a copy taken under the lock, so the lock is not held while counting or logging.
    const juce::StringArray living = getLivingParameterNames();
    juce::StringArray distinct;
    // Scans the full list once for each distinct name. For example, the names a, b, a produce the
    // lines "a 2" and "b 1".
    for (auto& name : living)
        distinct.addIfNotAlreadyThere(name);
    juce::String text("currently used parameter instances:");
    for (auto& name : distinct)
    {
        int count = 0;
        for (auto& other : living)
            count += other == name ? 1 : 0;
        text << "\n" << name << "\t" << count;
    }
    juce::Logger::writeToLog(text);
}
} // namespace kxoControllableLib
