#pragma once
#include "ControllableLib/convert/DynamicValueProvider.h"
#include "ControllableLib/core/AbstractParameter.h"
#include "ControllableLib/forward/ForwardingChangeListeners.h"

#include <memory>

namespace kxoControllableLib
{
/** A parameter with its own name, descriptions, listeners and strategy whose
    values belong to a target parameter. Definition setters are refused. */
class AbstractDelegatingParameter : public AbstractParameter,
                                    public kxoControllableAPI::ParameterChangeListener
{
public:
    explicit AbstractDelegatingParameter(const juce::String& name);
    ~AbstractDelegatingParameter() override;

    kxoControllableAPI::ParameterType* getType() override;
    bool isTransient() override;
    kxoControllableAPI::ValueConverter* getConverter() override;
    kxoControllableAPI::ValueModifier* getModifier() override;
    kxoControllableAPI::ParameterValue* getValue() override;
    kxoControllableAPI::ParameterValueList* getValueList() override;
    kxoControllableAPI::ParameterValue* getDefaultValue() override;
    kxoControllableAPI::ParameterValue* getMinValue() override;
    kxoControllableAPI::ParameterValue* getMaxValue() override;
    kxoControllableAPI::ParameterValueList* getChoices() override;

    void replaceValue(const kxoControllableAPI::ParameterValue*,
                      kxoControllableAPI::ParameterValue*) override;
    void replaceValueList(const kxoControllableAPI::ParameterValueList*,
                          kxoControllableAPI::ParameterValueList*) override;
    void setConverter(kxoControllableAPI::ValueConverter*) override;
    void setModifier(kxoControllableAPI::ValueModifier*) override;

    virtual kxoControllableAPI::Parameter* getTarget() = 0;
    /** Re-announces a change of the target on this parameter. */
    void changeListenerCallback(kxoControllableAPI::ParameterPtr changedParameter) override;

protected:
    /** Forgets queued notifications of this parameter in every shared type: the
        target's type may have changed since a notification was queued. */
    void forgetQueuedNotifications();
};

/** Presents one fixed (replaceable) target under its own name and re-announces
    the target's changes on the message thread. */
class DelegatingParameter : public AbstractDelegatingParameter
{
public:
    DelegatingParameter(const juce::String& name, kxoControllableAPI::Parameter* target);
    ~DelegatingParameter() override;

    kxoControllableAPI::Parameter* getTarget() override { return m_target.get(); }
    /** Listens to @p newTarget from now on; announces nothing. */
    void updateTarget(kxoControllableAPI::Parameter* newTarget);

    kxoControllableAPI::AutomationHandle*
    enableAutomation(juce::AudioProcessor* processor, int parameterIndex, juce::String displayName,
                     kxoControllableAPI::AutomationNormalizer* normalizer) override;
    void disableAutomation() override;
    kxoControllableAPI::AutomationHandle* getAutomationHandle() override;

protected:
    kxoControllableAPI::ParameterPtr m_target;
};

/** Writes land in the primary target and are copied to every secondary target. */
class MultiTargetDelegatingParameter : public DelegatingParameter
{
public:
    MultiTargetDelegatingParameter(const juce::String& name,
                                   const juce::ReferenceCountedArray<kxoControllableAPI::Parameter>& targets);
    ~MultiTargetDelegatingParameter() override;

    void changeListenerCallback(kxoControllableAPI::ParameterPtr changedParameter) override;

private:
    juce::ReferenceCountedArray<kxoControllableAPI::Parameter> m_secondaryTargets;
};

/** Looks its target up by name in the controllable a provider delivers, on
    every getTarget call; always transient. */
class DynamicDelegatingParameter : public AbstractDelegatingParameter
{
public:
    /** The provider is not owned and must outlive this parameter. A trigger
        parameter, when given, makes this parameter look its target up again and
        re-announce whenever the trigger changes. */
    DynamicDelegatingParameter(const juce::String& name, const juce::String& targetName,
                               DynamicValueProvider<kxoControllableAPI::Controllable*>* controllableProvider,
                               kxoControllableAPI::Parameter* triggerParameter = nullptr);
    ~DynamicDelegatingParameter() override;

    kxoControllableAPI::Parameter* getTarget() override;
    bool isTransient() override { return true; }
    kxoControllableAPI::AutomationHandle*
    enableAutomation(juce::AudioProcessor*, int, juce::String,
                     kxoControllableAPI::AutomationNormalizer*) override;
    void disableAutomation() override;
    kxoControllableAPI::AutomationHandle* getAutomationHandle() override;

private:
    void stopListening();

    juce::String m_sTargetName;
    DynamicValueProvider<kxoControllableAPI::Controllable*>* m_pControllableProvider;
    kxoControllableAPI::Controllable* m_pTargetControllable = nullptr;
    kxoControllableAPI::ParameterPtr m_target;
    kxoControllableAPI::ParameterType* m_pTargetType = nullptr;
    std::unique_ptr<DynamicForwardingChangeListener> m_triggerListener;
};
} // namespace kxoControllableLib
