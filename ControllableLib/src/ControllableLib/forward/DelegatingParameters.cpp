/*
 * Implements parameters that present another parameter's values under their own name. The abstract
 * base reads every value-related property through getTarget and refuses all definition changes.
 * DelegatingParameter listens to one fixed but swappable target, MultiTargetDelegatingParameter
 * also copies its own changes into secondary targets, and DynamicDelegatingParameter resolves its
 * target by name from a provider's controllable on each getTarget call. Target changes are
 * re-announced on the delegating parameter, and the destructors unregister from their targets and
 * then have the shared types forget this parameter.
 */
#include "ControllableLib/forward/DelegatingParameters.h"

#include "ControllableLib/core/Precondition.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

AbstractDelegatingParameter::AbstractDelegatingParameter(const juce::String& name) : AbstractParameter(name)
{
}

AbstractDelegatingParameter::~AbstractDelegatingParameter() = default;

void AbstractDelegatingParameter::forgetQueuedNotifications()
{
    // Called from the subclass destructors after they have unregistered from their targets.
    for (auto* type :
         {ParameterType::FLOAT.get(), ParameterType::STRING.get(), ParameterType::INT.get(),
          ParameterType::BOOL.get(), ParameterType::MULTI_FLOAT.get(), ParameterType::MULTI_STRING.get(),
          ParameterType::MULTI_INT.get(), ParameterType::MULTI_BOOL.get()})
        type->onParameterDeleted(this);
}

// Expands to a whole function body: it asks getTarget once and forwards the named getter, or
// returns the fallback when there is no target; for the dynamic subclass each use also runs a
// fresh lookup.
#define KXO_FROM_TARGET(getter, fallback)                                                                    \
    auto* target = getTarget();                                                                              \
    return target != nullptr ? target->getter() : fallback;

ParameterType* AbstractDelegatingParameter::getType()
{
    KXO_FROM_TARGET(getType, nullptr)
}
// With no target, a delegating parameter reports itself as not transient and returns null for its
// type, converter, modifier, every value and every list.
bool AbstractDelegatingParameter::isTransient(){
    KXO_FROM_TARGET(isTransient, false)} ValueConverter* AbstractDelegatingParameter::getConverter(){
    KXO_FROM_TARGET(getConverter, nullptr)} ValueModifier* AbstractDelegatingParameter::getModifier(){
    KXO_FROM_TARGET(getModifier, nullptr)} ParameterValue* AbstractDelegatingParameter::getValue(){
    KXO_FROM_TARGET(getValue, nullptr)} ParameterValueList* AbstractDelegatingParameter::getValueList(){
    KXO_FROM_TARGET(getValueList, nullptr)} ParameterValue* AbstractDelegatingParameter::getDefaultValue(){
    KXO_FROM_TARGET(getDefaultValue, nullptr)} ParameterValue* AbstractDelegatingParameter::getMinValue(){
    KXO_FROM_TARGET(getMinValue, nullptr)} ParameterValue* AbstractDelegatingParameter::getMaxValue(){
    KXO_FROM_TARGET(getMaxValue, nullptr)} ParameterValueList* AbstractDelegatingParameter::getChoices()
{
    KXO_FROM_TARGET(getChoices, nullptr)
}

#undef KXO_FROM_TARGET

void AbstractDelegatingParameter::replaceValue(const ParameterValue*, ParameterValue*)
{
    // Only reports; both arguments are ignored.
    KXO_PRECONDITION(false && "a delegating parameter holds no values");
}

void AbstractDelegatingParameter::replaceValueList(const ParameterValueList*, ParameterValueList*)
{
    KXO_PRECONDITION(false && "a delegating parameter holds no value lists");
}

// Both refuse, but the caller handed the object over: a reference taken and dropped here frees
// an object nobody else holds instead of leaking it.
void AbstractDelegatingParameter::setConverter(ValueConverter* converter)
{
    KXO_PRECONDITION(false && "define the converter on the target");
    const kxoControllableAPI::ValueConverterPtr refused(converter);
}

void AbstractDelegatingParameter::setModifier(ValueModifier* modifier)
{
    KXO_PRECONDITION(false && "define the modifier on the target");
    const kxoControllableAPI::ValueModifierPtr refused(modifier);
}

void AbstractDelegatingParameter::changeListenerCallback(ParameterPtr changedParameter)
{
    // Only notifications from the current target are re-announced; those from any other parameter,
    // such as an earlier target, are ignored.
    if (changedParameter != nullptr && changedParameter.get() == getTarget())
        informChangeListeners(false, false);
}

DelegatingParameter::DelegatingParameter(const juce::String& name, Parameter* target)
    : AbstractDelegatingParameter(name), m_target(target)
{
    KXO_PRECONDITION(target != nullptr);
    // A null target is reported but accepted, and the parameter then answers with the no-target
    // fallbacks until updateTarget supplies one.
    if (m_target != nullptr)
        m_target->addChangeListener(this, false);
}

DelegatingParameter::~DelegatingParameter()
{
    if (m_target != nullptr)
        m_target->removeChangeListener(this, false);
    forgetQueuedNotifications();
}

