#pragma once
#include "ControllableLib/ControllableAPI.h"
#include "ControllableLib/type/LockFreeParameterFifo.h"
#include "ControllableLib/value/TypedParameterValues.h"

#include <atomic>

namespace kxoControllableLib
{
class AsyncUpdateTimer;

/** The common part of the parameter types: flags, default converter, the
    65536-slot queue of parameters changed off the message thread and the timer
    that drains it on the message thread. A full queue loses the notification;
    the drain reports the loss on standard error, with the line
    "overrun in LockFreeParameterFifo, freespace is <free>/<size>" (and the
    number lost when more than one was lost since the last drain). */
class ParameterTypeImpl : public kxoControllableAPI::ParameterType
{
public:
    ParameterTypeImpl();
    ~ParameterTypeImpl() override;

    bool isString() const override { return m_bIsString; }
    bool isFloat() const override { return m_bIsFloat; }
    bool isInt() const override { return m_bIsInt; }
    bool isBool() const override { return m_bIsBool; }
    bool isValueList() const override { return m_bIsValueList; }

    kxoControllableAPI::ParameterDef* createParameter(juce::String name) override;
    kxoControllableAPI::ParameterValueList*
    createValueList(kxoControllableAPI::Parameter* parameter,
                    const kxoControllableAPI::ParameterValueRole role) override;
    kxoControllableAPI::ValueConverter* getDefaultValueConverter() const override
    {
        return m_defaultConverter.get();
    }
    kxoControllableAPI::ValueModifier* getDefaultValueModifier() const override { return nullptr; }

    void asyncInform(kxoControllableAPI::Parameter* parameter) override;
    void onParameterDeleted(kxoControllableAPI::Parameter* parameter) override;
    void clearAsyncInformQueue() override;
    void initTimer() override;
    void stopTimer() override;
    void timerCallback() override;

    bool hasTimer() const { return m_pTimer.load() != nullptr; }
    LockFreeParameterFifo& getAsyncInformQueue() { return m_asyncInformQueue; }

protected:
    /** Writes the overruns of the queue since the last drain to standard error. */
    void reportOverruns();

    std::atomic<AsyncUpdateTimer*> m_pTimer{nullptr};
    bool m_bIsString = false;
    bool m_bIsFloat = false;
    bool m_bIsInt = false;
    bool m_bIsBool = false;
    bool m_bIsValueList = false;
    LockFreeParameterFifo m_asyncInformQueue{0x10000};
    kxoControllableAPI::ValueConverterPtr m_defaultConverter;
    std::atomic<int> m_iTimerUseCount{0};
};

/** A type whose values are of class Value; its default value holds the zero
    of the value's own type (0.0, 0, false or the empty string). */
template <typename Value>
class ValueCreatingParameterType : public ParameterTypeImpl
{
public:
    kxoControllableAPI::ParameterValue*
    createValue(kxoControllableAPI::Parameter* parameter,
                const kxoControllableAPI::ParameterValueRole role) override
    {
        return new Value(parameter, role);
    }

    kxoControllableAPI::ParameterValue*
    createDefaultValue(kxoControllableAPI::Parameter* parameter,
                       const kxoControllableAPI::ParameterValueRole role) override
    {
        auto* value = new Value(parameter, role);
        value->validateSetAndInform({});
        return value;
    }

protected:
    explicit ValueCreatingParameterType(bool isValueList) { m_bIsValueList = isValueList; }
};

class ParameterTypeFloat : public ValueCreatingParameterType<FloatParameterValue>
{
public:
    explicit ParameterTypeFloat(bool isValueList) : ValueCreatingParameterType(isValueList)
    {
        m_bIsFloat = true;
    }
};

class ParameterTypeInt : public ValueCreatingParameterType<IntParameterValue>
{
public:
    explicit ParameterTypeInt(bool isValueList) : ValueCreatingParameterType(isValueList) { m_bIsInt = true; }
};

/** Bool parameters come with the choices false and true, minimum false and maximum true. */
class ParameterTypeBool : public ValueCreatingParameterType<BoolParameterValue>
{
public:
    explicit ParameterTypeBool(bool isValueList) : ValueCreatingParameterType(isValueList)
    {
        m_bIsBool = true;
    }
    kxoControllableAPI::ParameterDef* createParameter(juce::String name) override;
};

class ParameterTypeString : public ValueCreatingParameterType<StringParameterValue>
{
public:
    explicit ParameterTypeString(bool isValueList) : ValueCreatingParameterType(isValueList)
    {
        m_bIsString = true;
    }
};
} // namespace kxoControllableLib
