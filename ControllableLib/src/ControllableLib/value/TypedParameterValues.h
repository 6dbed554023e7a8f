#pragma once
#include "ControllableLib/value/ConvertingParameterValue.h"

namespace kxoControllableLib
{
/** The common part of the four concrete values: store after modifyAndValidate,
    and the choice index as the first defined choice equal to this value. */
template <typename T>
class TypedParameterValue : public ConvertingParameterValue<T>
{
public:
    using ConvertingParameterValue<T>::ConvertingParameterValue;

    int validateSetAndInform(const T& value) override
    {
        T out{};
        const int code = this->modifyAndValidate(value, &out);
        return code != 0 ? code : this->setAndInform(out);
    }

    void updateChoiceIndex() override
    {
        this->m_iChoiceIndex = -1;
        auto* choices = this->m_pParameter->getChoices();
        if (choices == nullptr)
            return;
        const auto& entries = choices->asArray();
        for (int i = 0; i < entries.size(); ++i)
        {
            auto* choice = entries.getObjectPointerUnchecked(i);
            if (choice != nullptr && !choice->isUndefined() && sameAs(choice))
            {
                this->m_iChoiceIndex = i;
                return;
            }
        }
    }

protected:
    /** Clamps @p value into the parameter's defined minimum and maximum. */
    T clampToRange(T value)
    {
        auto* minValue = this->m_pParameter->getMinValue();
        if (minValue != nullptr && minValue != this && !minValue->isUndefined())
        {
            const T lo = read(minValue);
            if (value < lo)
                value = lo;
        }
        auto* maxValue = this->m_pParameter->getMaxValue();
        if (maxValue != nullptr && maxValue != this && !maxValue->isUndefined())
        {
            const T hi = read(maxValue);
            if (hi < value)
                value = hi;
        }
        return value;
    }

    static T read(kxoControllableAPI::ParameterValue* value)
    {
        if constexpr (std::is_same_v<T, double>)
            return value->getFloat();
        else if constexpr (std::is_same_v<T, int>)
            return value->getInt();
        else if constexpr (std::is_same_v<T, bool>)
            return value->getBool();
        else
            return value->getString();
    }

    bool sameAs(kxoControllableAPI::ParameterValue* choice) { return read(choice) == read(this); }
};

/** Float (double) value; clamped into minimum and maximum unless it is one of them. */
class FloatParameterValue : public TypedParameterValue<double>
{
public:
    FloatParameterValue(kxoControllableAPI::Parameter* parameter, kxoControllableAPI::ParameterValueRole role)
        : TypedParameterValue<double>(parameter, role)
    {
    }
    int modifyAndValidate(const double& in, double* out) override;
    /** Address of the raw storage, for lock-free reads on the audio thread. */
    double* getRawValuePtr() { return &m_rawValue; }
};

/** Int value; clamped into minimum and maximum unless it is one of them. */
class IntParameterValue : public TypedParameterValue<int>
{
public:
    IntParameterValue(kxoControllableAPI::Parameter* parameter, kxoControllableAPI::ParameterValueRole role)
        : TypedParameterValue<int>(parameter, role)
    {
    }
    int modifyAndValidate(const int& in, int* out) override;
    int* getRawValuePtr() { return &m_rawValue; }
};

/** Bool value; never clamped. */
class BoolParameterValue : public TypedParameterValue<bool>
{
public:
    BoolParameterValue(kxoControllableAPI::Parameter* parameter, kxoControllableAPI::ParameterValueRole role)
        : TypedParameterValue<bool>(parameter, role)
    {
    }
    int modifyAndValidate(const bool& in, bool* out) override;
    bool* getRawValuePtr() { return &m_rawValue; }
};

/** String value; clamped by string order in every role. */
class StringParameterValue : public TypedParameterValue<juce::String>
{
public:
    StringParameterValue(kxoControllableAPI::Parameter* parameter,
                         kxoControllableAPI::ParameterValueRole role)
        : TypedParameterValue<juce::String>(parameter, role)
    {
    }
    int modifyAndValidate(const juce::String& in, juce::String* out) override;
};
} // namespace kxoControllableLib
