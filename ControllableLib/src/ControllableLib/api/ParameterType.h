#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"
#include "ControllableLib/api/ParameterValueRole.h"

namespace kxoControllableAPI
{
/** One of the eight shared parameter types. Creates parameters, values and value
    lists of its kind, and owns the queue through which changes made off the
    message thread reach asynchronous listeners (drained by a 20 ms timer). */
class ParameterType : public virtual juce::ReferenceCountedObject
{
public:
    virtual ~ParameterType() = default;

    virtual bool isString() const = 0;
    virtual bool isFloat() const = 0;
    virtual bool isInt() const = 0;
    virtual bool isBool() const = 0;
    virtual bool isValueList() const = 0;
    /** A new parameter (reference count 0). The type's timer must be running. */
    virtual ParameterDef* createParameter(juce::String name) = 0;
    virtual ParameterValue* createValue(Parameter* parameter, const ParameterValueRole role) = 0;
    virtual ParameterValueList* createValueList(Parameter* parameter, const ParameterValueRole role) = 0;
    virtual ParameterValue* createDefaultValue(Parameter* parameter, const ParameterValueRole role) = 0;
    virtual ValueConverter* getDefaultValueConverter() const = 0;
    virtual ValueModifier* getDefaultValueModifier() const = 0;
    /** Queues @p parameter for its asynchronous listeners. Any thread but the message thread. */
    virtual void asyncInform(Parameter* parameter) = 0;
    /** Nulls every queued entry of @p parameter. Outside the audio thread. */
    virtual void onParameterDeleted(Parameter* parameter) = 0;
    virtual void clearAsyncInformQueue() = 0;
    virtual void initTimer() = 0;
    virtual void stopTimer() = 0;
    /** Drains the queue. Message thread. */
    virtual void timerCallback() = 0;

    static const ParameterTypePtr FLOAT;
    static const ParameterTypePtr STRING;
    static const ParameterTypePtr INT;
    static const ParameterTypePtr BOOL;
    static const ParameterTypePtr MULTI_FLOAT;
    static const ParameterTypePtr MULTI_STRING;
    static const ParameterTypePtr MULTI_INT;
    static const ParameterTypePtr MULTI_BOOL;

    /** Starts (or adds a user to) the timers of the eight shared types. Message thread. */
    static void initTimersForAllTypes();
    /** Removes a user of the timers; the last one stops them. Message thread. */
    static void stopTimersForAllTypes();
};
} // namespace kxoControllableAPI
