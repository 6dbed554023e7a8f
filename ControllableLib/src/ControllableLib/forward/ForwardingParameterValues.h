#pragma once
#include "ControllableLib/value/TypedParameterValues.h"

namespace kxoControllableLib
{
/** The forwarding side of a value that reads and writes another parameter's
    value (its target). Its own raw value is a cache of the target's value,
    refreshed on every read and write and whenever the target's parameter
    announces a change (message thread). */
template <typename T>
class AbstractForwardingParameterValue : public kxoControllableAPI::ParameterChangeListener
{
public:
    explicit AbstractForwardingParameterValue(kxoControllableAPI::ParameterValue* target)
        : m_target(target), m_targetParameter(target != nullptr ? target->getParameter() : nullptr)
    {
    }

    void changeListenerCallback(kxoControllableAPI::ParameterPtr changedParameter) override
    {
        if (changedParameter.get() != m_targetParameter.get())
            return;
        if (updateRawWithTarget(false) || isInformOnEveryChange())
            getParameter()->informChangeListeners(false, false);
    }

    /** Copies the target's value into the cache; true when it changed. */
    virtual bool updateRawWithTarget(bool unused)
    {
        juce::ignoreUnused(unused);
        if (m_target == nullptr || m_target->isUndefined())
        {
            setUndefined();
            return false;
        }
        const T targetValue = getTargetValue();
        if (targetValue == getRawValue())
            return false;
        setRawValue(targetValue);
        return true;
    }

    virtual T getRawValue() = 0;
    virtual void setRawValue(const T& value) = 0;
    virtual int setUndefined() = 0;
    virtual kxoControllableAPI::Parameter* getParameter() const = 0;
    virtual T getTargetValue() = 0;
    virtual int setTargetValue(const T& value) = 0;
    virtual bool isInformOnEveryChange() = 0;

    kxoControllableAPI::ParameterValue* getTargetParameterValue() const { return m_target.get(); }

protected:
    kxoControllableAPI::ParameterValuePtr m_target;
    // Keeps the target's parameter (which owns the target value and our
    // listener registration) alive as long as we forward to it.
    kxoControllableAPI::ParameterPtr m_targetParameter;
};

/** A concrete value of type T whose reads and writes go to a target value:
    writes are validated against the owning parameter first (minimum, maximum,
    modifier), then the target validates them again by its own rules. */
template <typename T, typename ConcreteValue>
class ForwardingParameterValue : public ConcreteValue, public AbstractForwardingParameterValue<T>
{
public:
    ForwardingParameterValue(kxoControllableAPI::Parameter* parameter,
                             kxoControllableAPI::ParameterValue* target)
        : ConcreteValue(parameter, target != nullptr ? target->getRole() : kxoControllableAPI::ROLE_VALUE),
          AbstractForwardingParameterValue<T>(target)
    {
        KXO_PRECONDITION(target != nullptr);
        if (this->m_targetParameter != nullptr)
            this->m_targetParameter->addChangeListener(this, false);
        if (target != nullptr && !target->isUndefined())
        {
            kxoControllableLib::storeRawValue(&this->m_rawValue, getTargetValue());
            this->m_bUndefined = false;
        }
    }

    ~ForwardingParameterValue() override
    {
        if (this->m_targetParameter != nullptr)
            this->m_targetParameter->removeChangeListener(this, false);
    }

    bool isUndefined() const override { return this->m_target == nullptr || this->m_target->isUndefined(); }

    int getGeneric(T* out) override
    {
        this->updateRawWithTarget(false);
        return ConcreteValue::getGeneric(out);
    }

    int validateSetAndInform(const T& value) override
    {
        T validated{};
        int code = this->modifyAndValidate(value, &validated);
        if (code == 0)
            code = setTargetValue(validated);
        this->updateRawWithTarget(false);
        return code;
    }

    T getRawValue() override { return ConcreteValue::getRawValue(); }
    void setRawValue(const T& value) override { ConcreteValue::setRawValue(value); }
    int setUndefined() override { return ConcreteValue::setUndefined(); }
    kxoControllableAPI::Parameter* getParameter() const override { return ConcreteValue::getParameter(); }

    T getTargetValue() override
    {
        if (this->m_target == nullptr)
            return T{};
        if constexpr (std::is_same_v<T, double>)
            return this->m_target->getFloat();
        else if constexpr (std::is_same_v<T, int>)
            return this->m_target->getInt();
        else if constexpr (std::is_same_v<T, bool>)
            return this->m_target->getBool();
        else
            return this->m_target->getString();
    }

    int setTargetValue(const T& value) override
    {
        if (this->m_target == nullptr)
            return 0;
        if constexpr (std::is_same_v<T, double>)
            return this->m_target->setFloat(value);
        else if constexpr (std::is_same_v<T, int>)
            return this->m_target->setInt(value);
        else if constexpr (std::is_same_v<T, bool>)
            return this->m_target->setBool(value);
        else
            return this->m_target->setString(value);
    }

    bool isInformOnEveryChange() override
    {
        auto* modifier = this->getModifier();
        return modifier != nullptr && !modifier->isApplicableForMinAndMaxValue();
    }
};

class ForwardingFloatParameterValue : public ForwardingParameterValue<double, FloatParameterValue>
{
public:
    using ForwardingParameterValue::ForwardingParameterValue;
};

class ForwardingIntParameterValue : public ForwardingParameterValue<int, IntParameterValue>
{
public:
    using ForwardingParameterValue::ForwardingParameterValue;
};

class ForwardingBoolParameterValue : public ForwardingParameterValue<bool, BoolParameterValue>
{
public:
    using ForwardingParameterValue::ForwardingParameterValue;
};

class ForwardingStringParameterValue : public ForwardingParameterValue<juce::String, StringParameterValue>
{
public:
    using ForwardingParameterValue::ForwardingParameterValue;
};
} // namespace kxoControllableLib
