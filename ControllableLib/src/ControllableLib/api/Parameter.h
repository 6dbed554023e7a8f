#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"

namespace juce
{
class AudioProcessor;
}

namespace kxoControllableAPI
{
/** A named, typed parameter with a current value, default, minimum, maximum,
    choices, a value list, a converter, an optional modifier, change listeners,
    an update strategy and an optional host-automation handle.

    Getters hand out plain pointers to objects the parameter keeps alive; take a
    counted pointer to keep one beyond the current call. Values may be set from
    any thread (see ParameterValue); listeners are added and removed from any
    thread (each list has its own lock). */
class Parameter : public virtual juce::ReferenceCountedObject
{
public:
    virtual ~Parameter() = default;

    virtual juce::String getName() const = 0;
    virtual juce::String getDescription() const = 0;
    virtual juce::String getLongDescription() const = 0;
    virtual ParameterType* getType() = 0;
    virtual bool isTransient() = 0;
    virtual ValueConverter* getConverter() = 0;
    /** May be null. */
    virtual ValueModifier* getModifier() = 0;
    virtual ParameterValue* getValue() = 0;
    virtual ParameterValueList* getValueList() = 0;
    virtual ParameterValue* getDefaultValue() = 0;
    virtual ParameterValue* getMinValue() = 0;
    virtual ParameterValue* getMaxValue() = 0;
    virtual ParameterValueList* getChoices() = 0;
    virtual void replaceValue(const ParameterValue* currentValue, ParameterValue* replacement) = 0;
    virtual void replaceValueList(const ParameterValueList* currentList, ParameterValueList* replacement) = 0;
    /** @p synchronous true: informed on the thread that made the change;
        false: informed on the message thread. */
    virtual void addChangeListener(ParameterChangeListener* listener, bool synchronous) = 0;
    virtual void removeChangeListener(ParameterChangeListener* listener, bool synchronous) = 0;
    /** The first flag has no effect; @p asyncOnly skips the synchronous listeners. */
    virtual void informChangeListeners(bool unused, bool asyncOnly) = 0;
    virtual ChangeListenerStrategy* getUpdateStrategy() = 0;
    virtual void setUpdateStrategy(ChangeListenerStrategy* strategy) = 0;
    virtual AutomationHandle* enableAutomation(juce::AudioProcessor* processor, int parameterIndex,
                                               juce::String displayName,
                                               AutomationNormalizer* normalizer) = 0;
    virtual void disableAutomation() = 0;
    virtual AutomationHandle* getAutomationHandle() = 0;
    /** A new parameter (reference count 0) whose values read and write this one's. */
    virtual Parameter* createView(const juce::String& name, ParameterType* type) = 0;
    /** A new, independent parameter (reference count 0) with copies of this one's values. */
    virtual Parameter* createCopy(const juce::String& name) = 0;
};
} // namespace kxoControllableAPI