void DelegatingParameter::updateTarget(Parameter* newTarget)
{
    // Unregisters from the old target before switching so that it stops calling back; a null
    // newTarget leaves the parameter detached.
    if (m_target != nullptr)
        m_target->removeChangeListener(this, false);
    m_target = newTarget;
    if (m_target != nullptr)
        m_target->addChangeListener(this, false);
}

AutomationHandle* DelegatingParameter::enableAutomation(juce::AudioProcessor* processor, int parameterIndex,
                                                        juce::String displayName,
                                                        AutomationNormalizer* normalizer)
{
    // Automation belongs to the target: enabling here enables it on the target and returns the
    // target's handle.
    return m_target != nullptr
               ? m_target->enableAutomation(processor, parameterIndex, displayName, normalizer)
               : nullptr;
}

void DelegatingParameter::disableAutomation()
{
    if (m_target != nullptr)
        m_target->disableAutomation();
}

AutomationHandle* DelegatingParameter::getAutomationHandle()
{
    return m_target != nullptr ? m_target->getAutomationHandle() : nullptr;
}

MultiTargetDelegatingParameter::MultiTargetDelegatingParameter(
    const juce::String& name, const juce::ReferenceCountedArray<Parameter>& targets)
    : DelegatingParameter(name, targets.getFirst().get())
{
    // Entries from index 1 on are only written to and never listened to, so changes made directly
    // on a secondary are not reflected here.
    for (int i = 1; i < targets.size(); ++i)
        m_secondaryTargets.add(targets[i]);
    // Listening to itself lets each change announced on this parameter, including re-announced
    // changes of the primary, be copied to the secondaries. Example: with targets A, B and C, a
    // change of A is re-announced here, and that copies A's value into B and C.
    addChangeListener(this, true);
}

MultiTargetDelegatingParameter::~MultiTargetDelegatingParameter()
{
    removeChangeListener(this, true);
}

void MultiTargetDelegatingParameter::changeListenerCallback(ParameterPtr changedParameter)
{
    // Own announcements end here after copying and are not passed to the base, whose target check
    // would not match them anyway.
    if (changedParameter.get() == this)
    {
        if (m_target != nullptr)
            for (auto* secondary : m_secondaryTargets)
                secondary->getValue()->copyFrom(m_target->getValue());
        return;
    }
    DelegatingParameter::changeListenerCallback(changedParameter);
}

DynamicDelegatingParameter::DynamicDelegatingParameter(
    const juce::String& name, const juce::String& targetName,
    DynamicValueProvider<Controllable*>* controllableProvider, Parameter* triggerParameter)
    : AbstractDelegatingParameter(name), m_sTargetName(targetName),
      m_pControllableProvider(controllableProvider)
{
    // Without a trigger, the target is re-resolved only when a getter calls getTarget.
    if (triggerParameter != nullptr)
        m_triggerListener = std::make_unique<DynamicForwardingChangeListener>(triggerParameter, this);
    // Resolves the target once so that listening starts at once; a missing target is already
    // reported here.
    getTarget();
}

DynamicDelegatingParameter::~DynamicDelegatingParameter()
{
    // Detaches the trigger listener before destroying it, then stops listening to the target and
    // has the types forget this parameter.
    if (m_triggerListener != nullptr)
        m_triggerListener->detach();
    m_triggerListener.reset();
    stopListening();
    forgetQueuedNotifications();
}

void DynamicDelegatingParameter::stopListening()
{
    if (m_target != nullptr)
        m_target->removeChangeListener(this, false);
    // Also clears the remembered controllable, so the next getTarget looks the name up again even
    // if the controllable is the same.
    m_pTargetControllable = nullptr;
    m_target = nullptr;
    m_pTargetType = nullptr;
}

Parameter* DynamicDelegatingParameter::getTarget()
{
    Controllable* controllable = nullptr;
    // Without a provider the controllable stays null and the parameter detaches from any target.
    if (m_pControllableProvider != nullptr)
        m_pControllableProvider->getValue(nullptr, &controllable);
    if (controllable == nullptr)
    {
        stopListening();
    }
    else if (controllable != m_pTargetControllable)
    {
        stopListening();
        m_target = controllable->getParameter(m_sTargetName);
        m_pTargetControllable = controllable;
        if (m_target != nullptr)
        {
            m_target->addChangeListener(this, false);
            m_pTargetType = m_target->getType();
        }
    }
    // Reported on every call that ends without a target, which includes each getter call while the
    // provider delivers nothing.
    KXO_PRECONDITION(m_target != nullptr);
    return m_target.get();
}

AutomationHandle* DynamicDelegatingParameter::enableAutomation(juce::AudioProcessor*, int, juce::String,
                                                               AutomationNormalizer*)
{
    KXO_PRECONDITION(false && "a dynamic delegating parameter cannot be automated");
    return nullptr;
}

void DynamicDelegatingParameter::disableAutomation()
{
    KXO_PRECONDITION(false && "a dynamic delegating parameter cannot be automated");
}

AutomationHandle* DynamicDelegatingParameter::getAutomationHandle()
{
    auto* target = getTarget();
    // Reads the handle of whichever target is current, so the result can differ between calls.
    return target != nullptr ? target->getAutomationHandle() : nullptr;
}
} // namespace kxoControllableLib
